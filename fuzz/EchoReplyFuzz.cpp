// Any datagram, from any source, against a fixed request: the reader reads
// nothing past the bytes received (the datagram is an exact-size heap copy,
// so AddressSanitizer sees the first byte beyond), and it accepts only an
// IPv4 ICMP echo reply from the destination carrying the request's
// identifier and sequence.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/FuzzCheck.h"
#include "ping/EchoReply.h"

namespace {

// The first bytes choose the source and whether the identifier counts; the
// rest is the datagram.
constexpr std::size_t kControlBytes = 2;
constexpr std::uint32_t kDestination = 0x0100007F;  // 127.0.0.1, network order
constexpr WORD kIdentifier = 0x4B4C;
constexpr WORD kSequence = 0x0203;

WORD LeWord(const BYTE* at) {
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

// The oracle, written apart from the reader: what an answer must be.
bool IsAnswer(const BYTE* d, std::size_t size, std::uint32_t from, const ExpectedReply& expected) {
    if (size < 20 || (d[0] >> 4) != 4 || d[9] != 1) return false;
    const std::size_t header = static_cast<std::size_t>(d[0] & 0x0F) * 4;
    if (header < 20 || size < header + 13) return false;
    const BYTE* icmp = d + header;
    return icmp[0] == 0 && icmp[1] == 0 && from == expected.source &&
           (!expected.bMatchIdentifier || LeWord(icmp + 4) == expected.identifier) &&
           LeWord(icmp + 6) == expected.sequence;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kControlBytes) return 0;
    const std::uint32_t from = (data[0] & 1) != 0 ? kDestination : 0x0200007F;
    ExpectedReply expected;
    expected.source = kDestination;
    expected.identifier = kIdentifier;
    expected.sequence = kSequence;
    expected.bMatchIdentifier = (data[1] & 1) != 0;

    const std::size_t length = size - kControlBytes;
    const std::unique_ptr<BYTE[]> datagram(new BYTE[length == 0 ? 1 : length]);
    if (length != 0) std::memcpy(datagram.get(), data + kControlBytes, length);
    EchoReply reply;
    reply.ttl = 0xEE;
    reply.timestamp = 0xEEEEEEEE;
    const ReplyVerdict verdict =
        CheckEchoReply(std::span<const BYTE>(datagram.get(), length), from, expected, reply);

    const bool answer = IsAnswer(datagram.get(), length, from, expected);
    FUZZ_CHECK((verdict == ReplyVerdict::kAnswer) == answer);
    if (answer) {
        FUZZ_CHECK(reply.ttl == datagram[8]);
    } else {
        FUZZ_CHECK(reply.ttl == 0xEE && reply.timestamp == 0xEEEEEEEE);
    }
    return 0;
}
