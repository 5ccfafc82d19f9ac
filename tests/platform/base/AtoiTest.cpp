// Decimal conversion as atoi reads it, with overflow clamped instead of undefined.
#include "platform/base/Atoi.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// One row: name becomes the test's suffix, and text is what Atoi reads.
struct AtoiCase {
    const char* name;
    const char* text;
    int expected;
};

class AtoiTest : public ::testing::TestWithParam<AtoiCase> {};

TEST_P(AtoiTest, ReadsLeadingDecimal) {
    // The text is printed in quotes so that blanks and empty input show in a failure message.
    EXPECT_EQ(Atoi(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// The rows cover the whitespace characters skipped before a sign, a sign not followed by a digit
// giving 0, stopping at the first non-digit, and clamping in both directions. The name lambda
// makes each row's name its test name, so the names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, AtoiTest,
    ::testing::Values(AtoiCase{"Zero", "0", 0}, AtoiCase{"Plain", "42", 42},
                      AtoiCase{"LeadingZeros", "007", 7}, AtoiCase{"Empty", "", 0},
                      AtoiCase{"Letters", "abc", 0}, AtoiCase{"MinusAlone", "-", 0},
                      AtoiCase{"PlusAlone", "+", 0}, AtoiCase{"DigitsThenLetters", "12abc", 12},
                      AtoiCase{"LeadingWhitespace", " \t\n\v\f\r3", 3}, AtoiCase{"Plus", "+5", 5},
                      AtoiCase{"Minus", "-5", -5}, AtoiCase{"MinusThenSpace", "- 5", 0},
                      AtoiCase{"DoubleMinus", "--5", 0}, AtoiCase{"StopsAtSpace", "5 6", 5},
                      AtoiCase{"StopsAtExponent", "1e3", 1},
                      AtoiCase{"FullWidthDigit", "\xEF\xBC\x91", 0},
                      AtoiCase{"IntMax", "2147483647", INT_MAX},
                      AtoiCase{"OverIntMaxClamps", "2147483648", INT_MAX},
                      AtoiCase{"HugeClamps", "99999999999999999999999", INT_MAX},
                      AtoiCase{"IntMin", "-2147483648", INT_MIN},
                      AtoiCase{"UnderIntMinClamps", "-2147483649", INT_MIN},
                      AtoiCase{"HugeNegativeClamps", "-99999999999999999999999", INT_MIN},
                      AtoiCase{"LongLeadingZeros", "00000000000000000000012", 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Atoi, StopsAtEndOfViewNotAtNul) {
    const std::string text = "123456";
    // substr(0, 3) gives a view "123" whose bytes go on with "456" and no NUL after it. The result
    // 123 shows that Atoi stops at the view's size.
    EXPECT_EQ(Atoi(std::string_view(text).substr(0, 3)), 123);
}

}  // namespace
