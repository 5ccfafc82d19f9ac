// The generic JSON target's extra headers: how the one-line text splits into
// headers, what is refused (names that are no token, control characters that
// would start a header of their own, too many or too much, the headers curl
// or kelmar set), and the lines that go out.
#include "hook/HookHeaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs PairsOf(const HookHeadersParse& parse) {
    Pairs pairs;
    for (const HookHeaderSpan& h : parse.headers) pairs.emplace_back(h.name, h.value);
    return pairs;
}

std::string Many(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "X-H" + std::to_string(i) + ": v; ";
    return text;
}

TEST(HookHeadersTest, TheTextSplitsIntoHeaders) {
    const struct {
        std::string text;
        Pairs headers;
    } cases[] = {
        {"", {}},
        {" ;  ; ", {}},
        {"X-Api-Key: abc", {{"X-Api-Key", "abc"}}},
        {"  X-Api-Key:abc  ;X-Team: ops;", {{"X-Api-Key", "abc"}, {"X-Team", "ops"}}},
        {"X-A: 1;; X-B: 2", {{"X-A", "1"}, {"X-B", "2"}}},
        // A ";" that no "Name:" follows stays in the value.
        {"Accept: text/plain; q=0.5; X-A: 1", {{"Accept", "text/plain; q=0.5"}, {"X-A", "1"}}},
        {"X-Url: https://a.example/x;y", {{"X-Url", "https://a.example/x;y"}}},
        {"X-Tab: a\tb", {{"X-Tab", "a\tb"}}},
        {"X-Jp: 値", {{"X-Jp", "値"}}},
        {"!#$%&'*+-.^_`|~09az: v", {{"!#$%&'*+-.^_`|~09az", "v"}}},
        {"X-Api-Key: a; x-api-key: b", {{"X-Api-Key", "a"}, {"x-api-key", "b"}}},
    };
    for (const auto& c : cases) {
        const HookHeadersParse parse = ParseHookHeaders(c.text, true);
        EXPECT_EQ(parse.error, HookHeadersError::kNone) << c.text;
        EXPECT_EQ(PairsOf(parse), c.headers) << c.text;
    }
    EXPECT_EQ(ParseHookHeaders(Many(16), false).headers.size(), 16u);
}

TEST(HookHeadersTest, WhatCannotBeSentIsRefused) {
    const struct {
        std::string text;
        bool withToken;
        HookHeadersError error;
    } cases[] = {
        {"X-Api-Key abc", false, HookHeadersError::kBadName},
        {": abc", false, HookHeadersError::kBadName},
        {"X Api: abc", false, HookHeadersError::kBadName},
        {"X-Api : abc", false, HookHeadersError::kBadName},
        {"X(a): abc", false, HookHeadersError::kBadName},
        {"X-Ké: abc", false, HookHeadersError::kBadName},
        {"X-A: 1; garbage", false, HookHeadersError::kNone},  // ";" and no name: the value's
        {"garbage; X-A: 1", false, HookHeadersError::kBadName},
        {"X-Empty:", false, HookHeadersError::kBadValue},
        {"X-Empty:   ; X-A: 1", false, HookHeadersError::kBadValue},
        // A line break would smuggle in a header, or a request, of its own.
        {"X-A: 1\r\nHost: evil.example", false, HookHeadersError::kBadValue},
        {"X-A: 1\nX-B: 2", false, HookHeadersError::kBadValue},
        {"X-A: 1\rX-B: 2", false, HookHeadersError::kBadValue},
        {std::string("X-A: 1\0X-B: 2", 13), false, HookHeadersError::kBadValue},
        {"X-A: \x7f", false, HookHeadersError::kBadValue},
        {Many(17), false, HookHeadersError::kTooMany},
        {"X-Big: " + std::string(4090, 'a'), false, HookHeadersError::kTooLong},
        {"Host: a", false, HookHeadersError::kReserved},
        {"content-length: 1", false, HookHeadersError::kReserved},
        {"Content-Type: text/plain", false, HookHeadersError::kReserved},
        {"X-A: 1; Transfer-Encoding: chunked", false, HookHeadersError::kReserved},
        {"CONNECTION: close", false, HookHeadersError::kReserved},
        {"Expect: 100-continue", false, HookHeadersError::kReserved},
        {"Authorization: Basic abc", true, HookHeadersError::kReserved},
        {"Authorization: Basic abc", false, HookHeadersError::kNone},
    };
    for (const auto& c : cases) {
        const HookHeadersParse parse = ParseHookHeaders(c.text, c.withToken);
        EXPECT_EQ(parse.error, c.error) << c.text;
        if (c.error != HookHeadersError::kNone) {
            EXPECT_TRUE(parse.headers.empty()) << c.text;
        }
    }
    // The bound counts the whole text as entered.
    const std::string fits = "X-Big: " + std::string(kMaxHookHeadersBytes - 7, 'a');
    EXPECT_EQ(ParseHookHeaders(fits, false).error, HookHeadersError::kNone);
}

TEST(HookHeadersTest, TheLinesAreNameColonValue) {
    std::vector<std::string> lines;
    for (const SecretString& line :
         HookHeaderLines(" X-Api-Key:abc ; Accept: text/plain; q=0.5", false))
        lines.emplace_back(line.view());
    EXPECT_EQ(lines, (std::vector<std::string>{"X-Api-Key: abc", "Accept: text/plain; q=0.5"}));
    EXPECT_TRUE(HookHeaderLines("X-A: 1; Host: evil", false).empty());
}

}  // namespace
