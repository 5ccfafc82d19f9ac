#include "platform/text/Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Converts with glibc iconv; an unconvertible or invalid input sequence is
// replaced and skipped (one byte, or one UTF-8 character), never fatal.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, bool fromUtf8) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    std::vector<char> chunk(4096);
    while (srcLeft > 0) {
        char* dst = chunk.data();
        size_t dstLeft = chunk.size();
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(chunk.data(), chunk.size() - dstLeft);
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one input unit and go on.
        out.append(replacement);
        size_t skip = 1;
        if (fromUtf8) {
            const auto lead = static_cast<unsigned char>(*src);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (skip > srcLeft) skip = srcLeft;
            for (size_t i = 1; i < skip; ++i) {
                if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) {
                    skip = i;
                    break;
                }
            }
        }
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
    return Convert("CP932", "UTF-8", utf8, "?", true);
}

std::string Cp932ToUtf8(std::string_view cp932) {
    return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD", false);
}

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
        const auto lead = static_cast<unsigned char>(utf8[pos]);
        std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (pos + len > utf8.size()) len = utf8.size() - pos;
        const std::size_t width = len == 1 ? 1 : Utf8ToCp932(utf8.substr(pos, len)).size();
        if (used + width > maxBytes) break;
        used += width;
        pos += len;
    }
    return std::string(utf8.substr(0, pos));
}
