/*
 * Wraps one iconv descriptor so that conversion never stops at bad input. Convert resets the shift
 * state and converts through a fixed stack buffer. On an invalid or incomplete sequence, it
 * appends the replacement, skips input by SkipLength and resets again.
 */
#include "platform/text/Iconv.h"

#include <cerrno>

#include "platform/text/Utf8.h"

namespace {
// iconv_open's failure value, which the interface defines as a cast of -1.
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
constexpr std::size_t kChunk = 4096;
}  // namespace

CIconv::CIconv(const char* to, const char* from, std::string_view replacement, bool fromUtf8)
    : m_cd(iconv_open(to, from)), m_replacement(replacement), m_fromUtf8(fromUtf8) {}

CIconv::~CIconv() {
    if (m_cd != kNoConversion) iconv_close(m_cd);
}

// For UTF-8 input, skips the sequence its lead byte announces but stops before the first byte that
// is not a continuation, so the next character is not swallowed. For example, with E3 41 the skip
// is 1 and 'A' is then converted.
std::size_t CIconv::SkipLength(const char* src, std::size_t left) const {
    if (!m_fromUtf8) return 1;
    std::size_t skip = Utf8SequenceLength(static_cast<unsigned char>(*src));
    if (skip > left) skip = left;
    for (std::size_t i = 1; i < skip; ++i) {
        if (!IsUtf8Continuation(src[i])) return i;
    }
    return skip;
}

std::string CIconv::Convert(std::string_view in) {
    // When iconv_open failed, the input is returned unchanged.
    if (m_cd == kNoConversion) return std::string(in);
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    std::string out;
    out.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char chunk[kChunk];
    while (srcLeft > 0) {
        char* dst = chunk;
        size_t dstLeft = sizeof chunk;
        const size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(chunk, sizeof chunk - dstLeft);
        // E2BIG only means the chunk filled up. Its bytes are already appended, so the loop goes
        // on with the rest.
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one input unit and go on.
        out.append(m_replacement);
        const std::size_t skip = SkipLength(src, srcLeft);
        src += skip;
        srcLeft -= skip;
        // Resetting after a skip drops any partial state that the failed sequence left.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}
