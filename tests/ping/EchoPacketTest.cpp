// The echo request's bytes and the checksum.
#include <gtest/gtest.h>

#include <vector>

#include "ping/EchoPacket.h"

namespace {

// RFC 1071 computed the textbook way: big-endian words, result in network order.
std::vector<BYTE> NetworkChecksum(const std::vector<BYTE>& data) {
    // A 64-bit sum cannot overflow for any input the tests give it; the loop below folds its
    // carries back into 16 bits.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        // A trailing odd byte becomes the high byte of a word whose low byte is zero.
        sum += (data[i] << 8) + (i + 1 < data.size() ? data[i + 1] : 0);
    }
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    const auto c = static_cast<WORD>(~sum);
    return {static_cast<BYTE>(c >> 8), static_cast<BYTE>(c & 0xFF)};
}

TEST(EchoPacketTest, FirstRequestAtTickZeroIsTheWorkedExample) {
    EchoPacket packet;
    BuildEchoRequest(packet, 1, 1, 0);
    const std::array<BYTE, 45> expected = {
        0x08, 0x00, 0xF3, 0x0C, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x21,
        0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30,
        0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    EXPECT_EQ(packet.bytes, expected);
}

TEST(EchoPacketTest, FieldsStandLeastSignificantByteFirst) {
    EchoPacket packet;
    BuildEchoRequest(packet, 0xA1B2, 0xC3D4, 0x12345678);
    const auto& b = packet.bytes;
    EXPECT_EQ(b[4], 0xB2);
    EXPECT_EQ(b[5], 0xA1);
    EXPECT_EQ(b[6], 0xD4);
    EXPECT_EQ(b[7], 0xC3);
    EXPECT_EQ(b[8], 0x00) << "reserved";
    EXPECT_EQ(b[9], 0x78);
    EXPECT_EQ(b[10], 0x56);
    EXPECT_EQ(b[11], 0x34);
    EXPECT_EQ(b[12], 0x12);
}

TEST(EchoPacketTest, ChecksumOverACompleteRequestIsZeroAndRightOnTheWire) {
    const struct {
        WORD identifier, sequence;
        DWORD tick;
    } cases[] = {{1, 1, 0}, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFFFFFF}, {77, 77, 123456789}};
    for (const auto& c : cases) {
        EchoPacket packet;
        BuildEchoRequest(packet, c.identifier, c.sequence, c.tick);
        // The sum over a request that already holds its checksum is 0xFFFF, so its complement is
        // 0.
        EXPECT_EQ(Checksum(packet.bytes.data(), 45), 0) << c.identifier << " " << c.tick;
        std::vector<BYTE> zeroed(packet.bytes.begin(), packet.bytes.end());
        zeroed[2] = zeroed[3] = 0;
        // The ones' complement sum does not depend on byte order, so the checksum stored low byte
        // first reads as the right network-order bytes at offsets 2 and 3.
        EXPECT_EQ(NetworkChecksum(zeroed), (std::vector<BYTE>{packet.bytes[2], packet.bytes[3]}));
    }
}

TEST(EchoPacketTest, ChecksumCases) {
    const struct {
        const char* name;
        std::vector<BYTE> data;
        WORD expected;
    } cases[] = {
        {"empty", {}, 0xFFFF},
        {"one byte takes the low place", {0x3F}, 0xFFC0},
        {"odd length pads with zero", {0x01, 0x02, 0x03}, static_cast<WORD>(~0x0204)},
        {"carries fold back in", {0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},
        {"ones complement of a word", {0x34, 0x12}, static_cast<WORD>(~0x1234)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Checksum(c.data.data(), static_cast<int>(c.data.size())), c.expected) << c.name;
    }
    const BYTE any = 7;
    // The result is the same as for empty input.
    EXPECT_EQ(Checksum(&any, -1), 0xFFFF) << "a negative length sums nothing";
}

TEST(EchoPacketTest, LongInputDoesNotOverflowTheSum) {
    // 2^17 words of 0xFFFF would overflow a 32-bit sum; the result stays 0.
    const std::vector<BYTE> ones(1 << 18, 0xFF);
    // Every fold leaves 0xFFFF, whose complement is 0.
    EXPECT_EQ(Checksum(ones.data(), static_cast<int>(ones.size())), 0x0000);
}

}  // namespace
