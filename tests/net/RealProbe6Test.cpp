// Real probes of the IPv6 test hosts over the POSIX socket layer: as root on
// a raw ICMPv6 socket, and as nobody on the ICMPv6 datagram socket. The same
// lines as for IPv4; each ICMPv6 error ends its echo with its number; the
// hostile host's foreign datagrams are skipped; the layer's view of a reply
// and of an error is the same from both kinds of socket.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "ping/EchoPacket.h"
#include "ping/HostProbe.h"
#include "platform/base/WinsockError.h"
#include "platform/net/PosixSocketLayer.h"
#include "tests/net/TestHosts.h"
#include "tests/support/IcmpDatagrams.h"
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

class RealProbe6Test : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_TEST_HOSTS(); }

    // Receives nothing but the sink: a probe that changed the sink's status away from "before"
    // fails the check below, and only the Probe call is timed.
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

    static std::string Banner(const std::string& host) {
        return host + " [" + host + "] : 32 bytes of data \t";
    }

    // Unlike the IPv4 tests' pattern, the host is not escaped: these IPv6 addresses hold only hex
    // digits and colons, which a regex takes literally.
    static std::string ResultPattern(const std::string& host, int hopLimit) {
        return host + "\t32\t[0-9]+ms\t" + std::to_string(hopLimit) + "\t";
    }

    void ExpectFourAnswers(const Outcome& o, const std::string& host, int hopLimit) {
        const std::string r = ResultPattern(host, hopLimit);
        // Seven lines in order: an empty line, the banner, one result per echo, then the
        // separator.
        EXPECT_THAT(o.lines, ElementsAre("", Banner(host), MatchesRegex(r), MatchesRegex(r),
                                         MatchesRegex(r), MatchesRegex(r), kSeparator));
        EXPECT_EQ(o.flag, TRUE);
    }

    CEchoSender m_sender;
};

TEST_F(RealProbe6Test, OpensTheIcmpv6SocketKindItsUserMayHave) {
    CPosixSocketLayer layer;
    const SOCKET s = layer.OpenIcmp6Socket();
    ASSERT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    // Root gets the raw ICMPv6 socket, where the identifier is its own; nobody gets the datagram
    // socket, where the kernel owns it.
    EXPECT_EQ(layer.KernelOwnsIdentifier(s), testhosts::User() == "nobody");
    EXPECT_EQ(layer.CloseSocket(s), 0);
}

TEST_F(RealProbe6Test, LoopbackAnswersFourTimesWithHopLimit64) {
    ExpectFourAnswers(Ping(testhosts::kLoopback6), testhosts::kLoopback6, 64);
}

TEST_F(RealProbe6Test, TestHostAnswersWithItsAddressInEveryLine) {
    ExpectFourAnswers(Ping(testhosts::kAnswering6), testhosts::kAnswering6, 64);
}

TEST_F(RealProbe6Test, AddressIsShownInItsRfc5952Form) {
    // The banner's first part keeps the host exactly as typed (capitals, zero groups), while the
    // bracket shows the compressed lower-case form, fd00:6b6d::1.
    const Outcome o = Ping("FD00:6B6D:0:0::0001");
    ASSERT_GE(o.lines.size(), 2u);
    EXPECT_EQ(o.lines[1], "FD00:6B6D:0:0::0001 [fd00:6b6d::1] : 32 bytes of data \t");
}

TEST_F(RealProbe6Test, SilentHostTimesOutAfterOneWait) {
    const Outcome o = Ping(testhosts::kSilent6);
    EXPECT_THAT(o.lines, ElementsAre("", Banner(testhosts::kSilent6),
                                     MatchesRegex("ERR TimeOut \\[[0-9]+\\]\t"), kSeparator));
    EXPECT_EQ(o.flag, FALSE);
    // One whole 2-second wait must have run out, with 10 ms of slack.
    EXPECT_GE(o.took.count(), 1990);
}

TEST_F(RealProbe6Test, HopLimit128HostShows128) {
    ExpectFourAnswers(Ping(testhosts::kHopLimit128), testhosts::kHopLimit128, 128);
}

TEST_F(RealProbe6Test, ProhibitedHostEndsEachEchoWithItsError) {
    const Outcome o = Ping(testhosts::kProhibited6);
    // The same error line ends every one of the four echoes.
    const std::string error = "ERR recvfrom() [10013]\t";
    EXPECT_THAT(o.lines, ElementsAre("", Banner(testhosts::kProhibited6), error, error, error,
                                     error, kSeparator));
    EXPECT_EQ(o.flag, FALSE);
    // Each error is read as soon as it comes, so all four echoes together finish well under one
    // wait.
    EXPECT_LT(o.took.count(), 1000) << "no wait runs out";
}

TEST_F(RealProbe6Test, EachErrorHostGivesItsNumber) {
    for (const testhosts::Icmp6ErrorHost& host : testhosts::kIcmp6ErrorHosts) {
        const Outcome o = Ping(host.address);
        // The host's own wsa number goes into every error line, so two error kinds with one
        // number, such as 10065, give the same lines.
        const std::string error = "ERR recvfrom() [" + std::to_string(host.wsa) + "]\t";
        EXPECT_THAT(o.lines,
                    ElementsAre("", Banner(host.address), error, error, error, error, kSeparator))
            << host.address;
        EXPECT_EQ(o.flag, FALSE) << host.address;
    }
}

TEST_F(RealProbe6Test, HostileDatagramsAreSkippedAndTheRealAnswerCounts) {
    // Another identifier (hop limit 11), another sequence (22), a short
    // reply (33), an error about another destination (44) and a reply from
    // another source (55) come first; each would show in a line if taken.
    ExpectFourAnswers(Ping(testhosts::kHostile6), testhosts::kHostile6,
                      testhosts::kHostileReplyTtl);
}

TEST_F(RealProbe6Test, SearchProbeTellsAnsweringFromRefusing) {
    CEchoSender search;
    BOOL flag = FALSE;
    // The search probe returns TRUE only for a host that answers; the prohibited host's error
    // makes it FALSE.
    EXPECT_EQ(CHostProbe(kSearchProbe, search, flag).Probe(testhosts::kAnswering6), TRUE);
    EXPECT_EQ(CHostProbe(kSearchProbe, search, flag).Probe(testhosts::kProhibited6), FALSE);
}

// The socket layer itself: what a reply and an error look like to the reader.
class PosixSocketLayer6Test : public ::testing::Test {
protected:
    // Messages are matched on this sequence alone, since on the datagram socket the kernel owns
    // the identifier and the 0x4B4B sent may not come back.
    static constexpr WORD kSequence = 0x5A5A;

    void SetUp() override {
        SKIP_WITHOUT_TEST_HOSTS();
        m_socket = m_layer.OpenIcmp6Socket();
        ASSERT_NE(m_socket, INVALID_SOCKET) << WSAGetLastError();
    }
    void TearDown() override {
        if (m_socket != INVALID_SOCKET) m_layer.CloseSocket(m_socket);
    }

    void SendRequest(const char* to) {
        EchoPacket request;
        BuildEchoRequest6(request, 0x4B4B, kSequence, 0);
        // The layer reports the whole 45-byte request as sent.
        ASSERT_EQ(m_layer.SendTo(m_socket, request.bytes, SocketAddress::IPv6(Ipv6(to))), 45);
    }

    // Receives until a message about our request (a reply, or an error
    // quoting it) comes; other traffic of the namespace may come first.
    int ReceiveOurs(std::span<BYTE> buffer, SocketAddress& from) {
        // At most 100 messages, each waited for up to 2000 ms; 0 means a wait ran out or none of
        // the 100 was ours, and a negative result passes the read's failure through.
        for (int i = 0; i < 100; ++i) {
            if (m_layer.WaitReadable(m_socket, 2000) != 1) return 0;
            const int n = m_layer.RecvFrom(m_socket, buffer, from);
            if (n < 0) return n;
            const auto size = static_cast<std::size_t>(n);
            // A reply sits behind the 40-byte IPv6 header: type 129 at offset 40 and the sequence
            // at 40 + 6 = 46, read low byte first as the request wrote it, so 48 bytes are needed.
            const bool reply = size >= 48 && buffer[40] == 129 &&
                               ReadLeWord(buffer.subspan(46).first<2>()) == kSequence;
            // An error quotes our request after its own 8-byte header and the request's 40-byte
            // IPv6 header, putting the quoted sequence at 40 + 8 + 40 + 6 = 94; types below 5 take
            // in error types 1 to 4.
            const bool error = size >= 96 && buffer[40] < 5 &&
                               ReadLeWord(buffer.subspan(94).first<2>()) == kSequence;
            if (reply || error) return n;
        }
        return 0;
    }

    CPosixSocketLayer m_layer;
    SOCKET m_socket = INVALID_SOCKET;
};

TEST_F(PosixSocketLayer6Test, ReplyArrivesBehindAnIPv6HeaderWithItsHopLimitAndSource) {
    SendRequest(testhosts::kHopLimit128);
    std::array<BYTE, 321> buffer{};
    SocketAddress from;
    const int n = ReceiveOurs(buffer, from);
    // The 40-byte header plus the 45 echoed request bytes.
    ASSERT_EQ(n, 40 + 45);
    EXPECT_EQ(buffer[0], 0x60) << "version 6";
    EXPECT_EQ((buffer[4] << 8) | buffer[5], 45) << "payload length";
    EXPECT_EQ(buffer[6], 58) << "ICMPv6";
    EXPECT_EQ(buffer[7], 128) << "hop limit";
    // Bytes 8 to 23 hold the source address, which must be the host that answered.
    EXPECT_TRUE(std::equal(buffer.begin() + 8, buffer.begin() + 24,
                           Ipv6(testhosts::kHopLimit128).bytes.begin()));
    EXPECT_TRUE(from.IsIPv6());
    EXPECT_EQ(FormatIPv6(from.address6), testhosts::kHopLimit128);
    EXPECT_EQ(buffer[40 + 13], 0x20) << "the data pattern echoed";
}

// The datagram socket keeps its errors in a queue of their own; the layer
// gives them as the message a raw socket receives.
TEST_F(PosixSocketLayer6Test, ErrorArrivesAsTheMessageQuotingTheRequest) {
    SendRequest(testhosts::kProhibited6);
    std::array<BYTE, 321> buffer{};
    SocketAddress from;
    const int n = ReceiveOurs(buffer, from);
    // At least the outer header, the error header, the quoted IPv6 header and the quoted request's
    // 8-byte ICMPv6 header.
    ASSERT_GE(n, 40 + 8 + 40 + 8);
    EXPECT_EQ(buffer[0], 0x60);
    EXPECT_EQ(buffer[6], 58);
    EXPECT_EQ(buffer[40], 1) << "destination unreachable";
    EXPECT_EQ(buffer[41], 1) << "administratively prohibited";
    // The quoted IPv6 header starts after the 40-byte outer header and the 8-byte error header.
    const auto quoted = std::span<const BYTE>(buffer).subspan(48);
    EXPECT_EQ(quoted[0] >> 4, 6);
    EXPECT_EQ(quoted[6], 58);
    // Bytes 24 to 39 of the quoted header hold its destination.
    EXPECT_TRUE(std::equal(quoted.begin() + 24, quoted.begin() + 40,
                           Ipv6(testhosts::kProhibited6).bytes.begin()))
        << "the request's destination";
    // Type 128, the echo request that caused the error.
    EXPECT_EQ(quoted[40], 128) << "the request itself";
    EXPECT_EQ(FormatIPv6(from.address6), testhosts::kProhibited6) << "the error's source";
}

TEST_F(PosixSocketLayer6Test, BufferWithoutRoomForAHeaderIsRefused) {
    SendRequest(testhosts::kAnswering6);
    ASSERT_EQ(m_layer.WaitReadable(m_socket, 2000), 1);
    // One byte short of the 40-byte IPv6 header the layer puts in front of every message.
    std::array<BYTE, 39> buffer{};
    SocketAddress from;
    EXPECT_EQ(m_layer.RecvFrom(m_socket, buffer, from), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(PosixSocketLayer6Test, ReceiveWithNothingPendingFailsAtOnce) {
    std::array<BYTE, 321> buffer{};
    SocketAddress from;
    int n = 0;
    // Drains anything pending, up to 10000 reads, until a read fails; that failure must be
    // would-block, so the read does not wait.
    for (int i = 0; i < 10000 && n >= 0; ++i) n = m_layer.RecvFrom(m_socket, buffer, from);
    EXPECT_EQ(n, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

}  // namespace
