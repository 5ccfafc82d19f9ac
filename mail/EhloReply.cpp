/*
 * Reads an SMTP server's EHLO reply into the flags of EhloExtensions, and finds where a complete
 * reply ends in received bytes. ParseEhloReply splits the reply on LF, drops a trailing CR, skips
 * the first line and hands each later line to ReadExtension. ReadExtension matches only whole
 * words.
 */
#include "mail/EhloReply.h"

#include <cctype>
#include <string>

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The words of one reply line after its code and separator.
void ReadExtension(std::string_view line, EhloExtensions& offered) {
    // The space on each side lets the first and last words match too: "250-AUTH PLAIN LOGIN"
    // becomes " AUTH PLAIN LOGIN ", so " PLAIN " and " LOGIN " are both found.
    std::string words(1, ' ');
    words += Upper(line.size() > 4 ? line.substr(4) : "");
    words += ' ';
    // The old form "AUTH=LOGIN PLAIN" lists the same mechanisms.
    for (char& c : words) {
        if (c == '=' || c == '\t') c = ' ';
    }
    if (words.rfind(" STARTTLS ", 0) == 0) offered.startTls = true;
    if (words.rfind(" AUTH ", 0) == 0) {
        if (words.find(" PLAIN ") != std::string::npos) offered.authPlain = true;
        if (words.find(" LOGIN ") != std::string::npos) offered.authLogin = true;
    }
}

}  // namespace

EhloExtensions ParseEhloReply(std::string_view reply) {
    EhloExtensions offered;
    bool first = true;
    while (!reply.empty()) {
        const std::size_t end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        reply = end == std::string_view::npos ? std::string_view() : reply.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!first) ReadExtension(line, offered);
        first = false;
    }
    return offered;
}

std::size_t CompleteReplyEnd(std::string_view bytes) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) return std::string_view::npos;
        const std::string_view line = bytes.substr(start, end - start);
        // A line shorter than four bytes, or with no hyphen after its code, closes the reply.
        // Bytes with no LF yet leave it incomplete.
        if (line.size() < 4 || line[3] != '-') return end + 1;
        start = end + 1;
    }
}
