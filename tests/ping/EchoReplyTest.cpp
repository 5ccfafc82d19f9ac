// Judging received datagrams: only our echo reply answers, nothing is read
// past the bytes received.
#include <gtest/gtest.h>

#include <functional>

#include "ping/EchoReply.h"
#include "tests/support/IcmpDatagrams.h"

namespace {

// kHost is the echo's target and the replies' source; kSelf is where replies go.
const std::uint32_t kHost = Ipv4("192.0.2.1");
const std::uint32_t kSelf = Ipv4("127.0.0.1");
constexpr WORD kId = 0x0102;
constexpr WORD kSeq = 0x0304;
constexpr DWORD kStamp = 0xA1B2C3D4;

Bytes Request() {
    // A hand-built request: type 8, code 0, and a zero checksum until SetIcmpChecksum fills it.
    // Then come kId, kSeq, a zero byte and kStamp, each low byte first.
    Bytes icmp = {8, 0, 0, 0, 0x02, 0x01, 0x04, 0x03, 0, 0xD4, 0xC3, 0xB2, 0xA1};
    // The 32 payload bytes 0x20 to 0x3F make the message 45 bytes long.
    for (BYTE b = 0x20; b <= 0x3F; ++b) icmp.push_back(b);
    SetIcmpChecksum(icmp);
    return icmp;
}

// The change edits the ICMP bytes before the IPv4 header goes on; options are placed in that
// header.
Bytes Reply(const std::function<void(Bytes&)>& change = {}, BYTE ttl = 77, Bytes options = {}) {
    Bytes icmp = EchoReplyTo(Request());
    if (change) change(icmp);
    return IPv4Datagram(kHost, kSelf, ttl, icmp, options);
}

// Only the last flag differs; with it false the identifier is not compared, as the datagram-socket
// cases show.
const ExpectedReply kRaw{kHost, kId, kSeq, true};
const ExpectedReply kDatagram{kHost, kId, kSeq, false};

struct Case {
    const char* name;
    Bytes datagram;
    ExpectedReply expected;
    ReplyVerdict verdict;
    std::uint32_t from = kHost;
};

std::vector<Case> Cases() {
    Bytes badVersion = Reply();
    // 0x65 claims version 6 with a 20-byte header.
    badVersion[0] = 0x65;
    Bytes shortHeaderLength = Reply();
    // 0x44 claims a 16-byte header, under the 20-byte minimum, and is judged not ICMP rather than
    // too short.
    shortHeaderLength[0] = 0x44;
    Bytes longHeaderLength = Reply();
    longHeaderLength[0] = 0x4F;  // 60 bytes of header claimed, 65 received
    Bytes tcp = Reply();
    // Byte 9 is the protocol; 6 is TCP.
    tcp[9] = 6;
    Bytes exactlyEnough = Reply();
    // 20 header bytes plus 13 ICMP bytes reach the timestamp's last byte; 12 stop one short.
    exactlyEnough.resize(20 + 13);
    Bytes oneShort = Reply();
    oneShort.resize(20 + 12);
    // An ICMP error quoting our request is no answer here: unlike the IPv6 check, this one gives
    // it kNotEchoReply.
    return {
        {"our reply", Reply(), kRaw, ReplyVerdict::kAnswer},
        {"our reply with IPv4 options", Reply({}, 77, {1, 1, 1, 1, 1, 1, 1, 1}), kRaw,
         ReplyVerdict::kAnswer},
        {"up to the timestamp is enough", exactlyEnough, kRaw, ReplyVerdict::kAnswer},
        {"one byte short of the timestamp", oneShort, kRaw, ReplyVerdict::kTooShort},
        {"shorter than an IPv4 header", Bytes(19, 0x45), kRaw, ReplyVerdict::kTooShort},
        {"empty", {}, kRaw, ReplyVerdict::kTooShort},
        {"header length past the end", longHeaderLength, kRaw, ReplyVerdict::kTooShort},
        {"header length under 20", shortHeaderLength, kRaw, ReplyVerdict::kNotIcmp},
        {"not IPv4", badVersion, kRaw, ReplyVerdict::kNotIcmp},
        {"not ICMP", tcp, kRaw, ReplyVerdict::kNotIcmp},
        {"our own request", IPv4Datagram(kHost, kSelf, 64, Request()), kRaw,
         ReplyVerdict::kNotEchoReply},
        {"destination unreachable",
         IPv4Datagram(kHost, kSelf, 64,
                      PortUnreachableAbout(IPv4Datagram(kSelf, kHost, 64, Request()))),
         kRaw, ReplyVerdict::kNotEchoReply},
        {"echo reply with code 1", Reply([](Bytes& b) { b[1] = 1; }), kRaw,
         ReplyVerdict::kNotEchoReply},
        {"from another host", Reply(), kRaw, ReplyVerdict::kOtherSource, Ipv4("192.0.2.9")},
        {"another identifier", Reply([](Bytes& b) { SetIcmpField(b, 4, kId + 1); }), kRaw,
         ReplyVerdict::kOtherIdentifier},
        {"another identifier on a datagram socket",
         Reply([](Bytes& b) { SetIcmpField(b, 4, 0x6B6B); }), kDatagram, ReplyVerdict::kAnswer},
        {"another sequence", Reply([](Bytes& b) { SetIcmpField(b, 6, kSeq + 1); }), kRaw,
         ReplyVerdict::kOtherSequence},
        {"another sequence on a datagram socket",
         Reply([](Bytes& b) { SetIcmpField(b, 6, kSeq - 1); }), kDatagram,
         ReplyVerdict::kOtherSequence},
    };
}

TEST(EchoReplyTest, Verdicts) {
    for (const Case& c : Cases()) {
        EchoReply reply;
        EXPECT_EQ(CheckEchoReply(c.datagram, c.from, c.expected, reply), c.verdict) << c.name;
    }
}

TEST(EchoReplyTest, ReadsTtlAndTimestampBehindTheHeadersOwnLength) {
    // Options of 0, 4 and 40 bytes; 40 fills the largest header a four-bit length can give, 60
    // bytes. The timestamp must therefore be found behind the header's own length.
    for (const Bytes& options : {Bytes{}, Bytes{1, 1, 1, 1}, Bytes(40, 1)}) {
        EchoReply reply;
        ASSERT_EQ(CheckEchoReply(Reply({}, 201, options), kHost, kRaw, reply),
                  ReplyVerdict::kAnswer);
        EXPECT_EQ(reply.ttl, 201) << options.size();
        EXPECT_EQ(reply.timestamp, kStamp) << options.size();
    }
}

TEST(EchoReplyTest, EveryCutOfADatagramIsJudgedWithoutReadingPastIt) {
    // Each prefix lies in a buffer of exactly its length, so a read past it
    // is caught by the address sanitizer.
    for (const Bytes& whole : {Reply(), Reply({}, 64, {1, 1, 1, 1})}) {
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
            EchoReply reply;
            const ReplyVerdict v = CheckEchoReply(cut, kHost, kRaw, reply);
            // The header length nibble times four plus 13. 0x45 gives 20 + 13 = 33, and a length
            // of 6 with four option bytes gives 24 + 13 = 37.
            const std::size_t needed = (whole[0] & 0x0F) * 4u + 13;
            EXPECT_EQ(v == ReplyVerdict::kAnswer, n >= needed) << n;
        }
    }
}

}  // namespace
