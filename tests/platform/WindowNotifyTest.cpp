// Which control notifications the window layer raises: a change on every
// programmatic text (also an unchanged one), no click for a programmatic
// check, selection changes only from the operator, focus loss of an edit.
#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Static.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "tests/platform/WindowTestDialog.h"

namespace {

using Events = std::vector<std::string>;

// Creates the plain dialog, activates it, and attaches the edits, check box and list by control
// id. A final Take clears whatever setup raised.
class WindowNotifyTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterWindowTestTemplates();
        dlg.CreateForTesting();
        QWidget* window = dlg.GetWidget();
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        // Without an active window, focus changes and key clicks do not deliver focus events, so
        // the kill-focus and keyboard tests would see nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        DDX(kEditA, editA);
        DDX(kEditB, editB);
        DDX(kCheck, check);
        DDX(kList, list);
        dlg.Take();
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    void DDX(int id, CWnd& control) { control.Attach(dlg.GetControlWidget(id), id); }
    // Gives the control focus and throws away whatever that raised, so the expectations count only
    // the action under test.
    void FocusAndForget(CWnd& control) {
        control.GetWidget()->setFocus();
        dlg.Take();
    }
    ListBoxWidget* ListWidget() { return dynamic_cast<ListBoxWidget*>(list.GetWidget()); }
    // Clicks the centre of the item's rectangle on the viewport, which is the widget that receives
    // item mouse events in a Qt item view.
    void ClickItem(int index) {
        QTest::mouseClick(ListWidget()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          ListWidget()->ItemRect(index).center());
    }

    CRecordingDlg dlg{kPlainTemplate};
    CEdit editA;
    CEdit editB;
    CButton check;
    CListBox list;
};

struct TextCase {
    const char* before;
    const char* after;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << "\"" << c.before << "\" to \"" << c.after << "\"";
}

class ProgrammaticTextTest : public WindowNotifyTest,
                             public testing::WithParamInterface<TextCase> {};

// Setting the text raises exactly one EN_CHANGE for edit A, even when the text equals what was
// there, as the "15"→"15" and ""→"" cases require.
TEST_P(ProgrammaticTextTest, RaisesExactlyOneChangeOfThatEdit) {
    editA.SetWindowText(GetParam().before);
    dlg.Take();
    editA.SetWindowText(GetParam().after);
    EXPECT_EQ(dlg.Take(), Events{"EN_CHANGE 101"});
    EXPECT_EQ(editA.GetWindowText(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Texts, ProgrammaticTextTest,
                         testing::Values(TextCase{"", "15"}, TextCase{"15", "15"}, TextCase{"", ""},
                                         TextCase{"abc", ""}, TextCase{"x", "送信先"}));

TEST_F(WindowNotifyTest, EveryKeystrokeInAnEditRaisesAChange) {
    editA.GetWidget()->setFocus();
    // Two typed characters and one Backspace give three changes, one per keystroke, leaving "a".
    QTest::keyClicks(editA.GetWidget(), "ab");
    QTest::keyClick(editA.GetWidget(), Qt::Key_Backspace);
    EXPECT_EQ(dlg.Take(), (Events{"EN_CHANGE 101", "EN_CHANGE 101", "EN_CHANGE 101"}));
    EXPECT_EQ(editA.GetWindowText(), "a");
}

TEST_F(WindowNotifyTest, TextOfOtherControlsRaisesNothing) {
    // Setting text on the check box or on push button X raises nothing.
    check.SetWindowText("Other");
    CButton push;
    push.Attach(dlg.GetControlWidget(kPushX), kPushX);
    push.SetWindowText("Y");
    EXPECT_TRUE(dlg.Take().empty());
    EXPECT_EQ(check.GetWindowText(), "Other");
}

TEST_F(WindowNotifyTest, LeavingAnEditRaisesOneKillFocus) {
    editA.GetWidget()->setFocus();
    dlg.Take();
    editB.GetWidget()->setFocus();
    // Only A's kill focus is logged; B has no kill-focus entry in the map, so moving focus back to
    // A logs nothing.
    EXPECT_EQ(dlg.Take(), Events{"EN_KILLFOCUS 101"});
    editA.GetWidget()->setFocus();
    EXPECT_TRUE(dlg.Take().empty());
}

TEST_F(WindowNotifyTest, SetCheckRaisesNoClick) {
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    // Setting the same state twice, and then unchecking, raise nothing either.
    check.SetCheck(BST_CHECKED);
    check.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(dlg.Take().empty());
}

// The whole rectangle of a check box takes the click, as on the platform,
// not only its box and label.
TEST_F(WindowNotifyTest, OperatorClickOnCheckBoxRaisesOneClickAfterToggling) {
    FocusAndForget(check);
    QTest::mouseClick(check.GetWidget(), Qt::LeftButton);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.Take(), Events{"BN_CLICKED 103"});
    // The point (2,2) is at the corner of the control's rectangle, yet it still toggles the box
    // and clicks.
    QTest::mouseClick(check.GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg.Take(), Events{"BN_CLICKED 103"});
    // Space toggles the box and raises a click just as the mouse does.
    QTest::keyClick(check.GetWidget(), Qt::Key_Space);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.Take(), Events{"BN_CLICKED 103"});
}

TEST_F(WindowNotifyTest, ProgramSelectionAndContentChangesRaiseNoSelectionChange) {
    list.AddString("a");
    list.AddString("b");
    // The selection is set directly on the widget, not through an operator action, so no change is
    // expected.
    ListWidget()->SetCurSel(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.AddString("c");
    ListWidget()->SetCurSel(-1);
    list.ResetContent();
    EXPECT_TRUE(dlg.Take().empty());
}

TEST_F(WindowNotifyTest, EveryOperatorClickOnAnItemRaisesSelectionChange) {
    for (const char* text : {"a", "b", "c"}) list.AddString(text);
    FocusAndForget(list);
    ClickItem(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    // A click on the item that is already selected still raises a change.
    ClickItem(1);  // the same item again
    ClickItem(2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(dlg.Take(), (Events{"LBN_SELCHANGE 105", "LBN_SELCHANGE 105", "LBN_SELCHANGE 105"}));
}

TEST_F(WindowNotifyTest, KeysRaiseSelectionChangeOnlyWhenTheSelectionMoves) {
    for (const char* text : {"a", "b", "c"}) list.AddString(text);
    QWidget* w = list.GetWidget();
    FocusAndForget(list);
    // From here: Up at the top, and Home on item 0, do not move the selection. End moves it to
    // item 2 and raises the second change, and Down at the bottom raises nothing.
    QTest::keyClick(w, Qt::Key_Down);  // nothing selected: the first item
    EXPECT_EQ(list.GetCurSel(), 0);
    QTest::keyClick(w, Qt::Key_Up);  // already at the top
    QTest::keyClick(w, Qt::Key_Home);
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(list.GetCurSel(), 2);
    QTest::keyClick(w, Qt::Key_Down);  // already at the bottom
    EXPECT_EQ(dlg.Take(), (Events{"LBN_SELCHANGE 105", "LBN_SELCHANGE 105"}));
}

TEST_F(WindowNotifyTest, DoubleClickOnAnItemRaisesDoubleClick) {
    list.AddString("a");
    QTest::mouseDClick(ListWidget()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       ListWidget()->ItemRect(0).center());
    // Count checks only the double-click entry, so other events raised by the presses do not
    // affect the result.
    EXPECT_EQ(dlg.Count("LBN_DBLCLK 105"), 1);
}

TEST_F(WindowNotifyTest, ClickOnAnEmptyListRaisesNothing) {
    FocusAndForget(list);
    // Clicking where item 0 would be in an empty list selects nothing and raises nothing.
    ClickItem(0);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_TRUE(dlg.Take().empty());
}

TEST_F(WindowNotifyTest, WindowBeingDestroyedGetsNoNotification) {
    editA.GetWidget()->setFocus();
    dlg.Take();
    // Edit A has focus when the dialog is destroyed. The log must stay empty anyway, and both
    // widget pointers must become null.
    dlg.DestroyForTesting();  // the edit loses the focus as it goes
    EXPECT_TRUE(dlg.Take().empty());
    EXPECT_EQ(editA.GetWidget(), nullptr);
    EXPECT_EQ(dlg.GetControlWidget(kEditA), nullptr);
}

TEST_F(WindowNotifyTest, TabFollowsTemplateOrderSkippingStaticsAndGroups) {
    // The order follows the template. The static label, group box and progress bar are skipped
    // because they lack WS_TABSTOP, and after Cancel the focus wraps back to edit A.
    const int order[] = {kEditA, kEditB, kCheck, kPushX, kList, IDCANCEL, kEditA};
    dlg.GetControlWidget(order[0])->setFocus();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dlg.GetControlWidget(order[i])) << "step " << i;
    }
    // Backtab from edit A wraps back to Cancel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetControlWidget(IDCANCEL));
}

TEST_F(WindowNotifyTest, InitialFocusIsTheFirstTabStop) {
    // Edit A is the first item in the template with WS_TABSTOP.
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetControlWidget(kEditA));
}

}  // namespace
