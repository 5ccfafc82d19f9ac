// The host probe of IPv6 hosts against the scripted socket layer: the same
// steps, waits and lines as for IPv4 with the IPv6 address in them; ICMPv6
// errors about a request end its echo with the receive's error line; foreign
// datagrams are skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ping/HostProbe.h"
#include "platform/base/WinsockError.h"
#include "tests/support/FakeSocketLayer.h"
#include "tests/support/RecordingProbeSink.h"

namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// The target, the router that sends errors, and the exact lines the sink records for them.
const std::string kTarget6 = "2001:db8::1";
const std::string kRouterTarget6 = "2001:db8:ffff::1";
const std::string kBanner6 = "2001:db8::1 [2001:db8::1] : 32 bytes of data \t";
const std::string kSeparator6 = "---------------------------------------------\t";
// One answer line: address, 32 data bytes, round trip in ms and the hop limit.
const std::string kAnswer6 = "2001:db8::1\t32\t10ms\t128\t";

class HostProbe6Test : public ::testing::Test {
protected:
    // The timeout line shows the last recorded Winsock error, so each test starts with it at 0.
    void SetUp() override { WSASetLastError(0); }

    // A new probe each time shares m_sender, so sequence numbers run on from one Ping to the next.
    // The lines are cleared first and the outcome is kept for the test.
    Lines Ping(const std::string& host) {
        m_sink.lines.clear();
        CHostProbe probe(kMonitorProbe, m_sender, m_bPingOK, &m_sink);
        probe.Probe(host);
        m_outcome = probe.Outcome();
        return m_sink.lines;
    }

    DWORD Elapsed() const { return m_net.Now() - m_start; }

    FakeSocketLayer m_net;
    // Declared after m_net, so it is initialized from the fake clock's starting tick.
    DWORD m_start = m_net.Now();
    // The sink's status text, which a probe must put back when done.
    RecordingProbeSink m_sink{"Ready"};
    CEchoSender m_sender;
    BOOL m_bPingOK = TRUE;
    ProbeOutcome m_outcome;
};

// Four echoes each answered after 10 ms make 40 ms on the fake clock. One IPv6 socket is opened,
// no IPv4 one, and none is left open.
TEST_F(HostProbe6Test, AnsweringHostGivesBannerFourAnswersAndSeparator) {
    m_net.Answers(kTarget6, 128, 10);
    EXPECT_THAT(Ping(kTarget6),
                ElementsAre("", kBanner6, kAnswer6, kAnswer6, kAnswer6, kAnswer6, kSeparator6));
    EXPECT_EQ(m_bPingOK, TRUE);
    EXPECT_EQ(m_sink.banner, kBanner6);
    EXPECT_THAT(m_sink.statusHistory, ElementsAre("Now Pinging 2001:db8::1", "Ready"));
    EXPECT_EQ(m_net.ProbesTo(kTarget6), 4);
    EXPECT_EQ(m_net.Sockets6Opened(), 1);
    EXPECT_EQ(m_net.SocketsOpened(), 0) << "an address text needs no ICMP socket";
    EXPECT_EQ(m_net.SocketsOpen(), 0);
    EXPECT_EQ(Elapsed(), 40u);
}

// Bytes 4 and 6 are the low bytes of identifier and sequence, 1 to 4 for a fresh sender. Bytes 13
// and 44 are the first and last payload bytes. Four sends leave the counter at 5.
TEST_F(HostProbe6Test, RequestsAreIcmpv6EchoesCountedByTheSameSender) {
    m_net.Answers(kTarget6);
    Ping(kTarget6);
    ASSERT_EQ(m_net.Sends().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Bytes& sent = m_net.Sends()[i].bytes;
        ASSERT_EQ(sent.size(), 45u);
        EXPECT_EQ(sent[0], 128) << "echo request";
        EXPECT_EQ(sent[2] | sent[3], 0) << "the kernel computes the checksum";
        EXPECT_EQ(sent[4], i + 1);
        EXPECT_EQ(sent[6], i + 1);
        EXPECT_EQ(sent[13], 0x20);
        EXPECT_EQ(sent[44], 0x3F);
    }
    EXPECT_EQ(m_sender.SequenceCounter(), 5u);
}

// Upper case and zero groups in the typed text still give the short lower-case address in the
// outcome.
TEST_F(HostProbe6Test, OutcomeHasTheFamilyAndTheRfc5952Address) {
    m_net.Answers(kTarget6, 57, 15);
    Ping("2001:DB8:0:0::1");
    EXPECT_EQ(m_outcome.family, 6);
    EXPECT_EQ(m_outcome.address, "2001:db8::1");
    EXPECT_EQ(m_outcome.received, 4);
    EXPECT_EQ(m_outcome.rttMaxMs, 15);
    EXPECT_EQ(m_outcome.hopLimit, 57);
    EXPECT_FALSE(m_outcome.failed);
}

TEST_F(HostProbe6Test, TextAsTypedInTheBannerAndTheRfc5952FormBesideIt) {
    m_net.Answers(kTarget6, 128, 10);
    EXPECT_THAT(Ping("2001:0DB8:0000::0001"),
                ElementsAre("", "2001:0DB8:0000::0001 [2001:db8::1] : 32 bytes of data \t",
                            kAnswer6, kAnswer6, kAnswer6, kAnswer6, kSeparator6));
}

// A name that resolves to an IPv6 address only is probed over IPv6 at that address.
TEST_F(HostProbe6Test, NameWithOnlyAnIPv6AddressIsProbedThere) {
    m_net.AddName6("v6.example", "2001:db8::7");
    m_net.Answers("2001:db8::7", 64, 3);
    EXPECT_THAT(
        Ping("v6.example"),
        ElementsAre("", "v6.example [2001:db8::7] : 32 bytes of data \t",
                    "2001:db8::7\t32\t3ms\t64\t", "2001:db8::7\t32\t3ms\t64\t",
                    "2001:db8::7\t32\t3ms\t64\t", "2001:db8::7\t32\t3ms\t64\t", kSeparator6));
}

// An IPv4-mapped address is probed as the plain IPv4 host: type 8 requests, no IPv6 socket, family
// 4.
TEST_F(HostProbe6Test, MappedAddressIsTheIPv4Host) {
    m_net.Answers("192.0.2.1", 128, 10);
    const std::string answer = "192.0.2.1\t32\t10ms\t128\t";
    EXPECT_THAT(Ping("::ffff:192.0.2.1"),
                ElementsAre("", "::ffff:192.0.2.1 [192.0.2.1] : 32 bytes of data \t", answer,
                            answer, answer, answer, kSeparator6));
    EXPECT_EQ(m_net.ProbesTo("192.0.2.1"), 4);
    EXPECT_EQ(m_net.Sends()[0].bytes[0], 8) << "an ICMP echo request";
    EXPECT_EQ(m_net.Sockets6Opened(), 0);
    EXPECT_EQ(m_outcome.family, 4);
}

TEST_F(HostProbe6Test, MalformedAddressGetsTheNotFoundLineAndNothingIsSent) {
    // Each text breaks the address form differently. Each gets the not-found line with 11001 and
    // the flag cleared, and nothing is sent and no socket opened.
    for (const std::string text : {"1::2::3", "2001:db8::g", "[2001:db8::1]", "fe80::1%nosuchif0",
                                   "2001:db8::1 ", "::ffff:1.2.3"}) {
        FakeSocketLayer net;
        RecordingProbeSink sink;
        BOOL flag = TRUE;
        CHostProbe(kMonitorProbe, m_sender, flag, &sink).Probe(text);
        EXPECT_THAT(sink.lines, ElementsAre("ERR \nHost not found: " + text + "\n [11001]\t"))
            << text;
        EXPECT_EQ(flag, FALSE) << text;
        EXPECT_TRUE(net.Sends().empty()) << text;
        EXPECT_EQ(net.Sockets6Opened(), 0) << text;
        EXPECT_EQ(net.SocketsOpen(), 0) << text;
    }
}

// One send, one 2000 ms wait, and the echo ends with the timeout line; the error in it is 0 from
// SetUp.
TEST_F(HostProbe6Test, SilentHostCostsOneWait) {
    EXPECT_THAT(Ping(kTarget6), ElementsAre("", kBanner6, "ERR TimeOut [0]\t", kSeparator6));
    EXPECT_EQ(m_bPingOK, FALSE);
    EXPECT_EQ(Elapsed(), 2000u);
    EXPECT_EQ(m_net.ProbesTo(kTarget6), 1);
}

// For an address text the IPv6 socket is opened before anything is resolved, so its failure leaves
// no lookup.
TEST_F(HostProbe6Test, RefusedSocketWritesOnlyItsErrorLine) {
    m_net.FailNext(FakeCall::kSocket6, WSAEACCES);
    EXPECT_THAT(Ping(kTarget6), ElementsAre("ERR socket() [10013]\t"));
    EXPECT_EQ(m_bPingOK, FALSE);
    EXPECT_TRUE(m_net.Sends().empty());
    EXPECT_TRUE(m_net.ResolveQueries().empty()) << "the socket comes first, as for IPv4";
    EXPECT_EQ(m_net.SocketsOpen(), 0);
}

// For a name the lookup comes first and the socket failure after it; no socket is left open.
TEST_F(HostProbe6Test, RefusedSocketOfANameComesAfterItsLookUp) {
    m_net.AddName6("v6.example", "2001:db8::7");
    m_net.FailNext(FakeCall::kSocket6, WSAEACCES);
    EXPECT_THAT(Ping("v6.example"), ElementsAre("ERR socket() [10013]\t"));
    EXPECT_THAT(m_net.ResolveQueries(), ElementsAre("v6.example"));
    EXPECT_EQ(m_net.SocketsOpen(), 0) << "the ICMP socket closed too";
}

// A layer that knows no IPv6 keeps the interface's own answer.
class IPv4OnlyLayer : public FakeSocketLayer {
public:
    // Calls the base interface's OpenIcmp6Socket instead of the fake's override.
    SOCKET OpenIcmp6Socket() override {
        // The interface's own default, past the fake's: what is under test.
        return ISocketLayer::OpenIcmp6Socket();  // NOLINT(bugprone-parent-virtual-call)
    }
};

TEST(HostProbe6WithoutIPv6Test, LayerWithoutIPv6RefusesTheFamily) {
    IPv4OnlyLayer net;
    RecordingProbeSink sink;
    BOOL flag = TRUE;
    CEchoSender sender;
    CHostProbe(kMonitorProbe, sender, flag, &sink).Probe(kTarget6);
    // The interface's default refusal shows as the socket line with 10047, Winsock's address
    // family not supported.
    EXPECT_THAT(sink.lines, ElementsAre("ERR socket() [10047]\t"));
}

// Each ICMPv6 error about a request ends that echo with the receive's error
// line and the number Linux gives it; the next echo follows.
TEST_F(HostProbe6Test, EveryErrorEndsItsEchoWithItsNumber) {
    // Each row gives an error's type and code and the Winsock number its receive line must show.
    const struct {
        const char* name;
        BYTE type;
        BYTE code;
        int wsa;
    } cases[] = {
        {"no route", 1, 0, 10051},
        {"administratively prohibited", 1, 1, 10013},
        {"beyond the scope of the source", 1, 2, 10065},
        {"address unreachable", 1, 3, 10065},
        {"port unreachable", 1, 4, 10061},
        {"failed policy", 1, 5, 10013},
        {"reject route", 1, 6, 10013},
        {"packet too big", 2, 0, 10040},
        {"hop limit exceeded", 3, 0, 10065},
        {"parameter problem", 4, 0, 10071},
    };
    for (const auto& c : cases) {
        FakeSocketLayer net;
        // A router error arrives 3 ms after each request, so four echoes take 12 ms and no 2000 ms
        // wait runs out.
        net.Responds(
            kTarget6,
            {FakeReply().After(3).From(kRouterTarget6).Change(fake::Icmp6Error(c.type, c.code))});
        RecordingProbeSink sink;
        BOOL flag = TRUE;
        CEchoSender sender;
        CHostProbe probe(kMonitorProbe, sender, flag, &sink);
        const DWORD start = net.Now();
        probe.Probe(kTarget6);
        // Every echo gets the same receive error line. The outcome keeps it as the failure, with
        // four sent and none received.
        const std::string error = "ERR recvfrom() [" + std::to_string(c.wsa) + "]\t";
        EXPECT_THAT(sink.lines, ElementsAre("", kBanner6, error, error, error, error, kSeparator6))
            << c.name;
        EXPECT_EQ(flag, FALSE) << c.name;
        EXPECT_EQ(net.Now() - start, 12u) << c.name << ": no wait runs out";
        EXPECT_EQ(probe.Outcome().failureLine, error) << c.name;
        EXPECT_EQ(probe.Outcome().sent, 4) << c.name;
        EXPECT_EQ(probe.Outcome().received, 0) << c.name;
    }
}

// The search probe answers TRUE for a host that echoes. It answers FALSE once the same host sends
// a type 1 code 1 error instead.
TEST_F(HostProbe6Test, SearchProbeOfAnAnsweringIPv6Host) {
    m_net.Answers(kTarget6, 64, 3);
    BOOL flag = FALSE;
    CEchoSender search;
    EXPECT_EQ(CHostProbe(kSearchProbe, search, flag).Probe(kTarget6), TRUE);
    m_net.Responds(kTarget6, {FakeReply().After(3).Change(fake::Icmp6Error(1, 1))});
    EXPECT_EQ(CHostProbe(kSearchProbe, search, flag).Probe(kTarget6), FALSE);
}

// The error of a request about another destination, as seen by a raw socket.
ReplyChange ErrorAboutAnotherDestination() {
    // The change gets the ICMPv6 bytes and the request datagram as it left, and swaps the reply
    // for an error quoting an altered copy.
    return [](Bytes& icmp, const Bytes& requestDatagram) {
        Bytes other = requestDatagram;
        other[39] ^= 0x01;  // the last byte of the quoted destination
        icmp = Icmp6ErrorAbout(1, 3, other);
    };
}

ReplyChange ErrorAboutAnotherSequence() {
    return [](Bytes& icmp, const Bytes& requestDatagram) {
        Bytes other = requestDatagram;
        // Byte 40 + 6 is the first byte of the quoted sequence, just past the 40-byte IPv6 header;
        // flipping a bit makes it another echo's.
        other[40 + 6] ^= 0x40;
        icmp = Icmp6ErrorAbout(1, 3, other);
    };
}

// Datagrams that must not answer, each before the real answer (hop limit 99,
// 7 ms), which still counts.
TEST_F(HostProbe6Test, ForeignDatagramsAreSkipped) {
    // Each foreign datagram comes 1 ms after a request, before the 7 ms answer; hop limit 11 would
    // show if one were taken. 46 bytes are the header plus 6 ICMPv6 bytes, short of the timestamp.
    // 90 bytes are 40 + 8 + 40 + 2, short of the quoted sequence.
    const struct {
        const char* name = nullptr;
        FakeReply foreign;
    } cases[] = {
        {"another identifier", FakeReply().After(1).Ttl(11).Change(fake::Identifier(0x4242))},
        {"another sequence", FakeReply().After(1).Ttl(11).Change(fake::Sequence(0x4242))},
        {"an echo request", FakeReply().After(1).Ttl(11).Change(fake::Type(128))},
        {"another source", FakeReply().After(1).Ttl(11).From("2001:db8::66")},
        {"a short datagram", FakeReply().After(1).Ttl(11).CutTo(40 + 6)},
        {"a bare header", FakeReply().After(1).Ttl(11).CutTo(40)},
        {"an error about another destination",
         FakeReply().After(1).From(kRouterTarget6).Change(ErrorAboutAnotherDestination())},
        {"an error about another sequence",
         FakeReply().After(1).From(kRouterTarget6).Change(ErrorAboutAnotherSequence())},
        {"a cut error",
         FakeReply().After(1).From(kRouterTarget6).Change(fake::Icmp6Error(1, 3)).CutTo(90)},
    };
    for (const auto& c : cases) {
        FakeSocketLayer net;
        net.Responds(kTarget6, {c.foreign, FakeReply().After(7).Ttl(99)});
        RecordingProbeSink sink;
        BOOL flag = TRUE;
        CEchoSender sender;
        CHostProbe(kMonitorProbe, sender, flag, &sink).Probe(kTarget6);
        const std::string answer = "2001:db8::1\t32\t7ms\t99\t";
        EXPECT_THAT(sink.lines,
                    ElementsAre("", kBanner6, answer, answer, answer, answer, kSeparator6))
            << c.name;
        // Two datagrams per echo: each foreign one is read and dropped, not left in the queue.
        EXPECT_EQ(net.DatagramsReceived(), 8) << c.name;
    }
}

TEST_F(HostProbe6Test, OwnRequestSeenOnLoopbackIsSkipped) {
    // The fake shows each request on the receive side too; the type 128 datagram is skipped and
    // the 2 ms answer counts.
    m_net.SeeOwnRequests();
    m_net.Answers(kTarget6, 64, 2);
    EXPECT_EQ(Ping(kTarget6)[2], "2001:db8::1\t32\t2ms\t64\t");
}

TEST_F(HostProbe6Test, DatagramSocketMatchesTheSequenceAlone) {
    // As a datagram socket with identifier 0x6B6B, the fake's replies need not carry our
    // identifier, but the sequence 99 datagram is still skipped.
    m_net.ActAsDatagramSocket(0x6B6B);
    m_net.Responds(kTarget6, {FakeReply().After(1).Change(fake::Sequence(99)),
                              FakeReply().After(10).Ttl(128)});
    EXPECT_THAT(Ping(kTarget6),
                ElementsAre("", kBanner6, kAnswer6, kAnswer6, kAnswer6, kAnswer6, kSeparator6));
}

// A receive that finds nothing after the wait said readable (a raw ICMPv6
// socket drops a bad checksum only then) is skipped, not a failed receive.
TEST_F(HostProbe6Test, ReceiveThatFindsNothingIsSkipped) {
    m_net.Responds(kTarget6, {FakeReply().After(1).Ttl(11), FakeReply().After(10).Ttl(128)});
    // WSAEWOULDBLOCK on the receive that takes the first datagram counts as nothing read. There
    // are still seven lines, an answer for the first echo, and the flag stays TRUE.
    m_net.FailNext(FakeCall::kRecvFrom, WSAEWOULDBLOCK);  // takes the first datagram
    const Lines lines = Ping(kTarget6);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], kAnswer6);
    EXPECT_EQ(m_bPingOK, TRUE);
}

TEST_F(HostProbe6Test, FailedReceiveIsReportedAsForIPv4) {
    m_net.Answers(kTarget6, 128, 10);
    // After one good receive the next fails: the second echo's line is the receive error, and the
    // last two echoes still answer.
    m_net.FailAfter(FakeCall::kRecvFrom, 1, WSAECONNRESET);
    EXPECT_THAT(Ping(kTarget6), ElementsAre("", kBanner6, kAnswer6, "ERR recvfrom() [10054]\t",
                                            kAnswer6, kAnswer6, kSeparator6));
}

TEST_F(HostProbe6Test, ClosingTheIPv6SocketCanFailLikeTheIPv4One) {
    m_net.Answers(kTarget6, 128, 10);
    // A failed close adds its line after the separator, making eight.
    m_net.FailNext(FakeCall::kCloseSocket, WSAENOTSOCK);
    const Lines lines = Ping(kTarget6);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], kSeparator6);
    EXPECT_EQ(lines[7], "ERR closesocket() [10038]\t");
}

TEST_F(HostProbe6Test, ZoneIsShownWithTheAddress) {
    // The zone stays in the text in the banner, its bracket and every answer line.
    m_net.Answers("fe80::1%lo", 64, 1);
    const Lines lines = Ping("fe80::1%lo");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "fe80::1%lo [fe80::1%lo] : 32 bytes of data \t");
    EXPECT_EQ(lines[2], "fe80::1%lo\t32\t1ms\t64\t");
}

}  // namespace
