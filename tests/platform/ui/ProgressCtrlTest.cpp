// The progress bar: a 16-bit range, a position kept inside it, and the bar
// shown at once as the control says.
#include <gtest/gtest.h>

#include <ostream>

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QImage>
#include <QProgressBar>
#include <string>

#include "platform/ui/ProgressCtrl.h"
#include "tests/platform/ui/WindowTestDialog.h"

namespace {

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
    EXPECT_FALSE(Widget()->isTextVisible());
}

struct PosCase {
    const char* name;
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

INSTANTIATE_TEST_SUITE_P(Cases, ProgressPosTest,
                         testing::Values(PosCase{"Inside", 0, 3, 2, 2},
                                         PosCase{"AtUpper", 0, 3, 3, 3},
                                         PosCase{"AboveUpper", 0, 3, 4, 3},
                                         PosCase{"BelowLower", 0, 3, -1, 0},
                                         PosCase{"UpperEight", 0, 8, 8, 8},
                                         PosCase{"Upper65535", 0, 65535, 65535, 65535},
                                         PosCase{"BelowRaisedLower", 5, 10, 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressCtrlTest, SetPosReturnsThePreviousPosition) {
    bar.SetRange(0, 10);
    EXPECT_EQ(bar.SetPos(4), 0);
    EXPECT_EQ(bar.SetPos(7), 4);
}

TEST_F(ProgressCtrlTest, NarrowerRangePullsThePositionIn) {
    bar.SetRange(0, 10);
    bar.SetPos(9);
    bar.SetRange(0, 3);
    EXPECT_EQ(bar.GetPos(), 3);
    EXPECT_EQ(Widget()->value(), 3);
}

TEST_F(ProgressCtrlTest, ControlWithoutWindowKeepsItsState) {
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

// The clock of Qt's animations (a busy indicator's among them), moved by
// the test instead of by time.
class ManualAnimationClock : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    ManualAnimationClock(const ManualAnimationClock&) = delete;
    ManualAnimationClock& operator=(const ManualAnimationClock&) = delete;

    // Moves the clock on; an animation started since the last call moves with
    // it (its start takes two posted events, the second posted by the first).
    void Advance(qint64 milliseconds) {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        m_elapsed += milliseconds;
        advance();
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

QImage DrawnImage(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

class ProgressEmptyRangeTest : public ProgressCtrlTest,
                               public testing::WithParamInterface<EmptyRangeCase> {
protected:
    QImage Drawn() { return DrawnImage(Widget()); }
    ManualAnimationClock clock;
};

// The clock drives what it should: Qt's own busy indicator moves with it.
TEST(ManualAnimationClockTest, MovesQtsBusyIndicator) {
    ManualAnimationClock clock;
    QProgressBar busy;
    busy.resize(200, 20);
    busy.setRange(0, 0);
    busy.show();  // an animation of a hidden widget stops
    const QImage before = DrawnImage(&busy);
    clock.Advance(300);
    EXPECT_FALSE(DrawnImage(&busy) == before);
}

TEST_P(ProgressEmptyRangeTest, DrawsTheEmptyBarThatStaysStill) {
    const EmptyRangeCase& c = GetParam();
    bar.SetRange(0, 100);
    bar.SetPos(0);
    const QImage empty = Drawn();
    bar.SetRange(c.lower, c.upper);
    bar.SetPos(c.set);
    EXPECT_EQ(bar.GetPos(), c.lower);
    EXPECT_TRUE(Drawn() == empty);
    // A busy indicator moves with time; the empty bar does not.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(60);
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
