/*
 * Two scans over raw UTF-8 bytes; neither decodes a sequence.
 */
#include "platform/text/Utf8.h"

#include <algorithm>

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string_view FirstLineOf(std::string_view text) {
    // Length 3 keeps the NUL in the set.
    return text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
}
