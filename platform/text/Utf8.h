// Byte-level helpers of UTF-8 text, the program's inner encoding.
#pragma once

#include <cstddef>
#include <string_view>

// The length a sequence claims by its lead byte: 4, 3, 2, or 1 for ASCII and
// for a stray continuation byte.
// Inline: the results list walks every character of every line on each paint.
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// A byte of the form 10xxxxxx, which only continues a sequence.
constexpr bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Every byte below 0x80: the text reads the same in UTF-8 and CP932.
bool IsAscii(std::string_view text);

// The text up to its first CR, LF or NUL: a value meant as one line never
// carries a second line (a key, a command, a header) into its output.
std::string_view FirstLineOf(std::string_view text);
