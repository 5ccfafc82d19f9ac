/*
 * Encodes bytes as padded base64 with one routine, into a plain string or straight into a secret
 * buffer that also holds a prefix and the closing CRLF.
 */
#include "mail/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::size_t EncodedLength(std::size_t size) {
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    return (size + 2) / 3 * 4;
}

// Writes the encoding of bytes at out, which has EncodedLength bytes of room.
void EncodeInto(std::string_view bytes, char* out) {
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Up to three bytes are packed into the top 24 bits of group; a missing byte stays zero,
        // and its output character becomes '='.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
        *out++ = kAlphabet[(group >> 18) & 0x3F];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *out++ = left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out(EncodedLength(bytes.size()), '\0');
    EncodeInto(bytes, out.data());
    return out;
}

SecretString Base64Line(std::string_view prefix, std::string_view bytes) {
    SecretString line = SecretString::OfSize(prefix.size() + EncodedLength(bytes.size()) + 2);
    // When OfSize gives an empty string, nothing is written into it and it is returned as it is.
    if (line.empty()) return line;
    char* at = line.data();
    prefix.copy(at, prefix.size());
    at += prefix.size();
    EncodeInto(bytes, at);
    at += EncodedLength(bytes.size());
    at[0] = '\r';
    at[1] = '\n';
    return line;
}
