// The history file under faults in real processes and file systems: a writer
// killed with SIGKILL at random moments loses at most the check it was
// writing and leaves a file that opens whole; a full file system (a small
// tmpfs mounted here; root only) pauses the history with one notice, keeps
// what was written, and resumes once space is freed. KELMAR_FAULT_SEED
// repeats a run of the kill test; the seed is printed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "history/HistoryDatabase.h"
#include "history/HistoryNotices.h"
#include "history/HistoryWriter.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/ChildWait.h"

namespace {

using ::testing::ElementsAre;

constexpr int kKills = 30;
constexpr int kMaxDelayUs = 30000;

unsigned SeedForThisRun() {
    if (const char* text = std::getenv("KELMAR_FAULT_SEED"))
        return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    return std::random_device{}();
}

// Starts the writer; its output's read end, or -1.
pid_t StartWriter(const std::string& path, int& output) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execl(KELMAR_HISTORY_KILL_WRITER, KELMAR_HISTORY_KILL_WRITER, path.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    output = fds[0];
    return pid;
}

// Reads what the pipe holds now, or waits up to timeoutMs for something.
std::string ReadSome(int fd, int timeoutMs) {
    std::string text;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) == 1) {
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        timeoutMs = 0;
    }
    return text;
}

// The number of the last whole line, 0 when there is none.
std::int64_t LastNumber(const std::string& text) {
    const auto end = text.rfind('\n');
    if (end == std::string::npos) return 0;
    const auto start = text.rfind('\n', end - 1);
    return std::stoll(text.substr(start == std::string::npos ? 0 : start + 1, end));
}

TEST(HistoryKillTest, KilledWriterLosesAtMostTheCheckItWasWriting) {
    const unsigned seed = SeedForThisRun();
    std::cout << "KELMAR_FAULT_SEED=" << seed << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, kMaxDelayUs);
    HistoryTempDir dir;
    const std::string path = dir.File("history.sqlite3");
    std::int64_t committed = 0;
    for (int round = 0; round < kKills; ++round) {
        int output = -1;
        const pid_t writer = StartWriter(path, output);
        ASSERT_GT(writer, 0);
        // The first committed check, then a random moment.
        std::string printed = ReadSome(output, 20000);
        ASSERT_FALSE(printed.empty()) << "the writer wrote nothing, round " << round;
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(writer, SIGKILL);
        printed += ReadSome(output, 100);
        close(output);
        ASSERT_EQ(WaitForChild(writer, 10000), -1) << "it ended before the kill";
        const std::int64_t acknowledged = LastNumber(printed);

        CHistoryDatabase db(path);
        const StoreOpening opening = db.Open(1797126446);
        ASSERT_EQ(opening.status, StoreStatus::kOk) << "round " << round << ", seed " << seed;
        ASSERT_EQ(opening.movedAsideTo, "") << "round " << round << ", seed " << seed;
        CStatement checks = db.ConnectionForTesting().Prepare(
            "SELECT count(DISTINCT t), min(cnt), max(cnt), max(t) FROM "
            "(SELECT t, count(*) AS cnt FROM probes GROUP BY t)");
        ASSERT_EQ(checks.Step(), DbStatus::kRow);
        const std::int64_t last = checks.Int(3);
        // Every check whole; none acknowledged lost, at most one more.
        EXPECT_EQ(checks.Int(0), last) << "a gap, round " << round;
        EXPECT_EQ(checks.Int(1), 100) << "a torn check, round " << round;
        EXPECT_EQ(checks.Int(2), 100);
        EXPECT_GE(last, acknowledged) << "a committed check was lost, round " << round;
        EXPECT_LE(last, acknowledged + 1);
        EXPECT_GE(last, committed);
        committed = last;
    }
    CHistoryDatabase db(path);
    ASSERT_EQ(db.Open(1797126446).status, StoreStatus::kOk);
    CStatement integrity = db.ConnectionForTesting().Prepare("PRAGMA integrity_check");
    ASSERT_EQ(integrity.Step(), DbStatus::kRow);
    EXPECT_EQ(integrity.Text(0), "ok");
    std::cout << "checks committed over " << kKills << " kills: " << committed << std::endl;
}

constexpr std::int64_t kStart = 1797126446;

// A tmpfs of 512 KiB: a filler of 200 KiB, then checks until the disk is full.
class HistoryDiskFullTest : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "not root: no tmpfs to fill, the test is skipped";
        if (mount("kelmar-history-full", dir.Path().c_str(), "tmpfs", 0, "size=512k") != 0)
            GTEST_SKIP() << "tmpfs mount failed (no CAP_SYS_ADMIN?): the test is skipped";
        mounted = true;
    }
    void TearDown() override {
        writer.reset();
        if (mounted) umount2(dir.Path().c_str(), MNT_DETACH);
    }

    HistoryBatch Check(std::int64_t marker) {
        HistoryBatch batch;
        for (int host = 0; host < 100; ++host) {
            ProbeRecord probe =
                Probe("host-with-a-long-name-" + std::to_string(host), kStart + marker, 4);
            probe.failureLine = std::string(200, 'x');
            probe.failed = true;
            batch.probes.push_back(probe);
        }
        return batch;
    }

    HistoryTempDir dir;
    bool mounted = false;
    TestClock clock;
    std::unique_ptr<CHistoryWriter> writer;
};

TEST_F(HistoryDiskFullTest, FullDiskPausesTheHistoryAndFreedSpaceResumesIt) {
    clock.now = kStart;
    const std::string path = dir.File("history.sqlite3");
    WriteFile(dir.File("filler"), std::string(std::size_t{200} * 1024, 'f'));
    writer = std::make_unique<CHistoryWriter>(std::make_unique<CHistoryDatabase>(path),
                                              RetentionPolicy{}, std::ref(clock));
    std::vector<std::string> notices;
    std::int64_t marker = 0;
    while (notices.empty() && marker < 2000) {
        // Every check is handed over at once, full disk or not.
        EXPECT_TRUE(writer->Submit(Check(++marker)));
        ASSERT_TRUE(writer->WaitIdleForTesting(20000));
        notices = writer->TakeNotices();
    }
    EXPECT_THAT(notices, ElementsAre(kNoticeDiskFull));
    const std::int64_t written = writer->WrittenForTesting();
    EXPECT_GT(written, 0);

    ASSERT_EQ(unlink(dir.File("filler").c_str()), 0);
    clock.now += CHistoryWriter::kFullRetrySeconds;
    writer->Submit(Check(++marker));
    ASSERT_TRUE(writer->WaitIdleForTesting(20000));
    EXPECT_THAT(writer->TakeNotices(), ElementsAre(kNoticeResumed));
    writer.reset();

    CHistoryDatabase db(path);
    ASSERT_EQ(db.Open(clock.now).status, StoreStatus::kOk);
    std::int64_t probes = 0;
    db.ConnectionForTesting().QueryInt("SELECT count(*) FROM probes", probes);
    EXPECT_EQ(probes, (written + 1) * 100);
    CStatement integrity = db.ConnectionForTesting().Prepare("PRAGMA integrity_check");
    ASSERT_EQ(integrity.Step(), DbStatus::kRow);
    EXPECT_EQ(integrity.Text(0), "ok");
}

}  // namespace
