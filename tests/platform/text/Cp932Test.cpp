// Code page 932 at the boundaries: both directions, the replacement of what
// cannot be converted, and cutting to a byte count on character boundaries.
#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// One character whose UTF-8 and CP932 forms are exact converses, so a single table row checks both
// directions; label becomes the test name.
struct Pair {
    const char* label;
    std::string utf8;
    std::string cp932;
};

// Carries no state; it only binds Pair as the parameter type.
class Cp932RoundTripTest : public ::testing::TestWithParam<Pair> {};

// The directions are checked separately, so a converter that is lossless only one way still fails.
// In TrailBackslash, the trail byte 5C of each pair equals ASCII backslash, so the pair must be
// read as one character, not as a lead plus '\'.
TEST_P(Cp932RoundTripTest, ConvertsBothWays) {
    const Pair& c = GetParam();
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
}

// ControlAndNul uses the s suffix so the embedded NUL stays in the std::string; a plain literal
// would end there. The last lambda turns each label into the test name, so labels must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(Characters, Cp932RoundTripTest,
                         ::testing::Values(Pair{"Ascii", "KELMAR32 a=b\\~", "KELMAR32 a=b\\~"},
                                           Pair{"ControlAndNul", "\t\r\n\0\x7F"s, "\t\r\n\0\x7F"s},
                                           Pair{"Hiragana", "あ", "\x82\xA0"},
                                           Pair{"TrailBackslash", "ソ表", "\x83\x5C\x95\x5C"},
                                           Pair{"TrailBrackets", "ゼゾ", "\x83\x5B\x83\x5D"},
                                           Pair{"HalfWidthKatakana", "ｱｲ", "\xB1\xB2"},
                                           Pair{"FullWidthTilde", "～", "\x81\x60"},
                                           Pair{"NecSpecial", "①", "\x87\x40"},
                                           Pair{"IbmExtension", "髙", "\xFB\xFC"},
                                           Pair{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// ASCII text skips the converter; with a character that needs it, the same
// bytes go through it. Both must give each of the 128 codes as it is.
TEST(Cp932AsciiTest, EveryAsciiCodeIsTheSameByteWithAndWithoutTheConverter) {
    std::string ascii;
    // The codes are appended one by one into a std::string, so code 0 is kept rather than ending
    // the text.
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(Utf8ToCp932(ascii), ascii);
    // Appending a character that needs the converter sends the same 128 codes through it; the
    // expected tail 82 A0 is the row from the round-trip table.
    EXPECT_EQ(Utf8ToCp932(ascii + "あ"), ascii + "\x82\xA0");
}

// A conversion that cannot be reversed, so only from to to is checked.
struct OneWay {
    const char* label;
    std::string from;
    std::string to;
};

class Utf8ToCp932Test : public ::testing::TestWithParam<OneWay> {};

// In every row, each unmappable character or malformed UTF-8 sequence becomes one '?', and the
// ASCII around it survives.
TEST_P(Utf8ToCp932Test, ReplacesWhatCp932Lacks) {
    EXPECT_EQ(Utf8ToCp932(GetParam().from), GetParam().to);
}

// Literals are split after hex escapes because a hex escape takes every following hex digit:
// "\xFFb" would be one escape, not FF then 'b'. The truncated three-byte sequence E3 81 gives one
// '?', whether ASCII or the end of input follows. U+FFFD itself has no CP932 form, so it also
// becomes '?'.
INSTANTIATE_TEST_SUITE_P(Replacements, Utf8ToCp932Test,
                         ::testing::Values(OneWay{"Emoji", "a😀b", "a?b"},
                                           OneWay{"Hangul", "한", "?"},
                                           OneWay{"InvalidByte",
                                                  "a\xFF"
                                                  "b",
                                                  "a?b"},
                                           OneWay{"StrayContinuation",
                                                  "\x80"
                                                  "a",
                                                  "?a"},
                                           OneWay{"TruncatedSequenceBeforeAscii",
                                                  "\xE3\x81"
                                                  "a",
                                                  "?a"},
                                           OneWay{"TruncatedSequenceAtEnd", "a\xE3\x81", "a?"},
                                           OneWay{"ReplacementCharacter", "\uFFFD", "?"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The reverse direction, where bad input becomes U+FFFD rather than '?'.
class Cp932ToUtf8Test : public ::testing::TestWithParam<OneWay> {};

// Decoding goes on after each replacement, so later valid bytes still come through.
TEST_P(Cp932ToUtf8Test, ReplacesInvalidBytesAndGoesOn) {
    EXPECT_EQ(Cp932ToUtf8(GetParam().from), GetParam().to);
}

// In UndefinedSingleBytes, bytes 80, A0 and FD each get their own U+FFFD. In UnassignedPair, EF 40
// gives U+FFFD and then '@', so only the lead is lost and 40 is read again as ASCII. LongRun
// expects 10000 replacements of three UTF-8 bytes each: 30000 bytes out for 10000 in.
INSTANTIATE_TEST_SUITE_P(
    Replacements, Cp932ToUtf8Test,
    ::testing::Values(OneWay{"UndefinedSingleBytes",
                             "\x80"
                             "a\xA0\xFD",
                             "\uFFFD"
                             "a\uFFFD\uFFFD"},
                      OneWay{"LoneLeadAtEnd", "a\x83", "a\uFFFD"},
                      // A lead byte before a byte that cannot trail: only the lead is lost.
                      OneWay{"LeadBeforeSpace", "\x83 =", "\uFFFD ="},
                      OneWay{"UnassignedPair", "\xEF\x40", "\uFFFD@"},
                      OneWay{"LongRun", std::string(10000, '\x80'),
                             [] {
                                 // Built at instantiation because the expected text is too long to
                                 // write out.
                                 std::string s;
                                 for (int i = 0; i < 10000; ++i) s += "\uFFFD";
                                 return s;
                             }()}),
    [](const auto& info) { return std::string(info.param.label); });

// expected is a byte count into cp932, not a string.
struct PrefixCase {
    const char* label;
    std::string cp932;
    std::size_t maxBytes;
    std::size_t expected;
};

class Cp932PrefixLengthTest : public ::testing::TestWithParam<PrefixCase> {};

// The result is the largest count up to maxBytes that does not end between a lead byte and its
// trail.
TEST_P(Cp932PrefixLengthTest, NeverSplitsDoubleByteCharacter) {
    EXPECT_EQ(Cp932PrefixLength(GetParam().cp932, GetParam().maxBytes), GetParam().expected);
}

// BeforeDoubleByte: a limit of 2 would leave lead 83 alone, so 1. ThroughDoubleByte: 3 covers 'a'
// and the whole pair, with 'b' left out. HalfWidthKanaIsSingle: B1 to B3 are one byte each, so 2.
// LoneLeadAtEnd: a trailing lead with no trail still counts, giving 2.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, Cp932PrefixLengthTest,
    ::testing::Values(PrefixCase{"ShortText", "abc", 10, 3}, PrefixCase{"AsciiCut", "abcdef", 4, 4},
                      PrefixCase{"BeforeDoubleByte", "a\x83\x5C", 2, 1},
                      PrefixCase{"ThroughDoubleByte",
                                 "a\x83\x5C"
                                 "b",
                                 3, 3},
                      PrefixCase{"HalfWidthKanaIsSingle", "\xB1\xB2\xB3", 2, 2},
                      PrefixCase{"ZeroBytes", "abc", 0, 0},
                      PrefixCase{"LoneLeadAtEnd", "a\x83", 10, 2}),
    [](const auto& info) { return std::string(info.param.label); });

// The input and the result are UTF-8, but maxBytes limits the CP932 length of the result.
struct CutCase {
    const char* label;
    std::string utf8;
    std::size_t maxBytes;
    std::string expected;
};

class CutToCp932BytesTest : public ::testing::TestWithParam<CutCase> {};

// The second check holds for every row: the cut, once converted, fits the limit.
TEST_P(CutToCp932BytesTest, CountsCp932BytesOfUtf8Text) {
    const CutCase& c = GetParam();
    const std::string cut = CutToCp932Bytes(c.utf8, c.maxBytes);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(Utf8ToCp932(cut).size(), c.maxBytes);
}

// Fits: 'a' is 1 byte and "あ" is 2, total 3. UnconvertibleCountsAsQuestionMark: the emoji costs
// the single '?' byte it becomes, so "😀a" is 2. TruncatedUtf8AtEnd: "ab" plus the partial sequence
// converts to "ab?", 3 bytes, so the input comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cuts, CutToCp932BytesTest,
    ::testing::Values(CutCase{"Fits", "aあ", 3, "aあ"}, CutCase{"DoubleByteLeftOut", "aあ", 2, "a"},
                      CutCase{"HalfWidthKanaOneByteEach", "ｱｲｳ", 2, "ｱｲ"},
                      CutCase{"UnconvertibleCountsAsQuestionMark", "😀ab", 2, "😀a"},
                      CutCase{"Zero", "abc", 0, ""},
                      CutCase{"TruncatedUtf8AtEnd", "ab\xE3\x81", 4, "ab\xE3\x81"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
