/*
 * Builds echo requests byte by byte into EchoPacket's fixed offsets and computes the Internet
 * checksum. FillEchoRequest writes every field but the reserved byte, with the checksum field
 * zeroed. BuildEchoRequest then sums all 45 bytes and stores the result, while BuildEchoRequest6
 * leaves the field 0. The little-endian readers and writers are shared with the reply checks.
 */
#include "ping/EchoPacket.h"

#include <cstdint>

WORD Checksum(const BYTE* data, int len) {
    // 64 bits so that no length can overflow the sum before it is folded.
    std::uint64_t sum = 0;
    int i = 0;
    // Pairs bytes low then high: 0x01, 0x02 adds 0x0201. With an odd length, the last byte is
    // added alone on the next line.
    for (; i + 1 < len; i += 2) sum += data[i] + 256u * data[i + 1];
    if (i < len) sum += data[i];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<WORD>(~sum & 0xFFFF);
}

namespace {

// Every field but the checksum, which stays 0.
void FillEchoRequest(EchoPacket& packet, BYTE type, WORD identifier, WORD sequence,
                     DWORD tickCount) {
    auto& b = packet.bytes;
    const std::span<BYTE> all(b);
    WriteLeWord(all.subspan<EchoPacket::kIdentifier, 2>(), identifier);
    WriteLeWord(all.subspan<EchoPacket::kSequence, 2>(), sequence);
    b[EchoPacket::kType] = type;
    b[EchoPacket::kCode] = 0;
    // The checksum field must be zero while the checksum is computed over the whole packet.
    WriteLeWord(all.subspan<EchoPacket::kChecksum, 2>(), 0);
    for (std::size_t i = 0; i < EchoPacket::kDataSize; ++i) {
        // i runs 0 to 31, giving the bytes 0x20 to 0x3F at offsets 13 to 44.
        b[EchoPacket::kData + i] = static_cast<BYTE>(0x20 + i);
    }
    WriteLeDword(all.subspan<EchoPacket::kTimestamp, 4>(), tickCount);
}

}  // namespace

void BuildEchoRequest(EchoPacket& packet, WORD identifier, WORD sequence, DWORD tickCount) {
    FillEchoRequest(packet, EchoPacket::kEchoRequest, identifier, sequence, tickCount);
    auto& b = packet.bytes;
    // The sum covers all 45 bytes, including the zeroed checksum field and the odd last byte.
    WriteLeWord(std::span<BYTE>(b).subspan<EchoPacket::kChecksum, 2>(),
                Checksum(b.data(), static_cast<int>(b.size())));
}

void BuildEchoRequest6(EchoPacket& packet, WORD identifier, WORD sequence, DWORD tickCount) {
    FillEchoRequest(packet, EchoPacket::kEchoRequest6, identifier, sequence, tickCount);
}

WORD ReadLeWord(std::span<const BYTE, 2> bytes) {
    return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

DWORD ReadLeDword(std::span<const BYTE, 4> bytes) {
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
           (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

void WriteLeWord(std::span<BYTE, 2> bytes, WORD value) {
    bytes[0] = static_cast<BYTE>(value & 0xFF);
    bytes[1] = static_cast<BYTE>(value >> 8);
}

void WriteLeDword(std::span<BYTE, 4> bytes, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
}
