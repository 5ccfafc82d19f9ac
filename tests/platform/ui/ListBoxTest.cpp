// The list box: unsorted lists keep the order of appending, sorted ones
// insert in text order; reads of a bad index give LB_ERR; the selection
// follows deletions and insertions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "platform/ui/ListBox.h"
#include "tests/platform/ui/WindowTestDialog.h"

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
    EXPECT_EQ(list.InsertString(-1, "end"), 3);
    EXPECT_EQ(list.InsertString(0, "first"), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"first", "b", "a", "b", "end"}));
}

TEST_F(ListBoxTest, BadIndexReadsGiveErrorAndLeaveTheText) {
    list.AddString("only");
    std::string text = "kept";
    EXPECT_EQ(list.GetText(1, text), LB_ERR);
    EXPECT_EQ(list.GetText(-1, text), LB_ERR);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(list.GetText(0, text), 4);
    EXPECT_EQ(text, "only");
    EXPECT_EQ(list.GetTextLen(0), 4);
    EXPECT_EQ(list.GetTextLen(5), LB_ERR);
    EXPECT_EQ(list.DeleteString(3), LB_ERR);
}

TEST_F(ListBoxTest, SelectionFollowsDeletionsAndInsertionsAndGoesWithReset) {
    for (const char* s : {"a", "b", "c"}) list.AddString(s);
    list.SetCurSel(1);
    list.InsertString(0, "z");
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.DeleteString(0), 3);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.DeleteString(1);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.SetCurSel(0);
    list.ResetContent();
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.SetCurSel(0), LB_ERR);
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
