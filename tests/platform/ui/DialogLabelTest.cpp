// Labels in the stand-in font: a one-line label whose text runs wider than
// its rectangle shows it on one line, widened up to the next control beside
// it; a label of several lines wraps within its rectangle.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include "platform/ui/qt/WindowLayer.h"
#include "tests/platform/ui/WindowTestDialog.h"

namespace {

class DialogLabelTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterWindowTestTemplates();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }
    QLabel* Label(int id) const { return qobject_cast<QLabel*>(dlg.GetControlWidget(id)); }
    int TextWidth(const QLabel* label) const {
        return QFontMetrics(label->font()).horizontalAdvance(label->text());
    }
    QRect Pixels(int x, int y, int cx, int cy) const {
        return DialogUnitsToPixels(DialogFont(9), x, y, cx, cy);
    }

    CRecordingDlg dlg{kLabelsTemplate};
};

TEST_F(DialogLabelTest, LabelWithRoomGrowsToItsText) {
    QLabel* label = Label(kLabel2);
    ASSERT_NE(label, nullptr);
    ASSERT_GT(TextWidth(label), Pixels(0, 0, 60, 8).width());  // the case at hand
    EXPECT_FALSE(label->wordWrap());
    EXPECT_EQ(label->width(), TextWidth(label));
    EXPECT_EQ(label->pos(), Pixels(12, 40, 60, 8).topLeft());
    EXPECT_EQ(label->height(), Pixels(12, 40, 60, 8).height());
}

TEST_F(DialogLabelTest, LabelGrowsNoFurtherThanTheControlBesideIt) {
    QLabel* label = Label(kLabel1);
    ASSERT_NE(label, nullptr);
    const QRect edit = dlg.GetControlWidget(kEditA)->geometry();
    EXPECT_FALSE(label->wordWrap());
    EXPECT_GE(label->width(), Pixels(0, 0, 43, 8).width());
    EXPECT_LE(label->geometry().right(), edit.left() - 1);
    ASSERT_GT(TextWidth(label), edit.left() - label->x());  // the case at hand
    EXPECT_EQ(label->width(), edit.left() - label->x());
}

TEST_F(DialogLabelTest, LabelOfSeveralLinesWrapsInItsRectangle) {
    QLabel* label = Label(kLabel3);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->geometry(), Pixels(12, 60, 100, 24));
}

}  // namespace
