/*
 * Parses the one-line header text of a JSON target into name and value spans, then renders them as
 * secret "Name: value" lines. Parts splits the text only at a ";" that a "Name:" follows.
 * ParseHookHeaders checks each part for name, value, reserved name and count, in that order, and
 * stops at the first error. The spans point into the caller's text, so that text must outlive the
 * parse result.
 */
#include "hook/HookHeaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Set by curl or by kelmar for every request; one given twice would confuse
// the receiver or the framing.
constexpr std::array<std::string_view, 6> kReservedNames = {
    "host", "content-length", "content-type", "transfer-encoding", "connection", "expect"};

bool IsTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // The NUL test is needed because strchr also finds the string's terminator, which would
    // otherwise make '\0' count as a token character.
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Field content: visible bytes, spaces and tabs, and bytes of 0x80 and above
// (UTF-8), but no other control character.
bool IsFieldValue(std::string_view text) {
    if (text.empty()) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab is the only control character let through; CR, LF and NUL fail here, so a value
        // cannot break the header framing.
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return lower(x) == lower(y);
           });
}

bool IsReserved(std::string_view name, bool withToken) {
    if (withToken && EqualsIgnoringCase(name, "authorization")) return true;
    return std::any_of(kReservedNames.begin(), kReservedNames.end(),
                       [name](std::string_view r) { return EqualsIgnoringCase(name, r); });
}

// Whether the text after a ";" begins a new header: spaces, a token, ":".
bool StartsAHeader(std::string_view rest) {
    // For example, after "Accept: text/plain;" the rest " q=0.5" has no colon, so that ";" stays
    // in the value, while " X-Key: 1" starts a new header. A name with a space, as in "a b: c",
    // fails the token check.
    const std::size_t first = rest.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    rest = rest.substr(first);
    const std::size_t colon = rest.find(':');
    return colon != std::string_view::npos && IsToken(rest.substr(0, colon));
}

// The parts between the ";" that start a header.
std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(';'); at != std::string_view::npos;
         at = text.find(';', at + 1)) {
        // Blank parts (";;", a last ";") split too, to be skipped.
        const std::string_view next = Trimmed(text.substr(at + 1));
        // A cut is made only when the trimmed rest is empty, starts with another ";", or begins a
        // header. Any other ";" is passed over and stays inside the current part.
        if (!next.empty() && next.front() != ';' && !StartsAHeader(next)) continue;
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

HookHeadersParse ParseHookHeaders(std::string_view text, bool withToken) {
    HookHeadersParse parse;
    if (text.size() > kMaxHookHeadersBytes) {
        parse.error = HookHeadersError::kTooLong;
        return parse;
    }
    std::vector<HookHeaderSpan> headers;
    for (std::string_view part : Parts(text)) {
        if (Trimmed(part).empty()) continue;
        const std::size_t colon = part.find(':');
        const std::string_view name =
            colon == std::string_view::npos ? std::string_view{} : part.substr(0, colon);
        // No space before the colon (RFC 9110 5.1): a leading one is allowed.
        const std::string_view leading =
            name.substr(std::min(name.size(), name.find_first_not_of(" \t")));
        if (!IsToken(leading)) {
            parse.error = HookHeadersError::kBadName;
            return parse;
        }
        const std::string_view value = Trimmed(part.substr(colon + 1));
        if (!IsFieldValue(value)) {
            parse.error = HookHeadersError::kBadValue;
            return parse;
        }
        if (IsReserved(leading, withToken)) {
            parse.error = HookHeadersError::kReserved;
            return parse;
        }
        // Checked before adding, so the seventeenth valid header gives kTooMany.
        if (headers.size() == kMaxHookHeaders) {
            parse.error = HookHeadersError::kTooMany;
            return parse;
        }
        headers.push_back({leading, value});
    }
    parse.headers = std::move(headers);
    return parse;
}

std::vector<SecretString> HookHeaderLines(std::string_view text, bool withToken) {
    const HookHeadersParse parse = ParseHookHeaders(text, withToken);
    std::vector<SecretString> lines;
    lines.reserve(parse.headers.size());
    for (const HookHeaderSpan& header : parse.headers) {
        SecretString line = SecretString::OfSize(header.name.size() + 2 + header.value.size());
        char* out = std::copy(header.name.begin(), header.name.end(), line.data());
        out = std::copy_n(": ", 2, out);
        std::copy(header.value.begin(), header.value.end(), out);
        lines.push_back(std::move(line));
    }
    return lines;
}
