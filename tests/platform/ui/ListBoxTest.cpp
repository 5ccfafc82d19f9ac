// The list box: unsorted lists keep the order of appending; reads of a bad
// index give an empty text; the operator's selection stays while lines are
// appended and goes with the content; a line too long for a list with item
// buttons ends in an ellipsis before its button.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <cstddef>

#include "platform/ui/ListBox.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "tests/platform/ui/WindowTestDialog.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

class ListBoxTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterWindowTestTemplates();
        dlg.CreateForTesting();
        list.Attach(dlg.GetControlWidget(kList), kList);
        ASSERT_NE(list.GetWidget(), nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(std::max(list.GetCount(), 0)));
        for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.GetText(i));
        return lines;
    }

    CRecordingDlg dlg{kPlainTemplate};
    CListBox list;
};

TEST_F(ListBoxTest, UnsortedListKeepsTheOrderOfAppending) {
    EXPECT_EQ(list.AddString("b"), 0);
    EXPECT_EQ(list.AddString("a"), 1);
    EXPECT_EQ(list.AddString("b"), 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "a", "b"}));
}

TEST_F(ListBoxTest, BadIndexReadsGiveAnEmptyText) {
    list.AddString("only");
    EXPECT_EQ(list.GetText(1), "");
    EXPECT_EQ(list.GetText(-1), "");
    EXPECT_EQ(list.GetText(0), "only");
}

TEST_F(ListBoxTest, SelectionStaysWhileLinesAreAppendedAndGoesWithReset) {
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    for (const char* s : {"a", "b", "c"}) list.AddString(s);
    SelectListItem(list, 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.AddString("d");
    EXPECT_EQ(list.GetCurSel(), 1);
    list.ResetContent();
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ListBoxTest, TextsKeepEveryCharacter) {
    const std::string line = "ERR \nHost not found: ホスト\n [11001]\t";
    list.AddString(line);
    EXPECT_EQ(list.GetText(0), line);
}

// The picture of the list's lines, buttons included.
QImage Picture(ListBoxWidget& widget, const std::string& line, CListBox& list) {
    list.ResetContent();
    list.AddString(line);
    widget.viewport()->repaint();
    return widget.viewport()->grab().toImage();
}

TEST_F(ListBoxTest, ALongLineIsElidedBeforeItsButtonAndClippedWithoutOne) {
    auto* widget = dynamic_cast<ListBoxWidget*>(list.GetWidget());
    ASSERT_NE(widget, nullptr);
    const std::string longLine(300, 'W');
    const QFontMetrics metrics = widget->fontMetrics();

    // Without buttons the line is cut where the list ends, as it always was:
    // its picture is not that of the line ending in an ellipsis.
    const int plainWidth = widget->viewport()->width() - 4;
    const std::string plainElided =
        metrics.elidedText(QString::fromStdString(longLine), Qt::ElideRight, plainWidth)
            .toStdString();
    EXPECT_NE(Picture(*widget, longLine, list), Picture(*widget, plainElided, list));

    list.SetItemButtons("テスト");
    list.AddString("x");
    QPushButton* button = widget->ItemButton(0);
    ASSERT_NE(button, nullptr);
    // The text ends 2 pixels short of the button.
    const int textWidth = button->x() - 3;
    const std::string elided =
        metrics.elidedText(QString::fromStdString(longLine), Qt::ElideRight, textWidth)
            .toStdString();
    ASSERT_NE(elided, longLine);
    EXPECT_EQ(Picture(*widget, longLine, list), Picture(*widget, elided, list));
    // A line that fits is shown whole.
    EXPECT_NE(Picture(*widget, "WW", list), Picture(*widget, "W", list));
}

TEST_F(ListBoxTest, ListWithoutWindowAnswersError) {
    CListBox none;
    EXPECT_EQ(none.AddString("x"), LB_ERR);
    EXPECT_EQ(none.GetCount(), LB_ERR);
    EXPECT_EQ(none.GetCurSel(), LB_ERR);
    EXPECT_EQ(none.GetText(0), "");
}

}  // namespace
