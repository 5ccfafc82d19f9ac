// The status line's time stamp of a periodic check.
#include "schedule/ScheduleRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/LocalTime.h"

namespace {

struct StampCase {
    const char* name;
    std::tm local;
    bool errorFound;
    std::string stamp;
};

std::tm FarYear() {
    std::tm far = LocalTime(2001, 1, 2, 3, 4, 5, 0);
    far.tm_year = INT_MAX;  // a far clock: the year must not wrap in int
    return far;
}

TEST(FormatCheckStampTest, StampsTheTimeAndMarksAnError) {
    const StampCase cases[] = {
        {"Plain", LocalTime(2001, 3, 5, 9, 7, 2, 0), false, "自動PING:2001/03/05 09:07:02"},
        {"Error", LocalTime(987, 12, 31, 23, 59, 59, 0), true,
         "自動PING:0987/12/31 23:59:59 <--- ERROR Found!!! --->"},
        {"FarYear", FarYear(), false, "自動PING:2147485547/01/02 03:04:05"},
    };
    for (const StampCase& c : cases) {
        EXPECT_EQ(FormatCheckStamp(c.local, c.errorFound), c.stamp) << c.name;
    }
}

}  // namespace
