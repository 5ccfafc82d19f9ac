// What a server offers in its reply to EHLO (RFC 5321 4.1.1.1): the
// extensions kelmar may use.
#pragma once

#include <string_view>

struct EhloExtensions {
    bool startTls = false;
    bool authPlain = false;
    bool authLogin = false;
};

// Reads the keyword lines after the first of a (multi-line) 250 reply; case
// does not matter.
EhloExtensions ParseEhloReply(std::string_view reply);

// Where the first complete reply in bytes ends (after its last line's line
// end): a reply is lines "ddd-..." closed by a line without the hyphen. npos
// while it is incomplete.
std::size_t CompleteReplyEnd(std::string_view bytes);
