// Real probes over the POSIX socket layer against the test hosts: as root on
// a raw socket, and as nobody on the ICMP datagram socket.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "ping/HostProbe.h"
#include "platform/net/PosixSocketLayer.h"
#include "tests/net/TestHosts.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

const std::string kSeparator = std::string(45, '-') + "\t";

struct Outcome {
    std::vector<std::string> lines;
    BOOL flag = TRUE;
    std::chrono::milliseconds took{};
};

class RealProbeTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_TEST_HOSTS(); }

    Outcome Ping(const std::string& host) {
        RecordingProbeSink sink("before");
        Outcome outcome;
        const auto start = std::chrono::steady_clock::now();
        CHostProbe(kMonitorProbe, m_sender, outcome.flag, &sink).Probe(host);
        outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        outcome.lines = sink.lines;
        EXPECT_EQ(sink.Status(), "before");
        return outcome;
    }

    BOOL Search(const std::string& host) {
        BOOL flag = FALSE;
        return CHostProbe(kSearchProbe, m_searchSender, flag).Probe(host);
    }

    static std::string Banner(const std::string& host) {
        return host + " [" + host + "] : 32 bytes of data \t";
    }

    // A result line from host with the TTL; the round trip any number.
    static std::string ResultPattern(const std::string& host, int ttl) {
        return std::regex_replace(host, std::regex("\\."), "\\.") + "\t32\t[0-9]+ms\t" +
               std::to_string(ttl) + "\t";
    }

    static std::vector<long> RoundTrips(const std::vector<std::string>& lines) {
        std::vector<long> times;
        const std::regex result("[^\t]*\t32\t(-?[0-9]+)ms\t[0-9]+\t");
        for (const std::string& line : lines) {
            std::smatch m;
            if (std::regex_match(line, m, result)) times.push_back(std::stol(m[1]));
        }
        return times;
    }

    void ExpectFourAnswers(const Outcome& o, const std::string& host, int ttl) {
        const std::string r = ResultPattern(host, ttl);
        EXPECT_THAT(o.lines, ElementsAre("", Banner(host), MatchesRegex(r), MatchesRegex(r),
                                         MatchesRegex(r), MatchesRegex(r), kSeparator));
        EXPECT_EQ(o.flag, TRUE);
    }

    CEchoSender m_sender;
    CEchoSender m_searchSender;
};

TEST_F(RealProbeTest, OpensTheSocketKindItsUserMayHave) {
    CPosixSocketLayer layer;
    const SOCKET s = layer.OpenIcmpSocket();
    ASSERT_NE(s, INVALID_SOCKET);
    // Root gets the raw socket; nobody falls back to the datagram socket.
    EXPECT_EQ(layer.KernelOwnsIdentifier(s), testhosts::User() == "nobody");
    EXPECT_EQ(layer.CloseSocket(s), 0);
}

TEST_F(RealProbeTest, LoopbackAnswersFourTimesWithTtl64) {
    ExpectFourAnswers(Ping(testhosts::kAnswering), testhosts::kAnswering, 64);
}

TEST_F(RealProbeTest, LocalNameResolvesThroughTheHostsFile) {
    const Outcome o = Ping("localhost");
    ASSERT_GE(o.lines.size(), 2u);
    EXPECT_EQ(o.lines[1], "localhost [127.0.0.1] : 32 bytes of data \t");
    EXPECT_EQ(RoundTrips(o.lines).size(), 4u);
}

TEST_F(RealProbeTest, SilentHostTimesOutAfterOneWait) {
    const Outcome o = Ping(testhosts::kSilent);
    EXPECT_THAT(o.lines, ElementsAre("", Banner(testhosts::kSilent),
                                     MatchesRegex("ERR TimeOut \\[[0-9]+\\]\t"), kSeparator));
    EXPECT_EQ(o.flag, FALSE);
    // The lines show that the first time-out ends the echoes; it came after
    // a whole 2-second wait.
    EXPECT_GE(o.took.count(), 1990);
}

TEST_F(RealProbeTest, Ttl128HostShows128) {
    ExpectFourAnswers(Ping(testhosts::kTtl128), testhosts::kTtl128, 128);
}

TEST_F(RealProbeTest, SlowHostShowsItsDelay) {
    const Outcome o = Ping(testhosts::kSlow);
    ExpectFourAnswers(o, testhosts::kSlow, 64);
    for (long ms : RoundTrips(o.lines)) EXPECT_GE(ms, testhosts::kSlowDelayMs);
}

TEST_F(RealProbeTest, HostileDatagramsAreSkippedAndTheRealAnswerCounts) {
    const Outcome o = Ping(testhosts::kHostile);
    // Only the answer with options and TTL 99 matches; the identifier, the
    // sequence, the short datagram, the unreachable and the spoofed source
    // before it would each show another TTL or source.
    ExpectFourAnswers(o, testhosts::kHostile, testhosts::kHostileReplyTtl);
    for (long ms : RoundTrips(o.lines)) EXPECT_GE(ms, 0);
}

TEST_F(RealProbeTest, SearchProbeFindsTheAnsweringAddressesOfTheRange) {
    EXPECT_EQ(Search("127.1.5.241"), TRUE);
    EXPECT_EQ(Search("127.1.5.242"), FALSE);
    EXPECT_EQ(Search("127.1.5.245"), TRUE);
    EXPECT_EQ(Search("127.1.5.250"), TRUE);
    EXPECT_EQ(Search("127.1.5.251"), FALSE);
}

TEST_F(RealProbeTest, SendersCountTheirOwnRequests) {
    Ping(testhosts::kAnswering);
    Search(testhosts::kAnswering);
    EXPECT_EQ(m_sender.SequenceCounter(), 5u);
    EXPECT_EQ(m_searchSender.SequenceCounter(), 2u);
}

}  // namespace
