// Byte-level helpers of UTF-8 text, the program's inner encoding.
#pragma once

#include <cstddef>
#include <string_view>

// The length a sequence claims by its lead byte: 4, 3, 2, or 1 for ASCII and
// for a stray continuation byte.
std::size_t Utf8SequenceLength(unsigned char lead);

// A byte of the form 10xxxxxx, which only continues a sequence.
bool IsUtf8Continuation(char byte);

// Every byte below 0x80: the text reads the same in UTF-8 and CP932.
bool IsAscii(std::string_view text);

// The text up to its first CR, LF or NUL: a value meant as one line never
// carries a second line (a key, a command, a header) into its output.
std::string_view FirstLineOf(std::string_view text);
