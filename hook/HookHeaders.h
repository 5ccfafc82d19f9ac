// The extra headers of a generic JSON target, as the operator enters them on
// one line: "Name: value" pairs separated by ";" (RFC 9110 field syntax). A
// ";" starts the next header only when a "Name:" follows it, so a value may
// keep its own ";" ("Accept: text/plain; q=0.5"). The whole text is a secret:
// values carry API keys.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/base/SecretString.h"

inline constexpr std::size_t kMaxHookHeaders = 16;
inline constexpr std::size_t kMaxHookHeadersBytes = 4096;

enum class HookHeadersError {
    kNone,
    kBadName,   // no "Name:" or a name that is not a token
    kBadValue,  // empty, or a control character (CR, LF, NUL, …)
    kTooMany,   // more than kMaxHookHeaders
    kTooLong,   // more than kMaxHookHeadersBytes in all
    kReserved,  // a header curl or kelmar sets itself
};

// Where a header's name and value are in the text (no copies of the secret).
struct HookHeaderSpan {
    std::string_view name;
    std::string_view value;
};

struct HookHeadersParse {
    HookHeadersError error = HookHeadersError::kNone;
    std::vector<HookHeaderSpan> headers;  // empty on error
};

// Splits and checks the text; blank parts are skipped. withToken: the target
// sends its token as "Authorization", which then may not be given here too.
HookHeadersParse ParseHookHeaders(std::string_view text, bool withToken);

// The headers as "Name: value" lines in secret memory; none when the text is
// not valid (the dialog refuses such a text before it is stored).
std::vector<SecretString> HookHeaderLines(std::string_view text, bool withToken);
