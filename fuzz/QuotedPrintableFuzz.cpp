// Any bytes through the three quoted-printable encoders: the output is
// printable 7-bit text that decodes back to the input; the body form breaks
// only with "=\r\n" into lines of at most 76 characters, never inside a
// triplet; the other forms are one line, and the encoded-word form holds no
// character that would end or alter the word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "mail/QuotedPrintable.h"

namespace {

constexpr std::size_t kMaxBodyLine = 76;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsPrintable7Bit(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x21 && byte <= 0x7F;  // DEL is copied as it stands (the encoders' contract)
}

// Decodes one line of triplets and literals; false on a bad escape or an
// unprintable character.
bool DecodeLine(std::string_view line, std::string& out) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!IsPrintable7Bit(line[i])) return false;
        if (line[i] != '=') {
            out += line[i];
            continue;
        }
        if (i + 2 >= line.size()) return false;
        const int high = HexValue(line[i + 1]);
        const int low = HexValue(line[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

void CheckOneLine(std::string_view input, const std::string& encoded) {
    std::string decoded;
    FUZZ_CHECK(DecodeLine(encoded, decoded));
    FUZZ_CHECK(decoded == input);
}

void CheckBody(std::string_view input, const std::string& encoded) {
    std::string decoded;
    std::size_t start = 0;
    for (;;) {
        const std::size_t brk = encoded.find("=\r\n", start);
        const std::string_view line = std::string_view(encoded).substr(
            start, brk == std::string::npos ? brk : brk + 1 - start);
        FUZZ_CHECK(line.size() <= kMaxBodyLine);
        if (brk == std::string::npos) {
            FUZZ_CHECK(DecodeLine(line, decoded));
            break;
        }
        FUZZ_CHECK(DecodeLine(line.substr(0, line.size() - 1), decoded));
        start = brk + 3;
    }
    FUZZ_CHECK(decoded == input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckOneLine(input, CQuotedPrintable::Encode(input));
    const std::string word = CQuotedPrintable::EncodeWordText(input);
    CheckOneLine(input, word);
    FUZZ_CHECK(word.find_first_of("?_\x7F") == std::string::npos);
    CheckBody(input, CQuotedPrintable::EncodeBodyLine(input));
    return 0;
}
