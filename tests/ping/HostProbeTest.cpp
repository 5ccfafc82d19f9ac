// The host probe against the scripted socket layer: its lines, its flag, its
// waits and every failure, in both settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ping/HostProbe.h"
#include "platform/base/WinsockError.h"
#include "tests/support/FakeSocketLayer.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

const std::string kTarget = "192.0.2.1";
const std::string kBanner = "192.0.2.1 [192.0.2.1] : 32 bytes of data \t";
const std::string kSeparator = "---------------------------------------------\t";
// The target, 32 data bytes, 10 ms and TTL 128.
const std::string kAnswer = "192.0.2.1\t32\t10ms\t128\t";

class HostProbeTest : public ::testing::Test {
protected:
    // Timeout lines show the last Winsock error, so each test starts it at 0.
    void SetUp() override { WSASetLastError(0); }

    // The monitor probe with the run-OK flag set by its caller.
    Lines Ping(const std::string& host) {
        // The sink is not cleared between calls, so a second Ping returns the lines of both.
        CHostProbe(kMonitorProbe, m_monitorSender, m_bPingOK, &m_sink).Probe(host);
        return m_sink.lines;
    }

    // The search probe takes no sink and uses its own sender and flag; its return value is the
    // result.
    BOOL Search(const std::string& host) {
        return CHostProbe(kSearchProbe, m_searchSender, m_bProbeOK).Probe(host);
    }

    DWORD Elapsed() const { return m_net.Now() - m_start; }

    FakeSocketLayer m_net;
    DWORD m_start = m_net.Now();
    RecordingProbeSink m_sink{"Ready"};
    CEchoSender m_monitorSender;
    CEchoSender m_searchSender;
    BOOL m_bPingOK = TRUE;
    // Starts FALSE, so a search that succeeds shows by raising it.
    BOOL m_bProbeOK = FALSE;
};

// Four 10 ms answers take 40 ms of fake time; the one socket opened is closed.
TEST_F(HostProbeTest, AnsweringHostGivesBannerFourAnswersAndSeparator) {
    m_net.Answers(kTarget, 128, 10);
    EXPECT_THAT(Ping(kTarget),
                ElementsAre("", kBanner, kAnswer, kAnswer, kAnswer, kAnswer, kSeparator));
    EXPECT_EQ(m_bPingOK, TRUE);
    EXPECT_EQ(m_sink.banner, kBanner);
    EXPECT_THAT(m_sink.statusHistory, ElementsAre("Now Pinging 192.0.2.1", "Ready"));
    EXPECT_EQ(m_net.ProbesTo(kTarget), 4);
    EXPECT_EQ(m_net.SocketsOpened(), 1);
    EXPECT_EQ(m_net.SocketsClosed(), 1);
    EXPECT_EQ(Elapsed(), 40u);
}

// Of the two aliases only the first is shown, on its own line before the banner.
TEST_F(HostProbeTest, NameWithAnAliasGetsTheAliasLineBeforeTheBanner) {
    m_net.AddName("gw.example", "192.0.2.7", {"gw", "gateway"});
    m_net.Answers("192.0.2.7");
    const Lines lines = Ping("gw.example");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(Lines(lines.begin(), lines.begin() + 3),
                ElementsAre("", "Alias : gw \t", "gw.example [192.0.2.7] : 32 bytes of data \t"));
}

// Starting from FALSE, four answers leave the flag FALSE: the monitor probe only clears it.
TEST_F(HostProbeTest, MonitorProbeNeverRaisesTheFlagItself) {
    m_bPingOK = FALSE;
    m_net.Answers(kTarget);
    Ping(kTarget);
    EXPECT_EQ(m_bPingOK, FALSE);
}

// A silent host gets one 2000 ms wait and then no more echoes.
TEST_F(HostProbeTest, SilentHostCostsOneWait) {
    EXPECT_THAT(Ping(kTarget), ElementsAre("", kBanner, "ERR TimeOut [0]\t", kSeparator));
    EXPECT_EQ(m_bPingOK, FALSE);
    EXPECT_EQ(Elapsed(), 2000u);
    EXPECT_EQ(m_net.ProbesTo(kTarget), 1);
}

TEST_F(HostProbeTest, TimeOutShowsTheLastErrorRecorded) {
    WSASetLastError(WSAEWOULDBLOCK);
    // 10035 is the WSAEWOULDBLOCK set before the probe, carried into the timeout line.
    EXPECT_THAT(Ping(kTarget), ElementsAre("", kBanner, "ERR TimeOut [10035]\t", kSeparator));
}

// Each failure: the lines it leaves, the flag, and the search probe's result.
struct FailureCase {
    const char* name;
    // Scripts the fake before the probe runs.
    std::function<void(FakeSocketLayer&)> script;
    const char* host;
    Lines lines;
    // What the search probe returns for the same script. It sends once, so only a failure in its
    // first echo, or a failed close, makes it FALSE.
    BOOL searchResult;
    int sent;      // echo requests that went out
    int received;  // answers
};

// Every case ends with the flag cleared, even those whose echoes mostly answered.
const FailureCase kFailures[] = {
    {"socket() fails",
     [](FakeSocketLayer& n) { n.FailNext(FakeCall::kSocket, WSAEACCES); },
     "192.0.2.1",
     {"ERR socket() [10013]\t"},
     FALSE,
     0,
     0},
    {"name not found",
     [](FakeSocketLayer&) {},
     "nosuch.example",
     {"ERR \nHost not found: nosuch.example\n [11001]\t"},
     FALSE,
     0,
     0},
    {"sendto() fails, no answer comes",
     [](FakeSocketLayer& n) {
         n.Answers("192.0.2.1", 128, 10);
         // A failed first send ends the probe with a timeout line carrying the same error, 10051.
         // sent stays 0, so a failed send is not counted.
         n.FailNext(FakeCall::kSendTo, WSAENETUNREACH);
     },
     "192.0.2.1",
     {"", kBanner, "ERR sendto() [10051]\t", "ERR TimeOut [10051]\t", kSeparator},
     FALSE,
     0,
     0},
    {"sendto() fails on the third echo",
     [](FakeSocketLayer& n) {
         n.Answers("192.0.2.1", 128, 10);
         // The first two sends go out and are answered; the third fails with 10055, and the probe
         // stops after its timeout line.
         n.FailAfter(FakeCall::kSendTo, 2, WSAENOBUFS);
     },
     "192.0.2.1",
     {"", kBanner, kAnswer, kAnswer, "ERR sendto() [10055]\t", "ERR TimeOut [10055]\t", kSeparator},
     TRUE,
     2,
     2},
    {"select() fails",
     [](FakeSocketLayer& n) {
         n.Answers("192.0.2.1", 128, 10);
         // The wait fails on the first echo: one request went out, the select line ends the probe,
         // and no timeout line follows.
         n.FailNext(FakeCall::kSelect, WSAEINVAL);
     },
     "192.0.2.1",
     {"", kBanner, "ERR select() [10022]\t", kSeparator},
     FALSE,
     1,
     0},
    {"no answer",
     [](FakeSocketLayer&) {},
     "192.0.2.1",
     {"", kBanner, "ERR TimeOut [0]\t", kSeparator},
     FALSE,
     1,
     0},
    {"recvfrom() fails on the second echo: no result line for it",
     [](FakeSocketLayer& n) {
         n.Answers("192.0.2.1", 128, 10);
         // One receive succeeds and the second fails. That echo gets only the receive line and the
         // other three answer, so 4 are sent and 3 received.
         n.FailAfter(FakeCall::kRecvFrom, 1, WSAECONNRESET);
     },
     "192.0.2.1",
     {"", kBanner, kAnswer, "ERR recvfrom() [10054]\t", kAnswer, kAnswer, kSeparator},
     TRUE,
     4,
     3},
    {"closesocket() fails after four answers",
     [](FakeSocketLayer& n) {
         n.Answers("192.0.2.1", 128, 10);
         // All four answers come back, but the failed close, 10038, adds a line after the
         // separator. It still clears the flag and makes the search FALSE.
         n.FailNext(FakeCall::kCloseSocket, WSAENOTSOCK);
     },
     "192.0.2.1",
     {"", kBanner, kAnswer, kAnswer, kAnswer, kAnswer, kSeparator, "ERR closesocket() [10038]\t"},
     FALSE,
     4,
     4},
};

TEST_F(HostProbeTest, EveryFailureLeavesItsLinesAndClearsTheFlag) {
    for (const FailureCase& c : kFailures) {
        FakeSocketLayer net;
        c.script(net);
        // Reset per case so one case's error cannot show in the next timeout line.
        WSASetLastError(0);
        RecordingProbeSink sink("Ready");
        BOOL flag = TRUE;
        CEchoSender sender;
        CHostProbe(kMonitorProbe, sender, flag, &sink).Probe(c.host);
        EXPECT_THAT(sink.lines, ElementsAreArray(c.lines)) << c.name;
        EXPECT_EQ(flag, FALSE) << c.name;
        // The status text goes back to the sink's starting one on every failure.
        EXPECT_EQ(sink.Status(), "Ready") << c.name;
        EXPECT_EQ(net.SocketsOpen(), 0) << c.name << ": the socket is always closed";
    }
}

// The outcome counts what went out and came back, and keeps the first error
// line whatever followed it.
TEST_F(HostProbeTest, EveryFailureLeavesItsOutcome) {
    // Each outcome marks the failure, keeps the first ERR line, and counts sends and answers. Its
    // hop limit is 128 once anything answered, -1 otherwise.
    for (const FailureCase& c : kFailures) {
        FakeSocketLayer net;
        c.script(net);
        WSASetLastError(0);
        RecordingProbeSink sink("Ready");
        BOOL flag = TRUE;
        CEchoSender sender;
        CHostProbe probe(kMonitorProbe, sender, flag, &sink);
        probe.Probe(c.host);
        const ProbeOutcome& outcome = probe.Outcome();
        const auto firstError =
            std::find_if(sink.lines.begin(), sink.lines.end(),
                         [](const std::string& l) { return l.starts_with("ERR "); });
        ASSERT_NE(firstError, sink.lines.end()) << c.name;
        EXPECT_EQ(outcome.host, c.host) << c.name;
        EXPECT_TRUE(outcome.failed) << c.name;
        EXPECT_EQ(outcome.failureLine, *firstError) << c.name;
        EXPECT_EQ(outcome.sent, c.sent) << c.name;
        EXPECT_EQ(outcome.received, c.received) << c.name;
        EXPECT_EQ(outcome.hopLimit, c.received > 0 ? 128 : -1) << c.name;
    }
}

// One name, with answers of 15 ms and TTL 64: min, max and average are all 15, and there is no
// failure line.
TEST_F(HostProbeTest, AnsweringHostsOutcomeHasItsAddressAndRoundTrips) {
    m_net.AddName("gw.example", "192.0.2.7", {});
    m_net.Answers("192.0.2.7", 64, 15);
    CHostProbe probe(kMonitorProbe, m_monitorSender, m_bPingOK, &m_sink);
    probe.Probe("gw.example");
    const ProbeOutcome& outcome = probe.Outcome();
    EXPECT_EQ(outcome.host, "gw.example");
    EXPECT_EQ(outcome.address, "192.0.2.7");
    EXPECT_EQ(outcome.family, 4);
    EXPECT_EQ(outcome.sent, 4);
    EXPECT_EQ(outcome.received, 4);
    EXPECT_EQ(outcome.rttMinMs, 15);
    EXPECT_EQ(outcome.rttMaxMs, 15);
    EXPECT_DOUBLE_EQ(outcome.RttAvgMs(), 15.0);
    EXPECT_EQ(outcome.hopLimit, 64);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.failureLine, "");
}

// The first probe times out; the second, on the same object, must start from zero rather than keep
// the failure.
TEST_F(HostProbeTest, EachProbeStartsAFreshOutcome) {
    CHostProbe probe(kMonitorProbe, m_monitorSender, m_bPingOK, &m_sink);
    probe.Probe(kTarget);  // silent
    m_net.Answers(kTarget, 128, 10);
    probe.Probe(kTarget);
    EXPECT_FALSE(probe.Outcome().failed);
    EXPECT_EQ(probe.Outcome().sent, 4);
    EXPECT_EQ(probe.Outcome().received, 4);
}

TEST_F(HostProbeTest, SearchProbeReportsEveryFailureAsZeroAndShowsNothing) {
    for (const FailureCase& c : kFailures) {
        FakeSocketLayer net;
        c.script(net);
        BOOL flag = TRUE;
        CEchoSender sender;
        // The search probe sends once: a failure past its first echo doesn't reach it.
        EXPECT_EQ(CHostProbe(kSearchProbe, sender, flag).Probe(c.host), c.searchResult) << c.name;
        EXPECT_EQ(flag, c.searchResult) << c.name;
    }
}

// The banner set beforehand stays, the socket opened before the lookup is still closed, and
// nothing is sent.
TEST_F(HostProbeTest, UnresolvableHostWritesNoBannerAndStillClosesItsSocket) {
    m_sink.banner = "earlier";
    Ping("nosuch.example");
    EXPECT_EQ(m_sink.banner, "earlier");
    EXPECT_EQ(m_net.SocketsClosed(), 1);
    EXPECT_TRUE(m_net.Sends().empty());
}

// The socket is the first step: no lookup and no close follow its failure, but the status still
// goes to pinging and back.
TEST_F(HostProbeTest, SocketFailureTouchesNothingElse) {
    m_net.FailNext(FakeCall::kSocket, WSAEACCES);
    Ping(kTarget);
    EXPECT_TRUE(m_net.ResolveQueries().empty());
    EXPECT_EQ(m_net.SocketsClosed(), 0);
    EXPECT_THAT(m_sink.statusHistory, ElementsAre("Now Pinging 192.0.2.1", "Ready"));
}

// Each search sends once with a 1000 ms wait. The answer at 3 ms plus the full second the
// unanswered host costs make 1003 ms. The monitor sender's counter stays at its start, 1.
TEST_F(HostProbeTest, SearchProbeRaisesItsFlagSendsOnceAndWaitsOneSecond) {
    m_net.Answers(kTarget, 64, 3);
    EXPECT_EQ(Search(kTarget), TRUE);
    EXPECT_EQ(m_bProbeOK, TRUE);
    EXPECT_EQ(m_net.ProbesTo(kTarget), 1);
    EXPECT_THAT(m_net.WaitTimeouts(), ElementsAre(1000));
    EXPECT_EQ(Search("192.0.2.99"), FALSE);
    EXPECT_EQ(m_net.Now() - m_start, 3u + 1000u);
    EXPECT_EQ(m_monitorSender.SequenceCounter(), 1u) << "the monitor's sender is untouched";
}

// Host texts that go nowhere: each gets its not-found line, cut to fit.
TEST_F(HostProbeTest, OddHostTextsGetTheirNotFoundLine) {
    // Kana long enough that the line is cut.
    const std::string kana =
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ";
    // Empty and spaced texts show whole. A long text is cut and loses the newline before the code,
    // and the kana are cut where a whole character ends.
    const struct {
        const char* name;
        std::string host;
        std::string line;
    } cases[] = {
        {"empty", "", "ERR \nHost not found: \n [11001]\t"},
        {"with spaces", "my host", "ERR \nHost not found: my host\n [11001]\t"},
        {"300 characters", std::string(300, 'a'),
         "ERR \nHost not found: " + std::string(49, 'a') + " [11001]\t"},
        {"Japanese", kana,
         "ERR \nHost not found: あいうえおかきくけこさしすせそたちつてとなにぬね [11001]\t"},
    };
    for (const auto& c : cases) {
        FakeSocketLayer net;
        RecordingProbeSink sink;
        BOOL flag = TRUE;
        CHostProbe(kMonitorProbe, m_monitorSender, flag, &sink).Probe(c.host);
        EXPECT_THAT(sink.lines, ElementsAre(c.line)) << c.name;
        // The resolver gets the text exactly as typed, however long.
        EXPECT_THAT(net.ResolveQueries(), ElementsAre(c.host)) << c.name << ": asked unchanged";
        EXPECT_EQ(sink.statusHistory.front(), "Now Pinging " + c.host) << c.name;
    }
}

// Datagrams that must not answer, each arriving before the real answer
// (TTL 99, 7 ms), which still counts.
TEST_F(HostProbeTest, ForeignDatagramsAreSkipped) {
    // Each foreign datagram comes 1 ms after a request with TTL 11, before the real answer at 7
    // ms. 26 bytes are the header plus 6 ICMP bytes, short of the timestamp; 20 is the header
    // alone. The last case needs the sequence read behind four option bytes.
    const struct {
        const char* name = nullptr;
        FakeReply foreign;
    } cases[] = {
        {"another identifier", FakeReply().After(1).Ttl(11).Change(fake::Identifier(0x4242))},
        {"another sequence", FakeReply().After(1).Ttl(11).Change(fake::Sequence(0x4242))},
        {"another type", FakeReply().After(1).Ttl(11).Change(fake::Type(14))},
        {"a port unreachable", FakeReply().After(1).Ttl(11).Change(fake::Unreachable())},
        {"another source", FakeReply().After(1).Ttl(11).From("192.0.2.66")},
        {"a short datagram", FakeReply().After(1).Ttl(11).CutTo(26)},
        {"a bare header", FakeReply().After(1).Ttl(11).CutTo(20)},
        {"options and another sequence",
         FakeReply().After(1).Ttl(11).Options({1, 1, 1, 1}).Change(fake::Sequence(9))},
    };
    for (const auto& c : cases) {
        FakeSocketLayer net;
        net.Responds(kTarget, {c.foreign, FakeReply().After(7).Ttl(99)});
        RecordingProbeSink sink;
        BOOL flag = TRUE;
        CEchoSender sender;
        CHostProbe(kMonitorProbe, sender, flag, &sink).Probe(kTarget);
        const std::string answer = "192.0.2.1\t32\t7ms\t99\t";
        EXPECT_THAT(sink.lines,
                    ElementsAre("", kBanner, answer, answer, answer, answer, kSeparator))
            << c.name;
        // Eight datagrams are read: the foreign one and the answer for each of four echoes.
        EXPECT_EQ(net.DatagramsReceived(), 8) << c.name;
    }
}

TEST_F(HostProbeTest, OwnRequestSeenOnLoopbackIsSkipped) {
    m_net.SeeOwnRequests();
    m_net.Answers(kTarget, 64, 2);
    EXPECT_EQ(Ping(kTarget)[2], "192.0.2.1\t32\t2ms\t64\t");
    // Each request seen on loopback plus its answer make the eight datagrams.
    EXPECT_EQ(m_net.DatagramsReceived(), 8);
}

TEST_F(HostProbeTest, AnswerWithIPv4OptionsIsReadBehindThem) {
    // Eight option bytes move the ICMP message back; TTL 77 and 5 ms still come out right.
    m_net.Responds(kTarget, {FakeReply().After(5).Ttl(77).Options({1, 1, 1, 1, 1, 1, 1, 1})});
    EXPECT_EQ(Ping(kTarget)[2], "192.0.2.1\t32\t5ms\t77\t");
}

TEST_F(HostProbeTest, DuplicateAnswerOfOneEchoDoesNotAnswerTheNext) {
    // Each request answered at 10 ms and again at 15 ms: the duplicate of one
    // echo falls into the next echo's wait and is skipped there.
    m_net.Responds(kTarget, {FakeReply().After(10).Ttl(128), FakeReply().After(15).Ttl(1)});
    // The 15 ms duplicates carry TTL 1, so four lines with 128 show none of them was taken.
    EXPECT_THAT(Ping(kTarget),
                ElementsAre("", kBanner, kAnswer, kAnswer, kAnswer, kAnswer, kSeparator));
}

// Each skipped datagram leaves only the rest of the 2000 ms. After one at 500 ms the wait is 1500,
// after one at 1200 ms it is 800, and the echo times out at 2000.
TEST_F(HostProbeTest, SkippedDatagramsShortenTheWaitInsteadOfRestartingIt) {
    m_net.Responds(kTarget, {FakeReply().After(500).Change(fake::Sequence(77)),
                             FakeReply().After(1200).Change(fake::Identifier(77))});
    EXPECT_THAT(Ping(kTarget), ElementsAre("", kBanner, "ERR TimeOut [0]\t", kSeparator));
    EXPECT_THAT(m_net.WaitTimeouts(), ElementsAre(2000, 1500, 800));
    EXPECT_EQ(Elapsed(), 2000u);
}

TEST_F(HostProbeTest, FloodOfForeignDatagramsEndsWithTheWait) {
    // Four datagrams every millisecond for three seconds, none ours.
    std::vector<FakeReply> flood;
    // Twelve thousand datagrams, none ours, still end the first echo at 2000 ms.
    for (int ms = 0; ms < 3000; ++ms) {
        for (int k = 0; k < 4; ++k)
            flood.push_back(FakeReply().After(ms).Change(fake::Sequence(0)));
    }
    m_net.Responds(kTarget, flood);
    EXPECT_THAT(Ping(kTarget), ElementsAre("", kBanner, "ERR TimeOut [0]\t", kSeparator));
    EXPECT_EQ(Elapsed(), 2000u);
}

TEST_F(HostProbeTest, FloodDoesNotHideTheAnswer) {
    std::vector<FakeReply> flood;
    // 1500 datagrams with identifier 0, one each millisecond, then the answer at 1500 ms, which
    // shows with its full round trip.
    flood.reserve(1501);
    for (int ms = 0; ms < 1500; ++ms)
        flood.push_back(FakeReply().After(ms).Change(fake::Identifier(0)));
    flood.push_back(FakeReply().After(1500).Ttl(128));
    m_net.Responds(kTarget, flood, 1);
    const Lines lines = Ping(kTarget);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "192.0.2.1\t32\t1500ms\t128\t");
}

TEST_F(HostProbeTest, DatagramSocketMatchesTheSequenceAlone) {
    // With the fake acting as a datagram socket with its own identifier, answers match on sequence
    // alone and the sequence 99 datagram is skipped.
    m_net.ActAsDatagramSocket(0x6B6B);
    m_net.Responds(
        kTarget, {FakeReply().After(1).Change(fake::Sequence(99)), FakeReply().After(10).Ttl(128)});
    EXPECT_THAT(Ping(kTarget),
                ElementsAre("", kBanner, kAnswer, kAnswer, kAnswer, kAnswer, kSeparator));
    // The kernel's identifier went on the wire; ours stayed in the request.
    EXPECT_EQ(m_net.Sends()[0].bytes[4], 1);
}

TEST_F(HostProbeTest, RoundTripSurvivesTheTickCountWrap) {
    // The clock starts four ticks short of wrapping, so the first answer arrives after the count
    // passes zero. Unsigned subtraction still gives 10 ms: 6 - 0xFFFFFFFC is 10 mod 2^32.
    FakeSocketLayer net(0xFFFFFFFFu - 3);
    net.Answers(kTarget, 128, 10);
    RecordingProbeSink sink;
    BOOL flag = TRUE;
    CHostProbe(kMonitorProbe, m_monitorSender, flag, &sink).Probe(kTarget);
    EXPECT_THAT(sink.lines,
                ElementsAre("", kBanner, kAnswer, kAnswer, kAnswer, kAnswer, kSeparator));
}

// The second probe goes on with the sender's counters, 5 to 8, on a socket of its own.
TEST_F(HostProbeTest, ProbesCarryTheSendersCountersOnward) {
    m_net.Answers(kTarget);
    Ping(kTarget);
    Ping(kTarget);
    ASSERT_EQ(m_net.Sends().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m_net.Sends()[i].bytes[4], i + 1);
        EXPECT_EQ(m_net.Sends()[i].bytes[6], i + 1);
    }
    EXPECT_EQ(m_net.SocketsOpened(), 2) << "a socket of its own each time";
}

}  // namespace

namespace {

TEST_F(HostProbeTest, StaleDatagramWaitingOnTheNewSocketIsSkipped) {
    EchoPacket stale;
    // A reply with identifier 1, the one our first echo carries, but sequence 0x7777, already
    // queued on the new socket before any send.
    BuildEchoRequest(stale, 1, 0x7777, 0);
    m_net.Inject({IPv4Datagram(Ipv4(kTarget), Ipv4("127.0.0.1"), 5, EchoReplyTo(stale.bytes)),
                  Ipv4(kTarget)},
                 0);
    m_net.Answers(kTarget, 128, 10);
    EXPECT_THAT(Ping(kTarget),
                ElementsAre("", kBanner, kAnswer, kAnswer, kAnswer, kAnswer, kSeparator));
    // The stale datagram plus four answers make five: it is read and skipped, not taken for the
    // first echo.
    EXPECT_EQ(m_net.DatagramsReceived(), 5);
}

}  // namespace
