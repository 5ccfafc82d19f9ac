// The INI line reader and edits over CP932 text: decoding before '[', ']' and
// '=' are looked for, first-line-wins reads, and byte-exact edits.
#include "platform/text/IniText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// raw is undecoded CP932 bytes; name and value are the expected UTF-8 after decoding.
struct LineCase {
    const char* label;
    std::string raw;
    IniLineKind kind;
    std::string name;
    std::string value;
};

// Carries no state; it binds LineCase as the parameter type.
class ReadIniLineTest : public ::testing::TestWithParam<LineCase> {};

// The line is decoded before '[', ']' and '=' are looked for, so a trail byte equal to one of them
// is part of a character.
TEST_P(ReadIniLineTest, ClassifiesDecodedLine) {
    const LineCase& c = GetParam();
    const IniLine line = ReadIniLine(c.raw, 0);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.name, c.name);
    EXPECT_EQ(line.value, c.value);
}

// HeaderWithBlanksAndTail: blanks inside the brackets are trimmed and text after ']' is ignored.
// "[ゾ" decodes with no ']', so it is kOther; with "=1" after it, it becomes a key whose name keeps
// the '['. EmptyKey is kOther because a key needs a name. Quotes are kept as written.
// InvalidBytesInKey: each bad byte becomes its own U+FFFD. NulInValue uses the s suffix so the NUL
// after 'a' reaches the reader.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadIniLineTest,
    ::testing::Values(
        LineCase{"Header", "[KELMAR32]", IniLineKind::kSection, "KELMAR32", ""},
        LineCase{"HeaderWithBlanksAndTail", "  [ KELMAR32 ] ; note", IniLineKind::kSection,
                 "KELMAR32", ""},
        // "ソ" is 83 5C: its trail byte is a backslash.
        LineCase{"HeaderNameWithTrailBackslash", "[\x83\x5C]", IniLineKind::kSection, "ソ", ""},
        // "ゾ" is 83 5D: a byte scan would take the trail byte for the closing bracket.
        LineCase{"TrailByteIsNoClosingBracket", "[\x83\x5D", IniLineKind::kOther, "", ""},
        LineCase{"TrailByteIsNoClosingBracketBeforeEquals", "[\x83\x5D=1", IniLineKind::kKey, "[ゾ",
                 "1"},
        // "ゼ" is 83 5B.
        LineCase{"KeyWithTrailOpeningBracket", "\x83\x5B=1", IniLineKind::kKey, "ゼ", "1"},
        LineCase{"KeyAndValueTrimmed", " \tTO = a@example.jp \t", IniLineKind::kKey, "TO",
                 "a@example.jp"},
        LineCase{"JapaneseValue", "SUBJECT=\x83\x5C\x83t\x83g", IniLineKind::kKey, "SUBJECT",
                 "ソフト"},
        LineCase{"SplitAtFirstEquals", "A=b=c", IniLineKind::kKey, "A", "b=c"},
        LineCase{"EmptyValue", "TO=", IniLineKind::kKey, "TO", ""},
        LineCase{"QuotesKept", "TO=\"x\"", IniLineKind::kKey, "TO", "\"x\""},
        LineCase{"EmptyKey", "=value", IniLineKind::kOther, "", ""},
        LineCase{"NoEquals", "just text", IniLineKind::kOther, "", ""},
        LineCase{"Empty", "", IniLineKind::kOther, "", ""},
        LineCase{"InvalidBytesInKey", "\x80\xFF=x", IniLineKind::kKey, "\uFFFD\uFFFD", "x"},
        LineCase{"LoneLeadByteAtEnd", "K=\x83", IniLineKind::kKey, "K", "\uFFFD"},
        LineCase{"NulInValue", "K=a\0b"s, IniLineKind::kKey, "K", "a\0b"s}),
    [](const auto& info) { return std::string(info.param.label); });

// For "a=1\r\n", contentEnd is 3, before the CR, and next is 5, after the LF. The second line
// starts at 5 and has the LF only, so it gives 8 and 9. The last line has no line end, so
// contentEnd and next both equal the text size, 12.
TEST(ReadIniLine, OffsetsCoverLineEndsOfEitherKind) {
    const std::string text = "a=1\r\nb=2\nc=3";
    const IniLine first = ReadIniLine(text, 0);
    EXPECT_EQ(first.begin, 0u);
    EXPECT_EQ(first.contentEnd, 3u);
    EXPECT_EQ(first.next, 5u);
    EXPECT_EQ(first.value, "1");
    const IniLine second = ReadIniLine(text, first.next);
    EXPECT_EQ(second.contentEnd, 8u);
    EXPECT_EQ(second.next, 9u);
    const IniLine last = ReadIniLine(text, second.next);
    EXPECT_EQ(last.contentEnd, text.size());
    EXPECT_EQ(last.next, text.size());
    EXPECT_EQ(last.value, "3");
}

// Every offset from the size 3 upward is clamped to 3: an empty kOther line whose begin and next
// both equal the size, so next no longer moves forward.
TEST(ReadIniLine, OffsetAtOrPastEndGivesEmptyLineAtEnd) {
    for (std::size_t offset : {3u, 4u, 1000u}) {
        const IniLine line = ReadIniLine("a=1", offset);
        EXPECT_EQ(line.kind, IniLineKind::kOther);
        EXPECT_EQ(line.begin, 3u);
        EXPECT_EQ(line.next, 3u);
    }
}

// expected is nullopt when the key is absent, which differs from a key present with an empty
// value.
struct FindCase {
    const char* label;
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

class FindIniValueTest : public ::testing::TestWithParam<FindCase> {};

// Only the first section of the name is searched, and within it the first line of the key wins.
TEST_P(FindIniValueTest, FindsFirstLineOfKeyInFirstSection) {
    const FindCase& c = GetParam();
    EXPECT_EQ(FindIniValue(c.text, c.section, c.key), c.expected);
}

// Section and key names match ignoring ASCII case. The search stops at the next header, even one
// of the same name, and keys before any header belong to no section. In
// TrailByteLineDoesNotEndSection, "[ゾ" is no header once decoded, so section K goes on. In
// SectionNamedInCp932, the UTF-8 argument is matched against the decoded header.
INSTANTIATE_TEST_SUITE_P(
    Lookups, FindIniValueTest,
    ::testing::Values(
        FindCase{"Plain", "[K]\nTO=a\n", "K", "TO", "a"},
        FindCase{"KeyCaseIgnored", "[K]\nto=a\n", "K", "TO", "a"},
        FindCase{"SectionCaseIgnored", "[kelmar32]\nTO=a\n", "KELMAR32", "TO", "a"},
        FindCase{"FirstOfRepeatedKeys", "[K]\nTO=a\nTO=b\n", "K", "TO", "a"},
        FindCase{"EmptyValueIsPresent", "[K]\nTO=\n", "K", "TO", ""},
        FindCase{"KeyOfOtherSection", "[L]\nTO=a\n[K]\nX=1\n", "K", "TO", std::nullopt},
        FindCase{"KeyBeforeAnySection", "TO=a\n[K]\n", "K", "TO", std::nullopt},
        FindCase{"SectionEndsAtNextHeader", "[K]\n[L]\nTO=a\n", "K", "TO", std::nullopt},
        FindCase{"LaterSectionOfSameNameNotRead", "[K]\nX=1\n[K]\nTO=a\n", "K", "TO", std::nullopt},
        FindCase{"CrLf", "[K]\r\nTO=a\r\n", "K", "TO", "a"},
        FindCase{"NoSection", "TO=a\n", "K", "TO", std::nullopt},
        FindCase{"EmptyText", "", "K", "TO", std::nullopt},
        // "[ゾ" has no closing bracket once decoded, so the section goes on past it.
        FindCase{"TrailByteLineDoesNotEndSection", "[K]\n[\x83\x5D\nTO=a\n", "K", "TO", "a"},
        FindCase{"SectionNamedInCp932", "[\x83\x5D]\nTO=x\n[K]\nTO=y\n", "ゾ", "TO", "x"},
        FindCase{"BinaryLinesAround", "\x01\x02\xFF\n[K]\n\x80\x80\x80\nTO=a\n\xFE\xFE", "K", "TO",
                 "a"}),
    [](const auto& info) { return std::string(info.param.label); });

// Within the first K only: B, A and C in file order. "b=3" is dropped because B was already seen,
// ignoring case. "junk" is not a key line, and "C=" keeps its empty value. A missing section gives
// an empty list.
TEST(ReadIniSection, GivesEachKeyOnceWithItsFirstValueInFileOrder) {
    const std::string text = "[L]\nZ=0\n[K]\nB=1\nA=2\nb=3\njunk\nC=\n[L]\nD=4\n";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B", "1"}, {"A", "2"}, {"C", ""}};
    EXPECT_EQ(ReadIniSection(text, "K"), expected);
    EXPECT_TRUE(ReadIniSection(text, "M").empty());
}

// The section is always "K"; after is the whole expected text.
struct SetCase {
    const char* label;
    std::string before;
    std::string key;
    std::string value;
    std::string after;
};

class SetIniValueTest : public ::testing::TestWithParam<SetCase> {};

// Lines other than the key's line keep their bytes.
TEST_P(SetIniValueTest, ChangesOnlyTheKeyLine) {
    const SetCase& c = GetParam();
    EXPECT_EQ(SetIniValue(c.before, "K", c.key, c.value), c.after);
}

// A new key goes after the section's last non-blank line, so after a comment and before blank
// lines and the next header. New lines copy the existing line ending. A replaced line is rewritten
// as "KEY=value" with the caller's spelling and no blanks, and it keeps the line's own end, or
// none. A missing section is appended at the end, after a line break if the text lacks one. The
// value is cut at the first LF, CR or NUL, so it stays on one line, and is stored as CP932.
INSTANTIATE_TEST_SUITE_P(
    Edits, SetIniValueTest,
    ::testing::Values(
        SetCase{"NewText", "", "TIMER", "15", "[K]\nTIMER=15\n"},
        SetCase{"NewKeyAtSectionEnd", "[K]\nTIMER=15\n", "TO", "a", "[K]\nTIMER=15\nTO=a\n"},
        SetCase{"ReplaceInPlace", "[K]\nA=1\nB=2\n", "A", "9", "[K]\nA=9\nB=2\n"},
        SetCase{"ReplaceIgnoresKeyCase", "[K]\n timer = 1 \n", "TIMER", "2", "[K]\nTIMER=2\n"},
        SetCase{"ReplaceFirstOfRepeated", "[K]\nA=1\nA=2\n", "A", "3", "[K]\nA=3\nA=2\n"},
        SetCase{"EmptyValue", "[K]\nA=1\n", "A", "", "[K]\nA=\n"},
        SetCase{"CrLfKeptOnReplace", "[K]\r\nA=1\r\nB=2\r\n", "A", "3", "[K]\r\nA=3\r\nB=2\r\n"},
        SetCase{"CrLfForNewLines", "[K]\r\nA=1\r\n", "B", "2", "[K]\r\nA=1\r\nB=2\r\n"},
        SetCase{"CrLfForNewSection", "[L]\r\nA=1\r\n", "B", "2", "[L]\r\nA=1\r\n[K]\r\nB=2\r\n"},
        SetCase{"NewKeyBeforeBlankLinesAndNextSection", "[K]\nA=1\n\n[L]\nB=1\n", "C", "3",
                "[K]\nA=1\nC=3\n\n[L]\nB=1\n"},
        SetCase{"NewKeyAfterCommentAtSectionEnd", "[K]\nA=1\n; note\n\n", "C", "3",
                "[K]\nA=1\n; note\nC=3\n\n"},
        SetCase{"HeaderOnly", "[K]\n", "A", "1", "[K]\nA=1\n"},
        SetCase{"HeaderWithoutLineEnd", "[K]", "A", "1", "[K]\nA=1\n"},
        SetCase{"LastLineWithoutLineEnd", "[K]\nA=1", "B", "2", "[K]\nA=1\nB=2\n"},
        SetCase{"ReplaceLastLineWithoutLineEnd", "[K]\nA=1", "A", "2", "[K]\nA=2"},
        SetCase{"KeyOfOtherSectionUntouched", "[L]\nA=1\n", "A", "2", "[L]\nA=1\n[K]\nA=2\n"},
        SetCase{"TextWithoutLineEnd", "junk", "A", "1", "junk\n[K]\nA=1\n"},
        SetCase{"LaterSectionOfSameNameUntouched", "[K]\nA=1\n[L]\n[K]\nB=1\n", "B", "2",
                "[K]\nA=1\nB=2\n[L]\n[K]\nB=1\n"},
        SetCase{"ValueEndsAtLineBreak", "", "A", "x\nB=evil", "[K]\nA=x\n"},
        SetCase{"ValueEndsAtCarriageReturn", "", "A", "x\r[L]", "[K]\nA=x\n"},
        SetCase{"ValueEndsAtNul", "", "A", "x\0y"s, "[K]\nA=x\n"},
        SetCase{"ValueEncodedToCp932", "", "SUBJECT", "ソフト",
                "[K]\nSUBJECT=\x83\x5C\x83t\x83g\n"},
        SetCase{"InvalidLineKeptByteForByte", "[K]\n\x80\xFF junk=\x83\nA=1\n", "A", "2",
                "[K]\n\x80\xFF junk=\x83\nA=2\n"},
        // A byte scan would end the section at "[ゾ" (5B 83 5D) and add a second B.
        SetCase{"TrailByteLineInsideSection", "[K]\nA=1\n[\x83\x5D\nB=1\n", "B", "2",
                "[K]\nA=1\n[\x83\x5D\nB=2\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Setting the same value twice gives the text of setting it once. The comment and the CRLF ends
// are kept, and "A = 1" becomes "A=2".
TEST(SetIniValue, SameValueGivesSameText) {
    const std::string text = "; c\r\n[K]\r\nA = 1\r\n";
    EXPECT_EQ(SetIniValue(SetIniValue(text, "K", "A", "2"), "K", "A", "2"),
              "; c\r\n[K]\r\nA=2\r\n");
}

// Every key in keys is removed from the first section named K.
struct RemoveCase {
    const char* label;
    std::string before;
    std::vector<std::string> keys;
    std::string after;
};

class RemoveIniKeysTest : public ::testing::TestWithParam<RemoveCase> {};

// Every line of each listed key is removed, matched ignoring case; the edit is limited to the
// first K section.
TEST_P(RemoveIniKeysTest, RemovesEveryLineOfTheKeys) {
    const RemoveCase& c = GetParam();
    EXPECT_EQ(RemoveIniKeys(c.before, "K", c.keys), c.after);
}

// In OtherSectionsUntouched, the second [K] keeps its "A=3". LastLineWithoutLineEnd: removing the
// unterminated last line keeps the line end before it. Invalid byte lines stay byte for byte, and
// an empty key list returns the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Removals, RemoveIniKeysTest,
    ::testing::Values(RemoveCase{"Single", "[K]\nA=1\nB=2\n", {"A"}, "[K]\nB=2\n"},
                      RemoveCase{"EveryRepeatedLine", "[K]\nA=1\nB=2\na=3\n", {"A"}, "[K]\nB=2\n"},
                      RemoveCase{"SeveralKeys", "[K]\nA=1\nB=2\nC=3\n", {"C", "A"}, "[K]\nB=2\n"},
                      RemoveCase{"OtherSectionsUntouched",
                                 "[L]\nA=1\n[K]\nA=2\n[K]\nA=3\n",
                                 {"A"},
                                 "[L]\nA=1\n[K]\n[K]\nA=3\n"},
                      RemoveCase{"MissingKey", "[K]\nA=1\n", {"B"}, "[K]\nA=1\n"},
                      RemoveCase{"MissingSection", "[L]\nA=1\n", {"A"}, "[L]\nA=1\n"},
                      RemoveCase{"LastLineWithoutLineEnd", "[K]\nA=1\nB=2", {"B"}, "[K]\nA=1\n"},
                      RemoveCase{"CrLf", "[K]\r\nA=1\r\nB=2\r\n", {"A"}, "[K]\r\nB=2\r\n"},
                      RemoveCase{"InvalidLinesKept",
                                 "[K]\n\xFF\xFF\nA=1\n\x83\n",
                                 {"A"},
                                 "[K]\n\xFF\xFF\n\x83\n"},
                      RemoveCase{"NothingToRemove", "[K]\nA=1\n", {}, "[K]\nA=1\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Inner blanks pass. A refused name could not be found again by the reader above: " TO" and "TO "
// would be trimmed, "A=B" would split at the first '=', and a line break or NUL would end the
// line.
TEST(IsStorableIniKey, RefusesNamesThatWouldNotReadBack) {
    for (const char* key : {"TO", "KELMAR-1", "a b"}) EXPECT_TRUE(IsStorableIniKey(key)) << key;
    for (const std::string& key : {""s, " TO"s, "TO "s, "A=B"s, "[A"s, "A\nB"s, "A\rB"s, "A\0B"s}) {
        EXPECT_FALSE(IsStorableIniKey(key)) << key;
    }
}

// '=' and '[' are allowed inside a header name, but ']' is not, because the name ends at the first
// ']'. Blanks at either end would be trimmed on reading.
TEST(IsStorableIniSection, RefusesNamesThatWouldNotReadBack) {
    for (const char* section : {"KELMAR32", "a=b", "[x"}) {
        EXPECT_TRUE(IsStorableIniSection(section)) << section;
    }
    for (const std::string& section : {""s, " K"s, "K\t"s, "a]b"s, "K\n"s, "K\0"s}) {
        EXPECT_FALSE(IsStorableIniSection(section)) << section;
    }
}

// Only A to Z and a to z are folded; other bytes, including UTF-8 sequences, must match exactly.
TEST(EqualsIgnoreAsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(EqualsIgnoreAsciiCase("KelMar32", "kELMAR32"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("TO", "TOO"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("@", "`"));  // 0x40 and 0x60 differ by the case bit
    EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC3\xA4", "\xC3\x84"));  // ä is not Ä here
}

}  // namespace
