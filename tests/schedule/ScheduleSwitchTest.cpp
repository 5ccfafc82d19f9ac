// The schedule switch: the interval read as atoi reads it, the timer it sets
// or the message that refuses it, and the timer's end when switched off.
#include <ostream>

#include "tests/schedule/ScheduleTestSupport.h"

namespace {

// One interval text typed into the minutes edit, and the timer period it must set in milliseconds.
struct IntervalCase {
    const char* name;
    const char* text;
    UINT periodMs;  // 0: refused with the interval message
};

// Prints the text and the expected period, so a failing row shows its input.
std::ostream& operator<<(std::ostream& out, const IntervalCase& c) {
    return out << '"' << c.text << "\" gives " << c.periodMs;
}

class IntervalTest : public ScheduleWindowTest, public testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalTest, SwitchOnSetsPeriodOrRefusesWithTheBoxLeftTicked) {
    Start({});
    SwitchScheduleOn(GetParam().text);

    // The box stays ticked even when the interval is refused.
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_CHECKED);
    UINT period = 0;
    if (GetParam().periodMs == 0) {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kIntervalMessage});
        EXPECT_FALSE(HasScheduleTimer());
        return;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(HasScheduleTimer(&period));
    EXPECT_EQ(period, GetParam().periodMs);
}

// atoi skips leading blanks, takes a sign and stops at the first non-digit, so "5分" and "  5" both
// give 5 minutes, 300000 ms. 35791 minutes is 2,147,460,000 ms, below INT_MAX (2,147,483,647);
// 35792 gives 2,147,520,000, above it, and is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntervalTest,
    testing::Values(IntervalCase{"Zero", "0", 0}, IntervalCase{"Empty", "", 0},
                    IntervalCase{"Letters", "abc", 0},
                    IntervalCase{"FullWidthDigit", "５", 0},  // not a digit to atoi
                    IntervalCase{"TrailingText", "5分", 300000},
                    IntervalCase{"LeadingBlanks", "  5", 300000},
                    IntervalCase{"PlusSign", "+5", 300000}, IntervalCase{"Negative", "-3", 0},
                    IntervalCase{"TooLong", "99999", 0}, IntervalCase{"BeyondInt", "4294967296", 0},
                    IntervalCase{"Longest", "35791", 35791U * 60000U},
                    IntervalCase{"JustTooLong", "35792", 0}, IntervalCase{"One", "1", 60000}),
    [](const testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

using ScheduleSwitchTest = ScheduleWindowTest;

// Turning the switch on again reads the edit anew, so the second period is 7 minutes, not 5.
TEST_F(ScheduleSwitchTest, SwitchingOffKillsTheTimerAndOnAgainTakesTheNewInterval) {
    Start({});
    SwitchScheduleOn("5");
    ClickButton(dlg.m_checkSchedule);
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(HasScheduleTimer());

    SwitchScheduleOn("7");
    UINT period = 0;
    ASSERT_TRUE(HasScheduleTimer(&period));
    EXPECT_EQ(period, 7U * 60000U);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScheduleSwitchTest, ChangingTheIntervalLeavesARunningTimerAlone) {
    Start({});
    SwitchScheduleOn("5");
    // TypeText adds to the "5" already there, so the edit and the stored TIMER become "50". The
    // running timer keeps its 5 minutes.
    TypeText(dlg.m_editMinutes, "0");

    UINT period = 0;
    ASSERT_TRUE(HasScheduleTimer(&period));
    EXPECT_EQ(period, 300000U);
    EXPECT_EQ(StoredSetting("TIMER"), "50");
}

// A refused interval leaves the box ticked with no timer behind it. Unticking then raises no box,
// and the next try with 2 minutes sets 120000 ms.
TEST_F(ScheduleSwitchTest, RefusedIntervalUntickedSilentlyThenAcceptedOnNextTry) {
    Start({});
    SwitchScheduleOn("0");
    ClickButton(dlg.m_checkSchedule);  // off: the kill of no timer says nothing
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(boxes.boxes.size(), 1U);

    SwitchScheduleOn("2");
    UINT period = 0;
    ASSERT_TRUE(HasScheduleTimer(&period));
    EXPECT_EQ(period, 120000U);
    EXPECT_EQ(boxes.boxes.size(), 1U);
}

TEST_F(ScheduleSwitchTest, SwitchStartsOffWithoutTimerWhateverTheFileHolds) {
    // TIMER=1 in the file does not switch the schedule on at start.
    Start({"TIMER=1", "EMAILSW=1"});
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(HasScheduleTimer());
}

}  // namespace
