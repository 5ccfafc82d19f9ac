// Name look-ups against a name server that never answers: the resolver
// configuration of this process (its own mount namespace, inside the test
// network namespace) names a silent 127.x address with the resolver's longest
// waits. The probe and the delivery end at the look-up limit as a name that is
// not found, and the window repaints meanwhile. No query leaves 127/8.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mail/SendLogMail.h"
#include "ping/HostProbe.h"
#include "platform/base/BlockingWait.h"
#include "platform/base/Resolve.h"
#include "tests/net/TestHosts.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

constexpr const char* kDeadServer = "127.53.0.53";
constexpr const char* kUnansweredName = "dead-dns.kelmar.test";
constexpr int kLookupLimitMs = 1000;

// A UDP socket on the dead server's port 53 that reads nothing and answers
// nothing, so queries wait instead of meeting a port-unreachable.
int SilentNameServer() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(53);
    inet_pton(AF_INET, kDeadServer, &sa.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return -1;
    return fd;
}

// Points this process's resolver at the dead server, in a mount namespace of
// its own: the file outside stays as it is. Must run before any thread starts
// (unshare refuses a threaded process), so once, before the first look-up.
std::string UseDeadNameServer() {
    static std::string failure = [] {
        if (unshare(CLONE_NEWNS) != 0) return std::string("unshare failed");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("could not make the mounts private");
        }
        char path[] = "/tmp/kelmar-resolv-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return std::string("no temporary file");
        close(fd);
        std::ofstream(path) << "nameserver " << kDeadServer << "\noptions timeout:30 attempts:5\n";
        const bool mounted = mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
        unlink(path);
        return mounted ? std::string() : std::string("could not mount over /etc/resolv.conf");
    }();
    return failure;
}

class DeadNameServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_HOSTS();
        const std::string failure = UseDeadNameServer();
        ASSERT_TRUE(failure.empty()) << failure;
        server_ = SilentNameServer();
        ASSERT_GE(server_, 0);
        SetResolveLimitForTesting(kLookupLimitMs);
        repaints_ = 0;
        SetBlockingWaitHook([] { ++repaints_; });
    }
    void TearDown() override {
        SetBlockingWaitHook(nullptr);
        SetResolveLimitForTesting(0);
        if (server_ >= 0) close(server_);
    }

    // The resolver did ask the dead server: the wait was its silence.
    bool QueryArrived() const {
        pollfd p{server_, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }

    int server_ = -1;
    static inline int repaints_ = 0;
};

TEST_F(DeadNameServerTest, ProbeEndsWithItsNotFoundLine) {
    RecordingProbeSink sink("before");
    CEchoSender sender;
    BOOL flag = TRUE;
    CHostProbe(kMonitorProbe, sender, flag, &sink).Probe(kUnansweredName);

    EXPECT_EQ(sink.lines, std::vector<std::string>{std::string("ERR \nHost not found: ") +
                                                   kUnansweredName + "\n [11001]\t"});
    EXPECT_TRUE(QueryArrived());
    EXPECT_GT(repaints_, 0);
}

TEST_F(DeadNameServerTest, DeliveryEndsAsAServerItCannotConnectTo) {
    MessageBoxRecorder boxes;
    class : public IProgressBar {
    public:
        void SetRange(WORD, WORD) override {}
        int SetPos(int) override { return 0; }
        int GetPos() const override { return 0; }
    } bar;
    EXPECT_EQ(SendLogMail(kUnansweredName, "monitor@example.jp", "admin@example.jp", "s", 0, bar,
                          [] { return std::vector<std::string>{}; }),
              0);

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not connect to server"});
    EXPECT_TRUE(QueryArrived());
    EXPECT_GT(repaints_, 0);
}

}  // namespace
