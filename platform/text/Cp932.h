// Code page 932 at the boundaries: the settings file and the mail wire.
// Inside the program all text is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 to CP932. A character CP932 lacks becomes "?"; invalid UTF-8 bytes too.
std::string Utf8ToCp932(std::string_view utf8);

// CP932 to UTF-8. A byte sequence that is not CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// Length of the longest prefix of a CP932 text that is at most maxBytes long
// and does not split a double-byte character.
std::size_t Cp932PrefixLength(std::string_view cp932, std::size_t maxBytes);

// Cuts a UTF-8 text so that its CP932 form fits maxBytes, on a character
// boundary.
std::string CutToCp932Bytes(std::string_view utf8, std::size_t maxBytes);
