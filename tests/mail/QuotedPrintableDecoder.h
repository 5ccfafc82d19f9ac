// A test-side quoted-printable decoder, to check encodings by reading them back.
#pragma once

#include <string>

// Drops soft line breaks and turns every "=xx" into its byte.
inline std::string DecodeQuotedPrintable(const std::string& encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded.compare(i, 3, "=\r\n") == 0) {
            i += 2;
        } else if (encoded[i] == '=' && i + 2 < encoded.size()) {
            out += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}
