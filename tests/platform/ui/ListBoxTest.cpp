// The list box: unsorted lists keep the order of appending; reads of a bad
// index give an empty text; the operator's selection stays while lines are
// appended and goes with the content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "platform/ui/ListBox.h"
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

TEST_F(ListBoxTest, ListWithoutWindowAnswersError) {
    CListBox none;
    EXPECT_EQ(none.AddString("x"), LB_ERR);
    EXPECT_EQ(none.GetCount(), LB_ERR);
    EXPECT_EQ(none.GetCurSel(), LB_ERR);
    EXPECT_EQ(none.GetText(0), "");
}

}  // namespace
