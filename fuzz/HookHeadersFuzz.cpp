// Any text as a generic JSON target's extra headers, with and without a
// token: no crash, and what is accepted can only ever make well-formed
// header lines. Each name is a token and none that curl or kelmar sets (nor
// Authorization beside a token), each value is non-empty field content with
// no CR, LF or NUL (no header can be smuggled into the request), the limits
// hold, the parts are views into the text (no copy of the secret), and the
// headers joined again parse to the same headers.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "hook/HookHeaders.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsTokenChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool Inside(std::string_view part, std::string_view text) {
    return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}

void CheckHeader(const HookHeaderSpan& header, std::string_view text, bool withToken) {
    FUZZ_CHECK(!header.name.empty());
    FUZZ_CHECK(std::all_of(header.name.begin(), header.name.end(), IsTokenChar));
    const std::string name = Lower(header.name);
    for (const char* reserved :
         {"host", "content-length", "content-type", "transfer-encoding", "connection", "expect"}) {
        FUZZ_CHECK(name != reserved);
    }
    FUZZ_CHECK(!(withToken && name == "authorization"));
    FUZZ_CHECK(!header.value.empty());
    FUZZ_CHECK(header.value.front() != ' ' && header.value.front() != '\t');
    FUZZ_CHECK(header.value.back() != ' ' && header.value.back() != '\t');
    FUZZ_CHECK(std::none_of(header.value.begin(), header.value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    }));
    FUZZ_CHECK(Inside(header.name, text) && Inside(header.value, text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool withToken = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const HookHeadersParse parse = ParseHookHeaders(text, withToken);
    const std::vector<SecretString> lines = HookHeaderLines(text, withToken);
    FUZZ_CHECK(lines.size() == parse.headers.size());
    if (parse.error != HookHeadersError::kNone) {
        FUZZ_CHECK(parse.headers.empty());
        return 0;
    }
    FUZZ_CHECK(text.size() <= kMaxHookHeadersBytes);
    FUZZ_CHECK(parse.headers.size() <= kMaxHookHeaders);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const HookHeaderSpan& header = parse.headers[i];
        CheckHeader(header, text, withToken);
        const std::string expected = std::string(header.name) + ": " + std::string(header.value);
        FUZZ_CHECK(lines[i].view() == expected);
        // The shortest form of the same headers, never longer than the text.
        joined += (i == 0 ? "" : ";") + std::string(header.name) + ":" + std::string(header.value);
    }
    const HookHeadersParse again = ParseHookHeaders(joined, withToken);
    FUZZ_CHECK(again.error == HookHeadersError::kNone);
    FUZZ_CHECK(again.headers.size() == parse.headers.size());
    for (std::size_t i = 0; i < again.headers.size(); ++i) {
        FUZZ_CHECK(again.headers[i].name == parse.headers[i].name);
        FUZZ_CHECK(again.headers[i].value == parse.headers[i].value);
    }
    return 0;
}
