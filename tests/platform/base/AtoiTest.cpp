// Decimal conversion as atoi reads it, with overflow clamped instead of undefined.
#include "platform/base/Atoi.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct AtoiCase {
    const char* text;
    int expected;
};

class AtoiTest : public ::testing::TestWithParam<AtoiCase> {};

TEST_P(AtoiTest, ReadsLeadingDecimal) {
    EXPECT_EQ(Atoi(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AtoiTest,
    ::testing::Values(AtoiCase{"0", 0}, AtoiCase{"42", 42}, AtoiCase{"007", 7}, AtoiCase{"", 0},
                      AtoiCase{"abc", 0}, AtoiCase{"-", 0}, AtoiCase{"+", 0}, AtoiCase{"12abc", 12},
                      AtoiCase{" \t\n\v\f\r3", 3}, AtoiCase{"+5", 5}, AtoiCase{"-5", -5},
                      AtoiCase{"- 5", 0}, AtoiCase{"--5", 0}, AtoiCase{"5 6", 5},
                      AtoiCase{"1e3", 1}, AtoiCase{"\xEF\xBC\x91", 0},
                      AtoiCase{"2147483647", INT_MAX}, AtoiCase{"2147483648", INT_MAX},
                      AtoiCase{"99999999999999999999999", INT_MAX},
                      AtoiCase{"-2147483648", INT_MIN}, AtoiCase{"-2147483649", INT_MIN},
                      AtoiCase{"-99999999999999999999999", INT_MIN},
                      AtoiCase{"00000000000000000000012", 12}));

TEST(Atoi, StopsAtEndOfViewNotAtNul) {
    const std::string text = "123456";
    EXPECT_EQ(Atoi(std::string_view(text).substr(0, 3)), 123);
}

}  // namespace
