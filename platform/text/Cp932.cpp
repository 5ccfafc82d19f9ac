/*
 * Converts between UTF-8 and CP932 through per-thread iconv converters, and measures CP932 lengths
 * so texts can be cut to byte limits. Utf8ToCp932 skips the converter for pure ASCII.
 * CutToCp932Bytes converts one non-ASCII character at a time to learn its width.
 */
#include "platform/text/Cp932.h"

#include "platform/text/Iconv.h"
#include "platform/text/Utf8.h"

namespace {

// Opened once per thread that converts, on first use.
CIconv& ToCp932() {
    // The final true makes an invalid UTF-8 sequence skip as one whole character, so it becomes a
    // single "?".
    thread_local CIconv converter("CP932", "UTF-8", "?", true);
    return converter;
}

CIconv& FromCp932() {
    thread_local CIconv converter("UTF-8", "CP932", "\xEF\xBF\xBD", false);
    return converter;
}

// The first bytes of CP932 two-byte characters; every other byte stands alone.
bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
    // CP932's first 128 codes are ASCII's: most lines (addresses, round
    // trips) need no converter.
    if (IsAscii(utf8)) return std::string(utf8);
    return ToCp932().Convert(utf8);
}

std::string Cp932ToUtf8(std::string_view cp932) {
    return FromCp932().Convert(cp932);
}

// For "a" followed by a two-byte character with maxBytes 2, the loop stops at i 1, because 1 + 2 >
// 2.
std::size_t Cp932PrefixLength(std::string_view cp932, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < cp932.size()) {
        const std::size_t width = IsCp932LeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        if (i + width > maxBytes) break;
        i += width;
    }
    return i < cp932.size() ? i : cp932.size();
}

std::string CutToCp932Bytes(std::string_view utf8, std::size_t maxBytes) {
    // Walk UTF-8 characters, summing each one's CP932 width.
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(utf8[pos]));
        // A truncated sequence at the end is taken as the bytes that remain.
        if (pos + len > utf8.size()) len = utf8.size() - pos;
        // A multi-byte character is converted on its own to learn its CP932 width; it is 1 when it
        // became "?".
        const std::size_t width = len == 1 ? 1 : Utf8ToCp932(utf8.substr(pos, len)).size();
        if (used + width > maxBytes) break;
        used += width;
        pos += len;
    }
    return std::string(utf8.substr(0, pos));
}
