/*
 * Checks the quoted-printable encoder's three entry points against exact expected bytes. Encode
 * handles general bytes, EncodeWordText handles text inside an encoded word, and EncodeBodyLine
 * handles a body line that must be broken softly. The long-line test reads its output back with
 * the test-side decoder instead of comparing it with a literal.
 */
#include "mail/QuotedPrintable.h"

#include <gtest/gtest.h>

#include <string>

#include "QuotedPrintableDecoder.h"
#include "platform/text/Cp932.h"

namespace {

struct EncodeCase {
    const char* name;
    std::string input;
    std::string encoded;
};

// gtest prints a parameter through PrintTo, so a failing case is shown by its name rather than as
// raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, FollowsTheByteRule) {
    EXPECT_EQ(CQuotedPrintable::Encode(GetParam().input), GetParam().encoded);
}

// The rule the cases show: bytes 0x21 to 0x7F stay as they are, except '='. A space, control
// bytes, '=' and bytes from 0x80 up become '=' plus two lowercase hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTest,
    ::testing::Values(
        EncodeCase{"Empty", "", ""}, EncodeCase{"PlainText", "abc", "abc"},
        EncodeCase{"TestSendSubject", Utf8ToCp932("テスト送信"), "=83e=83X=83g=91=97=90M"},
        EncodeCase{"Title", Utf8ToCp932("===== ＫＥＬＭＡＲメールログ =====\r\n\r\n"),
                   "=3d=3d=3d=3d=3d=20=82j=82d=82k=82l=82`=82q=83=81=81[=83=8b=83=8d=83O=20"
                   "=3d=3d=3d=3d=3d=0d=0a=0d=0a"},
        EncodeCase{"BlankEqualsQuestionMark", "a =?", "a=20=3d?"},
        EncodeCase{"ControlsAndLineBreaks", "\t\r\n", "=09=0d=0a"},
        EncodeCase{"QuestionMarkAndUnderscoreStay", "?_", "?_"},
        EncodeCase{"RangeEdges", "\x20\x21\x7E\x7F\x80\xFF", "=20!~\x7F=80=ff"},
        EncodeCase{"LowerCaseHex", "\xAB\xE3", "=ab=e3"},
        EncodeCase{"ZeroByte", std::string("a\0b", 3), "a=00b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeWordTextTest, EncodesWhatWouldEndOrAlterAnEncodedWord) {
    // Unlike Encode, this also encodes '?', '_' and 0x7F, so "a?b_c\x7F" becomes "a=3fb=5fc=7f".
    EXPECT_EQ(CQuotedPrintable::EncodeWordText("a?b_c\x7F"), "a=3fb=5fc=7f");
    EXPECT_EQ(CQuotedPrintable::EncodeWordText("a =\x80"), "a=20=3d=80");
    EXPECT_EQ(CQuotedPrintable::EncodeWordText(Utf8ToCp932("テスト送信")),
              "=83e=83X=83g=91=97=90M");
}

struct BodyLineCase {
    const char* name;
    std::string input;
    std::string encoded;
};

void PrintTo(const BodyLineCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeBodyLineTest : public ::testing::TestWithParam<BodyLineCase> {};

// A line holds at most 75 encoded characters before the soft break's '=', and a triplet is never
// split. 72 'a' plus "=e3" is exactly 75 and fits; 73 'a' would need 76, so the break comes before
// "=e3".
TEST_P(EncodeBodyLineTest, BreaksSoftlyBeforeSeventySixCharacters) {
    EXPECT_EQ(CQuotedPrintable::EncodeBodyLine(GetParam().input), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeBodyLineTest,
    ::testing::Values(BodyLineCase{"Empty", "", ""}, BodyLineCase{"Short", "a\tb", "a=09b"},
                      BodyLineCase{"FullLine", std::string(75, 'a'), std::string(75, 'a')},
                      BodyLineCase{"OneOver", std::string(76, 'a'),
                                   std::string(75, 'a') + "=\r\na"},
                      BodyLineCase{"TripletFitsExactly", std::string(72, 'a') + "\xE3",
                                   std::string(72, 'a') + "=e3"},
                      BodyLineCase{"TripletNeverSplit", std::string(73, 'a') + "\xE3",
                                   std::string(73, 'a') + "=\r\n=e3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeBodyLineTest, LongJapaneseLineKeepsEveryLineShortAndDecodesBack) {
    std::string line;
    for (int i = 0; i < 120; ++i) line += "監視";  // 480 CP932 bytes, 1440 encoded
    const std::string bytes = Utf8ToCp932(line);
    const std::string encoded = CQuotedPrintable::EncodeBodyLine(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = encoded.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        // Each piece is at most 75 characters of text plus its closing '=', so 76.
        EXPECT_LE(end - start, 76U);
        EXPECT_EQ(encoded[end - 1], '=');  // only soft breaks inside
    }
    EXPECT_LE(encoded.size() - start, 76U);
    EXPECT_EQ(DecodeQuotedPrintable(encoded), bytes);
}

}  // namespace
