// One iconv conversion, opened once and kept: opening costs far more than
// converting a short text, and the results list converts on every paint.
// Not shared between threads (iconv keeps state); each thread keeps its own.
#pragma once

#include <string>
#include <string_view>

class CIconv {
public:
    // to and from are iconv encoding names. fromUtf8: an invalid input
    // sequence is skipped as one UTF-8 character rather than one byte.
    CIconv(const char* to, const char* from, std::string_view replacement, bool fromUtf8);
    ~CIconv();
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    // The text converted; an unconvertible or invalid input sequence becomes
    // the replacement, never fatal. Without the conversion, the text as it is.
    std::string Convert(std::string_view in);

private:
    // Input bytes to skip after an unconvertible sequence at src.
    std::size_t SkipLength(const char* src, std::size_t left) const;

    void* m_cd;  // the iconv_t, kept opaque so that includers see no C header
    std::string m_replacement;
    bool m_fromUtf8;
};
