// One process per settings directory: the first start holds the lock and
// hears later starts, a second start is told it is second, the lock of a
// process that died is taken over, and a socket file left behind does not
// stand in the way.
#include "platform/desktop/SingleInstance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <string>

#include "tests/support/ChildWait.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

// A child process that holds the directory's lock until it is killed.
class LockHolder {
public:
    explicit LockHolder(const std::string& lockFile) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
            const char held = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
            [[maybe_unused]] const ssize_t n = write(ready[1], &held, 1);
            for (;;) pause();
        }
        close(ready[1]);
        char held = '0';
        m_held = read(ready[0], &held, 1) == 1 && held == '1';
        close(ready[0]);
    }
    ~LockHolder() { Kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return m_held; }
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        WaitForChild(m_pid, 10000);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

class SingleInstanceTest : public testing::Test {
protected:
    ScopedTempDir dir;
};

TEST_F(SingleInstanceTest, TheFirstStartHoldsALockFileBesideTheSettings) {
    CSingleInstance first(dir.Path());
    EXPECT_EQ(first.Claim(), CSingleInstance::Start::kFirst);
    EXPECT_EQ(CSingleInstance::LockFilePath(dir.Path()), dir.File("KELMAR32.INI.lock"));
    EXPECT_EQ(ReadFileBytes(dir.File("KELMAR32.INI.lock")), std::to_string(getpid()) + "\n");
}

TEST_F(SingleInstanceTest, AStartWhileAnotherHoldsTheLockIsSecondAndADeadOnesLockIsTakenOver) {
    LockHolder other(CSingleInstance::LockFilePath(dir.Path()));
    ASSERT_TRUE(other.Held());
    {
        CSingleInstance second(dir.Path());
        EXPECT_EQ(second.Claim(), CSingleInstance::Start::kSecond);
    }
    other.Kill();
    CSingleInstance next(dir.Path());
    EXPECT_EQ(next.Claim(), CSingleInstance::Start::kFirst);
}

TEST_F(SingleInstanceTest, TheFirstHearsALaterStartAndAnswersIt) {
    // A socket file a dead process left behind.
    WriteFileBytes(CSingleInstance::SocketPath(dir.Path()), "");
    CSingleInstance first(dir.Path());
    ASSERT_EQ(first.Claim(), CSingleInstance::Start::kFirst);
    int raised = 0;
    first.SetRaiseHandler([&] { ++raised; });
    QLocalSocket later;
    later.connectToServer(QString::fromStdString(CSingleInstance::SocketPath(dir.Path())));
    later.write("raise\n");
    QByteArray answer;
    for (int round = 0; round < 200 && (raised == 0 || answer.isEmpty()); ++round) {
        ProcessEventsFor(10);
        answer += later.readAll();
    }
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(answer, "ok\n");
}

// Another user on the machine must not reach the socket (in /tmp where
// there is no runtime directory); it goes with the first process.
TEST_F(SingleInstanceTest, TheSocketIsTheUsersOnlyAndGoesWithTheFirst) {
    const std::string path = CSingleInstance::SocketPath(dir.Path());
    {
        CSingleInstance first(dir.Path());
        ASSERT_EQ(first.Claim(), CSingleInstance::Start::kFirst);
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600U);
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// A second start in this process: its request waits in the first's queue
// (this thread answers only from the event loop), so it gives up after its
// bounded wait, and the first raises its window once the loop runs.
TEST_F(SingleInstanceTest, ASecondStartRaisesTheFirstAndWaitsABoundedTime) {
    CSingleInstance first(dir.Path());
    ASSERT_EQ(first.Claim(), CSingleInstance::Start::kFirst);
    int raised = 0;
    first.SetRaiseHandler([&] { ++raised; });
    CSingleInstance second(dir.Path());
    EXPECT_EQ(second.Claim(), CSingleInstance::Start::kSecond);
    for (int round = 0; round < 200 && raised == 0; ++round) ProcessEventsFor(10);
    EXPECT_EQ(raised, 1);
}

TEST_F(SingleInstanceTest, OtherDirectoriesAreNotInTheWay) {
    CSingleInstance first(dir.Path());
    ASSERT_EQ(first.Claim(), CSingleInstance::Start::kFirst);
    ScopedTempDir other;
    CSingleInstance elsewhere(other.Path());
    EXPECT_EQ(elsewhere.Claim(), CSingleInstance::Start::kFirst);
    EXPECT_NE(CSingleInstance::SocketPath(dir.Path()), CSingleInstance::SocketPath(other.Path()));
}

TEST_F(SingleInstanceTest, WhereNoLockCanBeMadeEveryStartRuns) {
    CSingleInstance first(dir.File("gone"));
    EXPECT_EQ(first.Claim(), CSingleInstance::Start::kFirst);
    CSingleInstance again(dir.File("gone"));
    EXPECT_EQ(again.Claim(), CSingleInstance::Start::kFirst);
}

}  // namespace
