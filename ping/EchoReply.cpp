/*
 * Decides whether one received datagram answers the request just sent. Each check reads only bytes
 * that an earlier length check has proved present. The checks go in order: length, IP version and
 * protocol, ICMP type, sender, identifier (when asked for), then sequence; the first mismatch
 * gives the verdict. ICMPv6 errors are matched by the request they quote. Only an answer or an
 * error fills EchoReply, and ErrnoOfIcmp6Error turns an error's type and code into an errno.
 */
#include "ping/EchoReply.h"

#include <algorithm>
#include <cerrno>

#include "ping/EchoPacket.h"

namespace {

constexpr std::size_t kMinIPv4Header = 20;
constexpr std::size_t kTtlOffset = 8;
constexpr std::size_t kProtocolOffset = 9;
constexpr BYTE kProtocolIcmp = 1;
// The echo header and the timestamp behind it: offset 9, four bytes.
constexpr std::size_t kEchoBytesRead = EchoPacket::kTimestamp + 4;

std::size_t HeaderLength(std::span<const BYTE> datagram) {
    // The low nibble counts 32-bit words: 0x45 gives 5 × 4 = 20 bytes, and the largest value gives
    // 60.
    return static_cast<std::size_t>(datagram[0] & 0x0F) * 4;
}

bool IsIPv4Icmp(std::span<const BYTE> datagram) {
    // Callers must have checked for at least 20 bytes, since byte 9 is read here.
    return (datagram[0] >> 4) == 4 && HeaderLength(datagram) >= kMinIPv4Header &&
           datagram[kProtocolOffset] == kProtocolIcmp;
}

bool IsEchoReply(std::span<const BYTE> icmp) {
    return icmp[EchoPacket::kType] == EchoPacket::kEchoReply && icmp[EchoPacket::kCode] == 0;
}

WORD FieldAt(std::span<const BYTE> icmp, std::size_t offset) {
    // Reads the field least significant byte first, the same way ExpectedFor reads it from the
    // request, so an echoed field compares equal whatever the host's byte order.
    return ReadLeWord(icmp.subspan(offset).first<2>());
}

constexpr std::size_t kIPv6Header = 40;
constexpr std::size_t kNextHeaderOffset = 6;
constexpr std::size_t kHopLimitOffset = 7;
constexpr std::size_t kDestinationOffset = 24;
constexpr BYTE kNextHeaderIcmpv6 = 58;
// An error's own header, then the quoted packet (RFC 4443 3).
constexpr std::size_t kErrorHeader = 8;
// Of the quoted request: its echo header up to the sequence.
constexpr std::size_t kQuotedEchoBytes = EchoPacket::kSequence + 2;

constexpr BYTE kDestinationUnreachable = 1;
constexpr BYTE kParameterProblem = 4;

// An IPv6 header of the minimum length carrying ICMPv6: the socket layer's
// own, or the quoted request's, which has no extension headers.
bool IsIPv6Icmpv6(std::span<const BYTE> packet) {
    return (packet[0] >> 4) == 6 && packet[kNextHeaderOffset] == kNextHeaderIcmpv6;
}

bool IsIcmpv6Error(BYTE type) {
    return type >= kDestinationUnreachable && type <= kParameterProblem;
}

bool SameAddress(std::span<const BYTE> at, const IPv6Address& address) {
    // Compares 16 bytes; the caller passes a 16-byte subspan.
    return std::equal(address.bytes.begin(), address.bytes.end(), at.begin());
}

// The identifier and sequence a reply echoes, or an error quotes.
ReplyVerdict MatchEcho(std::span<const BYTE> echo, const ExpectedReply6& expected) {
    if (expected.bMatchIdentifier &&
        FieldAt(echo, EchoPacket::kIdentifier) != expected.identifier) {
        return ReplyVerdict::kOtherIdentifier;
    }
    if (FieldAt(echo, EchoPacket::kSequence) != expected.sequence) {
        return ReplyVerdict::kOtherSequence;
    }
    return ReplyVerdict::kAnswer;
}

// An error message answers when it quotes this request: its IPv6 header
// addressed to the destination, then an echo request with our fields.
ReplyVerdict CheckError(std::span<const BYTE> icmp, const ExpectedReply6& expected,
                        EchoReply& reply) {
    // Needs 8 + 40 + 8 = 56 bytes: the error header, the quoted IPv6 header, and the quoted echo
    // header up to its sequence.
    if (icmp.size() < kErrorHeader + kIPv6Header + kQuotedEchoBytes) return ReplyVerdict::kTooShort;
    const auto quoted = icmp.subspan(kErrorHeader);
    if (!IsIPv6Icmpv6(quoted)) return ReplyVerdict::kNotEchoReply;
    if (!SameAddress(quoted.subspan(kDestinationOffset, 16), expected.destination)) {
        return ReplyVerdict::kOtherSource;
    }
    const auto echo = quoted.subspan(kIPv6Header);
    if (echo[EchoPacket::kType] != EchoPacket::kEchoRequest6 || echo[EchoPacket::kCode] != 0) {
        return ReplyVerdict::kNotEchoReply;
    }
    const ReplyVerdict match = MatchEcho(echo, expected);
    if (match != ReplyVerdict::kAnswer) return match;
    // The type and code come from the error's own header, not from the quoted request.
    reply.errorType = icmp[EchoPacket::kType];
    reply.errorCode = icmp[EchoPacket::kCode];
    return ReplyVerdict::kError;
}

}  // namespace

ReplyVerdict CheckEchoReply(std::span<const BYTE> datagram, std::uint32_t from,
                            const ExpectedReply& expected, EchoReply& reply) {
    if (datagram.size() < kMinIPv4Header) return ReplyVerdict::kTooShort;
    if (!IsIPv4Icmp(datagram)) return ReplyVerdict::kNotIcmp;
    const std::size_t headerLength = HeaderLength(datagram);
    // With a 24-byte header (options present), at least 24 + 13 = 37 bytes are needed before the
    // timestamp can be read.
    if (datagram.size() < headerLength + kEchoBytesRead) return ReplyVerdict::kTooShort;
    const auto icmp = datagram.subspan(headerLength);
    if (!IsEchoReply(icmp)) return ReplyVerdict::kNotEchoReply;
    // The type check comes first, so a datagram of another ICMP type is kNotEchoReply whoever sent
    // it.
    if (from != expected.source) return ReplyVerdict::kOtherSource;
    if (expected.bMatchIdentifier &&
        FieldAt(icmp, EchoPacket::kIdentifier) != expected.identifier) {
        return ReplyVerdict::kOtherIdentifier;
    }
    if (FieldAt(icmp, EchoPacket::kSequence) != expected.sequence) {
        return ReplyVerdict::kOtherSequence;
    }
    // Byte 8 of the IPv4 header is the time-to-live.
    reply.ttl = datagram[kTtlOffset];
    reply.timestamp = ReadLeDword(icmp.subspan(EchoPacket::kTimestamp).first<4>());
    return ReplyVerdict::kAnswer;
}

ReplyVerdict CheckEchoReply6(std::span<const BYTE> datagram, const IPv6Address& from,
                             const ExpectedReply6& expected, EchoReply& reply) {
    if (datagram.size() <= kIPv6Header) return ReplyVerdict::kTooShort;
    if (!IsIPv6Icmpv6(datagram)) return ReplyVerdict::kNotIcmp;
    const auto icmp = datagram.subspan(kIPv6Header);
    // An error is routed off before the 13-byte check, since CheckError does its own 56-byte
    // check, and its sender is never compared with the destination.
    if (IsIcmpv6Error(icmp[EchoPacket::kType])) return CheckError(icmp, expected, reply);
    if (icmp.size() < kEchoBytesRead) return ReplyVerdict::kTooShort;
    if (icmp[EchoPacket::kType] != EchoPacket::kEchoReply6 || icmp[EchoPacket::kCode] != 0) {
        return ReplyVerdict::kNotEchoReply;
    }
    // Whole 16-byte addresses are compared, for echo replies only.
    if (from.bytes != expected.destination.bytes) return ReplyVerdict::kOtherSource;
    const ReplyVerdict match = MatchEcho(icmp, expected);
    if (match != ReplyVerdict::kAnswer) return match;
    // Byte 7 of the IPv6 header is the hop limit.
    reply.ttl = datagram[kHopLimitOffset];
    reply.timestamp = ReadLeDword(icmp.subspan(EchoPacket::kTimestamp).first<4>());
    return ReplyVerdict::kAnswer;
}

int ErrnoOfIcmp6Error(BYTE type, BYTE code) {
    // Only types 1 and 4 have named constants above, so the other two error types are named
    // locally.
    enum : BYTE { kPacketTooBig = 2, kTimeExceeded = 3 };
    switch (type) {
        case kDestinationUnreachable:
            switch (code) {
                case 0:  // no route to destination
                    return ENETUNREACH;
                case 1:  // communication administratively prohibited
                case 5:  // source address failed ingress/egress policy
                case 6:  // reject route to destination
                    return EACCES;
                case 4:  // port unreachable
                    return ECONNREFUSED;
                default:  // beyond the scope of the source, address unreachable
                    return EHOSTUNREACH;
            }
        case kPacketTooBig:
            return EMSGSIZE;
        case kParameterProblem:
            return EPROTO;
        case kTimeExceeded:
        // A type outside 1 to 4 also falls here and gives EHOSTUNREACH.
        default:
            return EHOSTUNREACH;
    }
}
