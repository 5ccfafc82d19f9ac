#include "mail/QuotedPrintable.h"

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

template <typename Copied>
std::string EncodeWith(std::string_view bytes, Copied isCopied) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isCopied(byte)) {
            out += c;
            continue;
        }
        out += '=';
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    return out;
}

}  // namespace

std::string CQuotedPrintable::Encode(std::string_view bytes) {
    return EncodeWith(bytes, IsCopiedAsIs);
}

std::string CQuotedPrintable::EncodeWordText(std::string_view bytes) {
    return EncodeWith(bytes, IsCopiedInWord);
}

std::string CQuotedPrintable::EncodeBodyLine(std::string_view bytes) {
    const std::string encoded = Encode(bytes);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / kBodyLineContent * 3);
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < encoded.size();) {
        // A unit is one copied byte or a whole "=xx"; Encode never ends early.
        const std::size_t unit = encoded[i] == '=' ? 3 : 1;
        if (lineLength + unit > kBodyLineContent) {
            out += "=\r\n";
            lineLength = 0;
        }
        out.append(encoded, i, unit);
        lineLength += unit;
        i += unit;
    }
    return out;
}
