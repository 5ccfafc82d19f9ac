// Names and their families against the hosts file of this process's own
// mount namespace (inside the test network namespace), with a name service
// that reads files only, so no look-up ever leaves for a name server: a name
// with only an IPv6 address is probed there; a name with both is probed on
// IPv4, aliases and all, unless IPv6 is preferred.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ping/HostProbe.h"
#include "platform/base/Resolve.h"
#include "tests/net/TestHosts.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

constexpr const char* kHostsFile =
    "127.0.0.1 localhost\n"
    "fd00:6b6d::1 v6only.kelmar.test\n"
    "127.0.0.1 dual.kelmar.test dual-alias\n"
    "fd00:6b6d::3 dual.kelmar.test\n"
    "127.0.0.1 v4only.kelmar.test\n";

// Mounts a file with text over path in this mount namespace.
std::string MountOver(const char* path, const std::string& text) {
    char file[] = "/tmp/kelmar-etc-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0) return "no temporary file";
    close(fd);
    std::ofstream(file) << text;
    const bool mounted = mount(file, path, nullptr, MS_BIND, nullptr) == 0;
    unlink(file);
    return mounted ? std::string() : std::string("could not mount over ") + path;
}

// Must run before any thread starts (unshare refuses a threaded process), so
// once, before the first look-up.
std::string UseTheTestsHostsFile() {
    static std::string failure = [] {
        if (unshare(CLONE_NEWNS) != 0) return std::string("unshare failed");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("could not make the mounts private");
        }
        std::string failed = MountOver("/etc/hosts", kHostsFile);
        if (failed.empty()) failed = MountOver("/etc/nsswitch.conf", "hosts: files\n");
        return failed;
    }();
    return failure;
}

class IPv6NameTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_HOSTS();
        const std::string failure = UseTheTestsHostsFile();
        ASSERT_TRUE(failure.empty()) << failure;
    }
    void TearDown() override { SetPreferIPv6(false); }

    std::vector<std::string> Ping(const std::string& host) {
        RecordingProbeSink sink;
        BOOL flag = TRUE;
        CHostProbe(kMonitorProbe, m_sender, flag, &sink).Probe(host);
        EXPECT_EQ(flag, TRUE) << host;
        return sink.lines;
    }

    static std::string Results(const std::string& address, int hopLimit) {
        return address + "\t32\t[0-9]+ms\t" + std::to_string(hopLimit) + "\t";
    }

    CEchoSender m_sender;
};

TEST_F(IPv6NameTest, NameWithOnlyAnIPv6AddressIsProbedThere) {
    const std::string r = Results(testhosts::kAnswering6, 64);
    EXPECT_THAT(Ping("v6only.kelmar.test"),
                ElementsAre("", "v6only.kelmar.test [fd00:6b6d::1] : 32 bytes of data \t",
                            MatchesRegex(r), MatchesRegex(r), MatchesRegex(r), MatchesRegex(r),
                            std::string(45, '-') + "\t"));
}

TEST_F(IPv6NameTest, NameWithBothIsProbedOnIPv4WithItsAlias) {
    const std::vector<std::string> lines = Ping("dual.kelmar.test");
    ASSERT_EQ(lines.size(), 8U);
    EXPECT_EQ(lines[1], "Alias : dual-alias \t");
    EXPECT_EQ(lines[2], "dual.kelmar.test [127.0.0.1] : 32 bytes of data \t");
    EXPECT_THAT(lines[3], MatchesRegex(Results("127\\.0\\.0\\.1", 64)));
}

// The dual name's IPv6 address is the hop limit 128 host: its lines show
// which family answered.
TEST_F(IPv6NameTest, PreferringIPv6ProbesTheDualNameThere) {
    SetPreferIPv6(true);
    const std::string r = Results(testhosts::kHopLimit128, 128);
    EXPECT_THAT(Ping("dual.kelmar.test"),
                ElementsAre("", "dual.kelmar.test [fd00:6b6d::3] : 32 bytes of data \t",
                            MatchesRegex(r), MatchesRegex(r), MatchesRegex(r), MatchesRegex(r),
                            std::string(45, '-') + "\t"));
}

TEST_F(IPv6NameTest, PreferringIPv6LeavesANameWithoutOneOnIPv4) {
    SetPreferIPv6(true);
    const std::vector<std::string> lines = Ping("v4only.kelmar.test");
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[1], "v4only.kelmar.test [127.0.0.1] : 32 bytes of data \t");
}

}  // namespace
