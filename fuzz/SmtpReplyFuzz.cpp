// Any byte stream from the server, read reply by reply as the dialogue reads
// it: each reply is the next bytes of the stream up to a NUL, at most 254 of
// them, and the code test agrees with the reply's first three characters.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/SocketPair.h"
#include "mail/SmtpSocket.h"

namespace {

// A stream of this size fits a socket pair's buffer whole.
constexpr std::size_t kMaxStream = std::size_t{64} * 1024;
constexpr std::size_t kMaxReply = 254;
constexpr std::string_view kCodes[] = {"220", "250", "354", "", "25", "2500"};

bool Oracle(std::string_view reply, std::string_view code) {
    return code.size() == 3 && reply.size() >= 3 && reply.substr(0, 3) == code;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CSocket::SetWaitLimitForTesting(2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxStream) return 0;
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    int ends[2];
    MakeSocketPair(ends);
    FUZZ_CHECK(WriteAll(ends[1], stream));
    close(ends[1]);

    CSmtpSocket socket;
    socket.AttachForTesting(ends[0]);
    std::size_t offset = 0;
    // Every receive takes at least one byte until the end: size + 1 rounds.
    for (std::size_t round = 0; round <= size; ++round) {
        std::string reply = "stale";
        const int received = socket.ReceiveReply(reply);
        FUZZ_CHECK(received >= 0 && static_cast<std::size_t>(received) <= kMaxReply);
        if (received == 0) break;
        const std::string_view chunk = stream.substr(offset, static_cast<std::size_t>(received));
        FUZZ_CHECK(reply == chunk.substr(0, chunk.find('\0')));
        offset += static_cast<std::size_t>(received);
        for (std::string_view code : kCodes)
            FUZZ_CHECK(ReplyHasCode(reply, code) == Oracle(reply, code));
    }
    FUZZ_CHECK(offset == size);
    return 0;  // the socket closes its end
}
