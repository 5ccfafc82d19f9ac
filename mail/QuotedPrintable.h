// Quoted-printable encoding of bytes (RFC 2045 section 6.7) and its "Q" form
// for encoded words in header fields (RFC 2047 section 4.2).
#pragma once

#include <string>
#include <string_view>

class CQuotedPrintable {
public:
    // Copies the bytes 0x21..0x7F except "=" and writes every other byte as
    // "=" and two lower-case hex digits. No soft line breaks: CR and LF are
    // encoded too, so the result is one line.
    static std::string Encode(std::string_view bytes);

    // Encode for the text of an encoded word: "?" and "_" would end or alter
    // the word and DEL is no printable character, so they are encoded as well.
    static std::string EncodeWordText(std::string_view bytes);

    // Encode, broken by soft line breaks "=\r\n" into lines of at most 76
    // characters, never inside an "=xx" triplet. The last line has no break.
    static std::string EncodeBodyLine(std::string_view bytes);
};
