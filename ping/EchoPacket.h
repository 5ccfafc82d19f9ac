// The ICMP echo request (RFC 792) as this program sends it, its ICMPv6 twin
// (RFC 4443 4.1), and the Internet checksum (RFC 1071).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "platform/base/WinTypes.h"

// 45 bytes, packed, every multi-byte field least significant byte first.
// The reserved byte at offset 8 puts the tick count at the unaligned offset 9.
struct EchoPacket {
    static constexpr std::size_t kSize = 45;
    static constexpr std::size_t kType = 0;
    static constexpr std::size_t kCode = 1;
    static constexpr std::size_t kChecksum = 2;
    static constexpr std::size_t kIdentifier = 4;
    static constexpr std::size_t kSequence = 6;
    static constexpr std::size_t kReserved = 8;
    static constexpr std::size_t kTimestamp = 9;
    static constexpr std::size_t kData = 13;
    static constexpr std::size_t kDataSize = 32;  // the blank 0x20 up to '?' 0x3F

    static constexpr BYTE kEchoRequest = 8;
    static constexpr BYTE kEchoReply = 0;
    static constexpr BYTE kEchoRequest6 = 128;
    static constexpr BYTE kEchoReply6 = 129;

    std::array<BYTE, kSize> bytes{};
};

// The one's complement of the one's-complement sum of little-endian 16-bit
// words, an odd last byte taking the low place; stored least significant
// byte first it is the RFC 1071 checksum on the wire. A length of 0 or less
// gives 0xFFFF.
WORD Checksum(const BYTE* data, int len);

// Fills the request for one send in the order the fields are defined:
// identifier, sequence, type and code, data, timestamp, then the checksum
// over all 45 bytes. The reserved byte is never written.
void BuildEchoRequest(EchoPacket& packet, WORD identifier, WORD sequence, DWORD tickCount);

// The ICMPv6 echo request: the same fields in the same order, type 128, and a
// checksum field of 0 that the kernel fills, since it covers the IPv6
// pseudo-header (RFC 4443 2.3) that only the kernel knows.
void BuildEchoRequest6(EchoPacket& packet, WORD identifier, WORD sequence, DWORD tickCount);

// Little-endian field access over byte spans, length checked by the caller.
WORD ReadLeWord(std::span<const BYTE, 2> bytes);
DWORD ReadLeDword(std::span<const BYTE, 4> bytes);
void WriteLeWord(std::span<BYTE, 2> bytes, WORD value);
void WriteLeDword(std::span<BYTE, 4> bytes, DWORD value);
