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

// kHost6 is the echo's target and the source of good replies. kSelf6 is the local address that
// requests come from and replies go to. kRouter6 is a third address that sends the errors and
// stands for a foreign source.
const IPv6Address kHost6 = Ipv6("2001:db8::1");
const IPv6Address kSelf6 = Ipv6("2001:db8::99");
const IPv6Address kRouter6 = Ipv6("2001:db8:ffff::1");
// Identifier, sequence and timestamp written into every request here; replies and quoted requests
// are built from that request, so the checks compare against these values.
constexpr WORD kId6 = 0x0102;
constexpr WORD kSeq6 = 0x0304;
constexpr DWORD kStamp6 = 0xA1B2C3D4;

// Both kinds are built with the same arguments and compared from byte 4 on. The IPv6 request
// differs only in its type, 128, and in the two checksum bytes, which stay zero.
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

// The same packet is built twice in place. The IPv4 build writes a checksum, so the IPv6 build
// must clear bytes 2 and 3 itself; their OR is zero only if both are.
TEST(EchoRequest6Test, RebuildingOverAnIPv4RequestLeavesNoChecksumBehind) {
    EchoPacket packet;
    BuildEchoRequest(packet, 1, 1, 0);
    BuildEchoRequest6(packet, 1, 1, 0);
    EXPECT_EQ(packet.bytes[2] | packet.bytes[3], 0);
}

// A copy of the request's bytes that callers can alter before wrapping or quoting it.
Bytes Request6() {
    EchoPacket request;
    BuildEchoRequest6(request, kId6, kSeq6, kStamp6);
    return Bytes(request.bytes.begin(), request.bytes.end());
}

// The request as it left: what an error quotes.
Bytes RequestPacket(const IPv6Address& to = kHost6) {
    // Hop limit 64 from kSelf6; passing another destination gives an error that quotes a request
    // sent elsewhere.
    return IPv6Datagram(kSelf6, to, 64, Request6());
}

// The change runs on the ICMPv6 bytes before the IPv6 header goes on, so its offsets count from
// the ICMPv6 type: 0 type, 1 code, 4 identifier, 6 sequence.
Bytes Reply6(const std::function<void(Bytes&)>& change = {}, BYTE hopLimit = 77,
             const IPv6Address& from = kHost6) {
    Bytes icmp = EchoReply6To(Request6());
    if (change) change(icmp);
    return IPv6Datagram(from, kSelf6, hopLimit, icmp);
}

// An error from kRouter6 quoting a whole datagram, by default our request as it left.
Bytes Error(BYTE type, BYTE code, const Bytes& quoted = RequestPacket()) {
    return IPv6Datagram(kRouter6, kSelf6, 60, Icmp6ErrorAbout(type, code, quoted));
}

// Like RequestPacket, but the ICMPv6 bytes are changed first, so an error can quote a request with
// another identifier or sequence.
Bytes RequestPacketWith(const std::function<void(Bytes&)>& change) {
    Bytes icmp = Request6();
    change(icmp);
    return IPv6Datagram(kSelf6, kHost6, 64, icmp);
}

// The flag is the only difference; the cases show that with it false a foreign identifier still
// answers while a foreign sequence does not.
const ExpectedReply6 kRaw6{kHost6, kId6, kSeq6, true};
const ExpectedReply6 kDatagram6{kHost6, kId6, kSeq6, false};

struct Case6 {
    const char* name;
    Bytes datagram;
    ExpectedReply6 expected;
    ReplyVerdict verdict;
    // The source address given to the check beside the datagram; error cases set it to kRouter6,
    // since the router sends them.
    IPv6Address from = kHost6;
};

std::vector<Case6> Cases6() {
    Bytes badVersion = Reply6();
    // 0x45 puts version 4 in the top nibble, where an IPv6 header has 6.
    badVersion[0] = 0x45;
    Bytes udp = Reply6();
    // Byte 6 of the IPv6 header is the next header; 17 is UDP.
    udp[6] = 17;
    Bytes exactlyEnough = Reply6();
    // 40 header bytes plus 13 ICMPv6 bytes reach the end of the timestamp, which sits in ICMPv6
    // bytes 9 to 12.
    exactlyEnough.resize(40 + 13);
    Bytes oneShort = Reply6();
    // 12 ICMPv6 bytes leave off the timestamp's last byte.
    oneShort.resize(40 + 12);
    Bytes udpQuoted = RequestPacket();
    udpQuoted[6] = 17;
    Bytes bareHeader = Reply6();
    bareHeader.resize(40);
    Bytes errorCut = Error(1, 3);
    // 40 outer header bytes, 8 error header bytes, 40 quoted header bytes and 7 quoted ICMPv6
    // bytes. The quoted sequence takes bytes 6 and 7, so only its first byte arrives.
    errorCut.resize(40 + 8 + 40 + 7);
    // Errors of types 1 to 4 end the echo only when the quote is our request. A quote with another
    // destination, identifier or sequence gets the verdict a reply with that difference would get.
    // Type 137 is not taken as an error at all.
    return {
        {"our reply", Reply6(), kRaw6, ReplyVerdict::kAnswer},
        {"up to the timestamp is enough", exactlyEnough, kRaw6, ReplyVerdict::kAnswer},
        {"one byte short of the timestamp", oneShort, kRaw6, ReplyVerdict::kTooShort},
        {"a bare IPv6 header", bareHeader, kRaw6, ReplyVerdict::kTooShort},
        {"shorter than an IPv6 header", Bytes(39, 0x60), kRaw6, ReplyVerdict::kTooShort},
        {"empty", {}, kRaw6, ReplyVerdict::kTooShort},
        {"not IPv6", badVersion, kRaw6, ReplyVerdict::kNotIcmp},
        {"not ICMPv6", udp, kRaw6, ReplyVerdict::kNotIcmp},
        {"our own request", IPv6Datagram(kHost6, kSelf6, 64, Request6()), kRaw6,
         ReplyVerdict::kNotEchoReply},
        {"an IPv4 echo reply's type", Reply6([](Bytes& b) { b[0] = 0; }), kRaw6,
         ReplyVerdict::kNotEchoReply},
        {"echo reply with code 1", Reply6([](Bytes& b) { b[1] = 1; }), kRaw6,
         ReplyVerdict::kNotEchoReply},
        {"neighbour advertisement", Reply6([](Bytes& b) { b[0] = 136; }), kRaw6,
         ReplyVerdict::kNotEchoReply},
        {"from another host", Reply6({}, 77, kRouter6), kRaw6, ReplyVerdict::kOtherSource,
         kRouter6},
        {"another identifier", Reply6([](Bytes& b) { SetIcmpField(b, 4, kId6 + 1); }), kRaw6,
         ReplyVerdict::kOtherIdentifier},
        {"another identifier on a datagram socket",
         Reply6([](Bytes& b) { SetIcmpField(b, 4, 0x6B6B); }), kDatagram6, ReplyVerdict::kAnswer},
        {"another sequence", Reply6([](Bytes& b) { SetIcmpField(b, 6, kSeq6 + 1); }), kRaw6,
         ReplyVerdict::kOtherSequence},
        {"another sequence on a datagram socket",
         Reply6([](Bytes& b) { SetIcmpField(b, 6, kSeq6 - 1); }), kDatagram6,
         ReplyVerdict::kOtherSequence},
        {"unreachable from a router", Error(1, 3), kRaw6, ReplyVerdict::kError, kRouter6},
        {"packet too big", Error(2, 0), kRaw6, ReplyVerdict::kError, kRouter6},
        {"time exceeded", Error(3, 0), kRaw6, ReplyVerdict::kError, kRouter6},
        {"parameter problem", Error(4, 1), kRaw6, ReplyVerdict::kError, kRouter6},
        {"an error quoting another destination", Error(1, 3, RequestPacket(kRouter6)), kRaw6,
         ReplyVerdict::kOtherSource, kRouter6},
        {"an error quoting another identifier",
         Error(1, 3, RequestPacketWith([](Bytes& b) { SetIcmpField(b, 4, 7); })), kRaw6,
         ReplyVerdict::kOtherIdentifier, kRouter6},
        {"the same on a datagram socket",
         Error(1, 3, RequestPacketWith([](Bytes& b) { SetIcmpField(b, 4, 7); })), kDatagram6,
         ReplyVerdict::kError, kRouter6},
        {"an error quoting another sequence",
         Error(1, 3, RequestPacketWith([](Bytes& b) { SetIcmpField(b, 6, 7); })), kRaw6,
         ReplyVerdict::kOtherSequence, kRouter6},
        {"an error quoting a reply", Error(1, 3, IPv6Datagram(kSelf6, kHost6, 64, Reply6())), kRaw6,
         ReplyVerdict::kNotEchoReply, kRouter6},
        {"an error quoting UDP", Error(1, 4, udpQuoted), kRaw6, ReplyVerdict::kNotEchoReply,
         kRouter6},
        {"an error cut inside the quoted sequence", errorCut, kRaw6, ReplyVerdict::kTooShort,
         kRouter6},
        {"redirect, not an error", Error(137, 0), kRaw6, ReplyVerdict::kNotEchoReply, kRouter6},
    };
}

TEST(EchoReply6Test, Verdicts) {
    for (const Case6& c : Cases6()) {
        EchoReply reply;
        // The case name is streamed so a failure says which case it was.
        EXPECT_EQ(CheckEchoReply6(c.datagram, c.from, c.expected, reply), c.verdict) << c.name;
    }
}

// Hop limit 201 goes into the IPv6 header and must come back as reply.ttl, with the request's
// timestamp read from the echoed bytes.
TEST(EchoReply6Test, ReadsTheHopLimitAndTimestamp) {
    EchoReply reply;
    ASSERT_EQ(CheckEchoReply6(Reply6({}, 201), kHost6, kRaw6, reply), ReplyVerdict::kAnswer);
    EXPECT_EQ(reply.ttl, 201);
    EXPECT_EQ(reply.timestamp, kStamp6);
}

// The error's own type and code are handed out, here destination unreachable with code 6.
TEST(EchoReply6Test, ErrorGivesItsTypeAndCode) {
    EchoReply reply;
    ASSERT_EQ(CheckEchoReply6(Error(1, 6), kRouter6, kRaw6, reply), ReplyVerdict::kError);
    EXPECT_EQ(reply.errorType, 1);
    EXPECT_EQ(reply.errorCode, 6);
}

TEST(EchoReply6Test, EveryCutOfADatagramIsJudgedWithoutReadingPastIt) {
    // Each prefix lies in a buffer of exactly its length, so a read past it
    // is caught by the address sanitizer.
    const struct {
        Bytes whole;
        ReplyVerdict verdict;
        // The shortest prefix that reaches the whole datagram's verdict: 53 for the reply, ending
        // with its timestamp, and 96 for the error, ending with the quoted sequence.
        std::size_t needed;
    } cases[] = {
        {Reply6(), ReplyVerdict::kAnswer, 40 + 13},
        {Error(3, 0), ReplyVerdict::kError, 40 + 8 + 40 + 8},
    };
    for (const auto& c : cases) {
        for (std::size_t n = 0; n <= c.whole.size(); ++n) {
            // A fresh vector of the first n bytes; the cast gives the iterator offset a signed
            // type.
            const Bytes cut(c.whole.begin(), c.whole.begin() + static_cast<long>(n));
            EchoReply reply;
            const ReplyVerdict v = CheckEchoReply6(cut, kHost6, kRaw6, reply);
            // Comparing the two booleans fails in two cases: a prefix shorter than needed gets the
            // full verdict, or one at or past the needed length does not.
            EXPECT_EQ(v == c.verdict, n >= c.needed) << n;
        }
    }
}

// Each ICMPv6 error type and code maps to one errno value; the table fixes the mapping row by row.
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
        // BYTE is streamed as int so a failure prints the numbers rather than characters.
        EXPECT_EQ(ErrnoOfIcmp6Error(c.type, c.code), c.err)
            << static_cast<int>(c.type) << "/" << static_cast<int>(c.code);
    }
}

}  // namespace
