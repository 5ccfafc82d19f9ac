// The progress bar: a 16-bit range, a position kept inside it, and the bar
// shown at once as the control says.
#include <gtest/gtest.h>

#include <ostream>

#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <string>

#include "platform/ui/ProgressCtrl.h"
#include "tests/platform/WindowTestDialog.h"

namespace {

// Attaches a CProgressCtrl to the template's progress widget. Widget() views it as a QProgressBar,
// so tests can compare the control's state with what Qt shows.
class ProgressCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterWindowTestTemplates();
        dlg.CreateForTesting();
        bar.Attach(dlg.GetControlWidget(kProgress), kProgress);
        ASSERT_NE(Widget(), nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }
    QProgressBar* Widget() { return qobject_cast<QProgressBar*>(bar.GetWidget()); }

    CRecordingDlg dlg{kPlainTemplate};
    CProgressCtrl bar;
};

TEST_F(ProgressCtrlTest, StartsAtZeroOfAHundred) {
    EXPECT_EQ(Widget()->minimum(), 0);
    EXPECT_EQ(Widget()->maximum(), 100);
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_EQ(Widget()->value(), 0);
    // No percentage text is drawn on the bar.
    EXPECT_FALSE(Widget()->isTextVisible());
}

struct PosCase {
    WORD lower, upper;
    int set;
    int shown;
};

void PrintTo(const PosCase& c, std::ostream* os) {
    *os << c.lower << ".." << c.upper << " set " << c.set;
}

class ProgressPosTest : public ProgressCtrlTest, public testing::WithParamInterface<PosCase> {};

TEST_P(ProgressPosTest, PositionIsKeptInsideTheRange) {
    const PosCase& c = GetParam();
    bar.SetRange(c.lower, c.upper);
    bar.SetPos(c.set);
    EXPECT_EQ(bar.GetPos(), c.shown);
    EXPECT_EQ(Widget()->value(), c.shown);
    EXPECT_EQ(Widget()->minimum(), c.lower);
    EXPECT_EQ(Widget()->maximum(), c.upper);
}

// Out-of-range positions are clamped: 4 in 0..3 gives 3, −1 gives 0, and 0 in 5..10 gives 5. The
// 0..65535 case checks that the top of the WORD range is not wrapped to a negative value.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressPosTest,
                         testing::Values(PosCase{0, 3, 2, 2}, PosCase{0, 3, 3, 3},
                                         PosCase{0, 3, 4, 3}, PosCase{0, 3, -1, 0},
                                         PosCase{0, 8, 8, 8}, PosCase{0, 65535, 65535, 65535},
                                         PosCase{5, 10, 0, 5}));

TEST_F(ProgressCtrlTest, SetPosReturnsThePreviousPosition) {
    bar.SetRange(0, 10);
    // SetPos returns the old position, so the first call returns the starting 0.
    EXPECT_EQ(bar.SetPos(4), 0);
    EXPECT_EQ(bar.SetPos(7), 4);
}

TEST_F(ProgressCtrlTest, NarrowerRangePullsThePositionIn) {
    bar.SetRange(0, 10);
    bar.SetPos(9);
    // Shrinking to 0..3 pulls 9 down to 3, both in the control and in the widget.
    bar.SetRange(0, 3);
    EXPECT_EQ(bar.GetPos(), 3);
    EXPECT_EQ(Widget()->value(), 3);
}

TEST_F(ProgressCtrlTest, ControlWithoutWindowKeepsItsState) {
    // With no widget attached, the control keeps range and position itself: SetPos returns the old
    // 0 and GetPos returns the new 2.
    CProgressCtrl none;
    none.SetRange(0, 4);
    EXPECT_EQ(none.SetPos(2), 0);
    EXPECT_EQ(none.GetPos(), 2);
}

// An empty range (a sweep with nothing to sweep, a run over no hosts) shows
// the empty bar and keeps showing it; Qt's own drawing of equal bounds is an
// animated busy indicator.
struct EmptyRangeCase {
    const char* name;
    WORD lower, upper;
    int set;
};

void PrintTo(const EmptyRangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressEmptyRangeTest : public ProgressCtrlTest,
                               public testing::WithParamInterface<EmptyRangeCase> {
protected:
    // Renders the widget into a transparent ARGB image, so two drawings can be compared pixel for
    // pixel.
    QImage Drawn() {
        QImage image(Widget()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        Widget()->render(&image);
        return image;
    }
};

TEST_P(ProgressEmptyRangeTest, DrawsTheEmptyBarThatStaysStill) {
    const EmptyRangeCase& c = GetParam();
    bar.SetRange(0, 100);
    bar.SetPos(0);
    // The reference image is range 0..100 at position 0, the plain empty bar.
    const QImage empty = Drawn();
    bar.SetRange(c.lower, c.upper);
    bar.SetPos(c.set);
    // With equal bounds every position is pulled to the single allowed value, so setting 1 in 0..0
    // still reads 0.
    EXPECT_EQ(bar.GetPos(), c.lower);
    EXPECT_TRUE(Drawn() == empty);
    // A busy indicator moves with time; the empty bar does not.
    for (int i = 0; i < 5; ++i) {
        // Each 60 ms wait gives an animation timer time to fire. An empty bar must render the same
        // after every wait.
        QTest::qWait(60);
        EXPECT_TRUE(Drawn() == empty) << "after " << (i + 1) * 60 << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressEmptyRangeTest,
                         testing::Values(EmptyRangeCase{"ZeroToZero", 0, 0, 0},
                                         EmptyRangeCase{"ZeroToZeroSetOne", 0, 0, 1},
                                         EmptyRangeCase{"SevenToSeven", 7, 7, 7}),
                         [](const testing::TestParamInfo<EmptyRangeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
