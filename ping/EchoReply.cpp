#include "ping/EchoReply.h"

#include "ping/EchoPacket.h"

namespace {

constexpr std::size_t kMinIPv4Header = 20;
constexpr std::size_t kTtlOffset = 8;
constexpr std::size_t kProtocolOffset = 9;
constexpr BYTE kProtocolIcmp = 1;
// The echo header and the timestamp behind it: offset 9, four bytes.
constexpr std::size_t kEchoBytesRead = EchoPacket::kTimestamp + 4;

std::size_t HeaderLength(std::span<const BYTE> datagram) {
    return static_cast<std::size_t>(datagram[0] & 0x0F) * 4;
}

bool IsIPv4Icmp(std::span<const BYTE> datagram) {
    return (datagram[0] >> 4) == 4 && HeaderLength(datagram) >= kMinIPv4Header &&
           datagram[kProtocolOffset] == kProtocolIcmp;
}

bool IsEchoReply(std::span<const BYTE> icmp) {
    return icmp[EchoPacket::kType] == EchoPacket::kEchoReply && icmp[EchoPacket::kCode] == 0;
}

WORD FieldAt(std::span<const BYTE> icmp, std::size_t offset) {
    return ReadLeWord(icmp.subspan(offset).first<2>());
}

}  // namespace

ReplyVerdict CheckEchoReply(std::span<const BYTE> datagram, std::uint32_t from,
                            const ExpectedReply& expected, EchoReply& reply) {
    if (datagram.size() < kMinIPv4Header) return ReplyVerdict::kTooShort;
    if (!IsIPv4Icmp(datagram)) return ReplyVerdict::kNotIcmp;
    const std::size_t headerLength = HeaderLength(datagram);
    if (datagram.size() < headerLength + kEchoBytesRead) return ReplyVerdict::kTooShort;
    const auto icmp = datagram.subspan(headerLength);
    if (!IsEchoReply(icmp)) return ReplyVerdict::kNotEchoReply;
    if (from != expected.source) return ReplyVerdict::kOtherSource;
    if (expected.bMatchIdentifier &&
        FieldAt(icmp, EchoPacket::kIdentifier) != expected.identifier) {
        return ReplyVerdict::kOtherIdentifier;
    }
    if (FieldAt(icmp, EchoPacket::kSequence) != expected.sequence) {
        return ReplyVerdict::kOtherSequence;
    }
    reply.ttl = datagram[kTtlOffset];
    reply.timestamp = ReadLeDword(icmp.subspan(EchoPacket::kTimestamp).first<4>());
    return ReplyVerdict::kAnswer;
}
