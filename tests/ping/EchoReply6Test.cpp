// The ICMPv6 echo request's bytes, and judging what an ICMPv6 socket
// receives: only our echo reply answers, only an error quoting our very
// request ends the echo, nothing is read past the bytes received.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "ping/EchoPacket.h"
#include "ping/EchoReply.h"
#include "tests/support/IcmpDatagrams.h"

namespace {

const IPv6Address kHost = Ipv6("2001:db8::1");
const IPv6Address kSelf = Ipv6("2001:db8::99");
const IPv6Address kRouter = Ipv6("2001:db8:ffff::1");
constexpr WORD kId = 0x0102;
constexpr WORD kSeq = 0x0304;
constexpr DWORD kStamp = 0xA1B2C3D4;

TEST(EchoRequest6Test, IsTheIPv4RequestWithType128AndTheChecksumLeftToTheKernel) {
    EchoPacket v4;
    EchoPacket v6;
    BuildEchoRequest(v4, 0xA1B2, 0xC3D4, 0x12345678);
    BuildEchoRequest6(v6, 0xA1B2, 0xC3D4, 0x12345678);
    EXPECT_EQ(v6.bytes[EchoPacket::kType], 128);
    EXPECT_EQ(v6.bytes[EchoPacket::kCode], 0);
    EXPECT_EQ(v6.bytes[2], 0);
    EXPECT_EQ(v6.bytes[3], 0);
    for (std::size_t i = 4; i < EchoPacket::kSize; ++i) EXPECT_EQ(v6.bytes[i], v4.bytes[i]) << i;
}

TEST(EchoRequest6Test, RebuildingOverAnIPv4RequestLeavesNoChecksumBehind) {
    EchoPacket packet;
    BuildEchoRequest(packet, 1, 1, 0);
    BuildEchoRequest6(packet, 1, 1, 0);
    EXPECT_EQ(packet.bytes[2] | packet.bytes[3], 0);
}

Bytes Request() {
    EchoPacket request;
    BuildEchoRequest6(request, kId, kSeq, kStamp);
    return Bytes(request.bytes.begin(), request.bytes.end());
}

// The request as it left: what an error quotes.
Bytes RequestPacket(const IPv6Address& to = kHost) {
    return IPv6Datagram(kSelf, to, 64, Request());
}

Bytes Reply(const std::function<void(Bytes&)>& change = {}, BYTE hopLimit = 77,
            const IPv6Address& from = kHost) {
    Bytes icmp = EchoReply6To(Request());
    if (change) change(icmp);
    return IPv6Datagram(from, kSelf, hopLimit, icmp);
}

Bytes Error(BYTE type, BYTE code, const Bytes& quoted = RequestPacket()) {
    return IPv6Datagram(kRouter, kSelf, 60, Icmp6ErrorAbout(type, code, quoted));
}

Bytes RequestPacketWith(const std::function<void(Bytes&)>& change) {
    Bytes icmp = Request();
    change(icmp);
    return IPv6Datagram(kSelf, kHost, 64, icmp);
}

const ExpectedReply6 kRaw{kHost, kId, kSeq, true};
const ExpectedReply6 kDatagram{kHost, kId, kSeq, false};

struct Case {
    const char* name;
    Bytes datagram;
    ExpectedReply6 expected;
    ReplyVerdict verdict;
    IPv6Address from = kHost;
};

std::vector<Case> Cases() {
    Bytes badVersion = Reply();
    badVersion[0] = 0x45;
    Bytes udp = Reply();
    udp[6] = 17;
    Bytes exactlyEnough = Reply();
    exactlyEnough.resize(40 + 13);
    Bytes oneShort = Reply();
    oneShort.resize(40 + 12);
    Bytes udpQuoted = RequestPacket();
    udpQuoted[6] = 17;
    Bytes bareHeader = Reply();
    bareHeader.resize(40);
    Bytes errorCut = Error(1, 3);
    errorCut.resize(40 + 8 + 40 + 7);
    return {
        {"our reply", Reply(), kRaw, ReplyVerdict::kAnswer},
        {"up to the timestamp is enough", exactlyEnough, kRaw, ReplyVerdict::kAnswer},
        {"one byte short of the timestamp", oneShort, kRaw, ReplyVerdict::kTooShort},
        {"a bare IPv6 header", bareHeader, kRaw, ReplyVerdict::kTooShort},
        {"shorter than an IPv6 header", Bytes(39, 0x60), kRaw, ReplyVerdict::kTooShort},
        {"empty", {}, kRaw, ReplyVerdict::kTooShort},
        {"not IPv6", badVersion, kRaw, ReplyVerdict::kNotIcmp},
        {"not ICMPv6", udp, kRaw, ReplyVerdict::kNotIcmp},
        {"our own request", IPv6Datagram(kHost, kSelf, 64, Request()), kRaw,
         ReplyVerdict::kNotEchoReply},
        {"an IPv4 echo reply's type", Reply([](Bytes& b) { b[0] = 0; }), kRaw,
         ReplyVerdict::kNotEchoReply},
        {"echo reply with code 1", Reply([](Bytes& b) { b[1] = 1; }), kRaw,
         ReplyVerdict::kNotEchoReply},
        {"neighbour advertisement", Reply([](Bytes& b) { b[0] = 136; }), kRaw,
         ReplyVerdict::kNotEchoReply},
        {"from another host", Reply({}, 77, kRouter), kRaw, ReplyVerdict::kOtherSource, kRouter},
        {"another identifier", Reply([](Bytes& b) { SetIcmpField(b, 4, kId + 1); }), kRaw,
         ReplyVerdict::kOtherIdentifier},
        {"another identifier on a datagram socket",
         Reply([](Bytes& b) { SetIcmpField(b, 4, 0x6B6B); }), kDatagram, ReplyVerdict::kAnswer},
        {"another sequence", Reply([](Bytes& b) { SetIcmpField(b, 6, kSeq + 1); }), kRaw,
         ReplyVerdict::kOtherSequence},
        {"another sequence on a datagram socket",
         Reply([](Bytes& b) { SetIcmpField(b, 6, kSeq - 1); }), kDatagram,
         ReplyVerdict::kOtherSequence},
        {"unreachable from a router", Error(1, 3), kRaw, ReplyVerdict::kError, kRouter},
        {"packet too big", Error(2, 0), kRaw, ReplyVerdict::kError, kRouter},
        {"time exceeded", Error(3, 0), kRaw, ReplyVerdict::kError, kRouter},
        {"parameter problem", Error(4, 1), kRaw, ReplyVerdict::kError, kRouter},
        {"an error quoting another destination", Error(1, 3, RequestPacket(kRouter)), kRaw,
         ReplyVerdict::kOtherSource, kRouter},
        {"an error quoting another identifier",
         Error(1, 3, RequestPacketWith([](Bytes& b) { SetIcmpField(b, 4, 7); })), kRaw,
         ReplyVerdict::kOtherIdentifier, kRouter},
        {"the same on a datagram socket",
         Error(1, 3, RequestPacketWith([](Bytes& b) { SetIcmpField(b, 4, 7); })), kDatagram,
         ReplyVerdict::kError, kRouter},
        {"an error quoting another sequence",
         Error(1, 3, RequestPacketWith([](Bytes& b) { SetIcmpField(b, 6, 7); })), kRaw,
         ReplyVerdict::kOtherSequence, kRouter},
        {"an error quoting a reply", Error(1, 3, IPv6Datagram(kSelf, kHost, 64, Reply())), kRaw,
         ReplyVerdict::kNotEchoReply, kRouter},
        {"an error quoting UDP", Error(1, 4, udpQuoted), kRaw, ReplyVerdict::kNotEchoReply,
         kRouter},
        {"an error cut inside the quoted sequence", errorCut, kRaw, ReplyVerdict::kTooShort,
         kRouter},
        {"redirect, not an error", Error(137, 0), kRaw, ReplyVerdict::kNotEchoReply, kRouter},
    };
}

TEST(EchoReply6Test, Verdicts) {
    for (const Case& c : Cases()) {
        EchoReply reply;
        EXPECT_EQ(CheckEchoReply6(c.datagram, c.from, c.expected, reply), c.verdict) << c.name;
    }
}

TEST(EchoReply6Test, ReadsTheHopLimitAndTimestamp) {
    EchoReply reply;
    ASSERT_EQ(CheckEchoReply6(Reply({}, 201), kHost, kRaw, reply), ReplyVerdict::kAnswer);
    EXPECT_EQ(reply.ttl, 201);
    EXPECT_EQ(reply.timestamp, kStamp);
}

TEST(EchoReply6Test, ErrorGivesItsTypeAndCode) {
    EchoReply reply;
    ASSERT_EQ(CheckEchoReply6(Error(1, 6), kRouter, kRaw, reply), ReplyVerdict::kError);
    EXPECT_EQ(reply.errorType, 1);
    EXPECT_EQ(reply.errorCode, 6);
}

TEST(EchoReply6Test, EveryCutOfADatagramIsJudgedWithoutReadingPastIt) {
    // Each prefix lies in a buffer of exactly its length, so a read past it
    // is caught by the address sanitizer.
    const struct {
        Bytes whole;
        ReplyVerdict verdict;
        std::size_t needed;
    } cases[] = {
        {Reply(), ReplyVerdict::kAnswer, 40 + 13},
        {Error(3, 0), ReplyVerdict::kError, 40 + 8 + 40 + 8},
    };
    for (const auto& c : cases) {
        for (std::size_t n = 0; n <= c.whole.size(); ++n) {
            const Bytes cut(c.whole.begin(), c.whole.begin() + static_cast<long>(n));
            EchoReply reply;
            const ReplyVerdict v = CheckEchoReply6(cut, kHost, kRaw, reply);
            EXPECT_EQ(v == c.verdict, n >= c.needed) << n;
        }
    }
}

TEST(EchoReply6Test, ErrorsTakeTheNumbersTheKernelGivesThem) {
    const struct {
        BYTE type;
        BYTE code;
        int err;
    } cases[] = {
        {1, 0, ENETUNREACH},  {1, 1, EACCES},       {1, 2, EHOSTUNREACH}, {1, 3, EHOSTUNREACH},
        {1, 4, ECONNREFUSED}, {1, 5, EACCES},       {1, 6, EACCES},       {1, 7, EHOSTUNREACH},
        {2, 0, EMSGSIZE},     {3, 0, EHOSTUNREACH}, {3, 1, EHOSTUNREACH}, {4, 0, EPROTO},
        {4, 2, EPROTO},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrnoOfIcmp6Error(c.type, c.code), c.err)
            << static_cast<int>(c.type) << "/" << static_cast<int>(c.code);
    }
}

}  // namespace
