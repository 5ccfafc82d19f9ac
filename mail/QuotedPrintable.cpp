#include "mail/QuotedPrintable.h"

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// RFC 2045 keeps each encoded line to 76 characters, a soft break's "=" included.
constexpr std::size_t kBodyLineContent = 75;

bool IsCopiedAsIs(unsigned char byte) {
    return byte >= 0x21 && byte <= 0x7F && byte != '=';
}

bool IsCopiedInWord(unsigned char byte) {
    return IsCopiedAsIs(byte) && byte != '?' && byte != '_' && byte != 0x7F;
}

char* PutTriplet(char* out, unsigned char byte) {
    *out++ = '=';
    *out++ = kHexDigits[byte >> 4];
    *out++ = kHexDigits[byte & 0x0F];
    return out;
}

template <typename Copied>
std::string EncodeWith(std::string_view bytes, Copied isCopied) {
    std::string out(bytes.size() * 3, '\0');
    char* at = out.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isCopied(byte)) {
            *at++ = c;
        } else {
            at = PutTriplet(at, byte);
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

}  // namespace

std::string CQuotedPrintable::Encode(std::string_view bytes) {
    return EncodeWith(bytes, IsCopiedAsIs);
}

std::string CQuotedPrintable::EncodeWordText(std::string_view bytes) {
    return EncodeWith(bytes, IsCopiedInWord);
}

// In one pass into a buffer of the greatest size it can take: a report's
// every line comes through here.
std::string CQuotedPrintable::EncodeBodyLine(std::string_view bytes) {
    std::string out(bytes.size() * 3 + bytes.size() * 3 / kBodyLineContent * 3, '\0');
    char* at = out.data();
    std::size_t lineLength = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool copied = IsCopiedAsIs(byte);
        // A unit is one copied byte or a whole "=xx": a soft break never splits it.
        const std::size_t unit = copied ? 1 : 3;
        if (lineLength + unit > kBodyLineContent) {
            at = std::copy_n("=\r\n", 3, at);
            lineLength = 0;
        }
        if (copied) {
            *at++ = c;
        } else {
            at = PutTriplet(at, byte);
        }
        lineLength += unit;
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}
