// Labels in the stand-in font keep their template rectangles: a text that
// fits shows whole on one line, a longer one wraps inside its rectangle and
// never runs over the control beside it.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <string>

#include "platform/ui/qt/WindowLayer.h"
#include "tests/platform/WindowTestDialog.h"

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

struct LabelCase {
    const char* name;
    int id;
    int x, y, cx, cy;
};

class DialogLabelRectTest : public DialogLabelTest,
                            public testing::WithParamInterface<LabelCase> {};

// A label never grows past its template rectangle, whatever its text.
TEST_P(DialogLabelRectTest, KeepsItsTemplateRectangle) {
    const LabelCase& c = GetParam();
    QLabel* label = Label(c.id);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), Pixels(c.x, c.y, c.cx, c.cy));
    EXPECT_TRUE(label->wordWrap());
}

INSTANTIATE_TEST_SUITE_P(Labels, DialogLabelRectTest,
                         testing::Values(LabelCase{"TooLongBesideAnEdit", kLabel1, 12, 14, 43, 8},
                                         LabelCase{"FitsOneLine", kLabel2, 12, 40, 60, 8},
                                         LabelCase{"SeveralLines", kLabel3, 12, 60, 100, 24}),
                         [](const testing::TestParamInfo<LabelCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DialogLabelTest, TooLongLabelStopsShortOfTheControlBesideIt) {
    QLabel* label = Label(kLabel1);
    ASSERT_NE(label, nullptr);
    ASSERT_GT(TextWidth(label), label->width());  // the case at hand
    EXPECT_LT(label->geometry().right(), dlg.GetControlWidget(kEditA)->x());
}

TEST_F(DialogLabelTest, TextThatFitsShowsWholeOnOneLine) {
    QLabel* label = Label(kLabel2);
    ASSERT_NE(label, nullptr);
    EXPECT_LE(TextWidth(label), label->contentsRect().width());
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
}

}  // namespace
