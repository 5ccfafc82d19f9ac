// Context menu requests through the message tables (WM_CONTEXTMENU from the
// right button, the menu key and Shift+F10), pop-up menus and what their
// chosen item does, the controls' own menus where no table binds the
// request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTranslator>
#include <algorithm>

#include "platform/ui/ContextMenu.h"
#include "res/Resource.h"
#include "tests/platform/ui/WindowTestDialog.h"
#include "tests/uisupport/PopupMenuRecorder.h"

namespace {

// Only this command has an entry in the dialog's table; the third item uses kItemCommand + 1,
// which has none.
constexpr int kItemCommand = 4242;

// Records each request; tracks a menu of its own when menuFlags says so.
class CMenuDlg : public CRecordingDlg {
public:
    CMenuDlg() : CRecordingDlg(kPlainTemplate) {}

    // Control id and point of each context request that reaches the table, in arrival order.
    std::vector<std::pair<int, CPoint>> requests;
    // Empty: only record the request; set: also track the test menu with these flags.
    std::optional<UINT> menuFlags;
    // Starts at -1 so that a case where no menu is tracked cannot pass for FALSE or 0.
    BOOL tracked = -1;
    // Counts kItemCommand arriving through the table rather than as a return value.
    int commands = 0;

private:
    void OnContextMenu(CWnd* control, CPoint point) {
        requests.emplace_back(control->GetDlgCtrlID(), point);
        if (!menuFlags) return;
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kItemCommand, "項目(&I)");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kItemCommand + 1, "Other");
        // With TPM_RETURNCMD the result is the chosen command or 0; otherwise it is TRUE or FALSE,
        // and a chosen kItemCommand reaches OnItem through the table.
        tracked = menu.TrackPopupMenu(*menuFlags, point.x, point.y, this);
    }
    void OnItem() { ++commands; }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_MESSAGE_MAP(CMenuDlg, CRecordingDlg, OnContextMenuMessage<&CMenuDlg::OnContextMenu>(),
                      OnMenuCommand<&CMenuDlg::OnItem>(kItemCommand))

void RightClick(QWidget* w) {
    // A point inside the widget; the first test maps the same point to global coordinates to check
    // what the table receives.
    const QPoint at(4, 3);
    // The Mouse reason takes the right-button path, carrying the global position the table should
    // get as its point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
}

class PopupMenuTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterWindowTestTemplates();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    // Declared before dlg, so the recorder is constructed before the dialog and destroyed after
    // it.
    PopupMenuRecorder menus;
    CMenuDlg dlg;
};

TEST_F(PopupMenuTest, EveryWayOfAskingReachesTheTableWithControlAndPoint) {
    QWidget* edit = dlg.GetControlWidget(kEditA);
    QWidget* push = dlg.GetControlWidget(kPushX);
    RightClick(edit);
    push->setFocus();
    QTest::keyClick(push, Qt::Key_Menu);
    QTest::keyClick(push, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(push, Qt::Key_F10);  // F10 alone asks for nothing
    // Three requests: the right click, the menu key and Shift+F10.
    ASSERT_EQ(dlg.requests.size(), 3U);
    const QPoint global = edit->mapToGlobal(QPoint(4, 3));
    EXPECT_EQ(dlg.requests[0].first, kEditA);
    EXPECT_EQ(dlg.requests[0].second, (CPoint{global.x(), global.y()}));
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(dlg.requests[i].first, kPushX);
        // Keyboard requests carry the fixed kKeyboardContextPoint, not a position taken from the
        // mouse.
        EXPECT_EQ(dlg.requests[i].second, kKeyboardContextPoint);
    }
    // The table handled them: no control showed a menu of its own.
    EXPECT_TRUE(menus.menus.empty());
}

struct TrackCase {
    const char* name;
    UINT flags;
    int choice;
    BOOL tracked;
    int commands;
};

class TrackPopupMenuTest : public PopupMenuTest, public testing::WithParamInterface<TrackCase> {};

TEST_P(TrackPopupMenuTest, ChosenItemIsSentOrReturned) {
    const TrackCase& c = GetParam();
    dlg.menuFlags = c.flags;
    // choice is the index of the item the recorder picks: -1 dismisses the menu, and 1 is the
    // separator.
    menus.choose = [&c](const PopupMenuRequest&) { return c.choice; };
    RightClick(dlg.GetControlWidget(kEditA));
    ASSERT_EQ(menus.menus.size(), 1U);
    // The separator is recorded as an empty text.
    EXPECT_EQ(menus.menus[0].items, (std::vector<std::string>{"項目(&I)", "", "Other"}));
    EXPECT_EQ(dlg.tracked, c.tracked);
    EXPECT_EQ(dlg.commands, c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, TrackPopupMenuTest,
    testing::Values(TrackCase{"SentToOwner", TPM_LEFTALIGN, 0, TRUE, 1},
                    TrackCase{"Returned", TPM_RETURNCMD, 0, kItemCommand, 0},
                    TrackCase{"OtherReturned", TPM_RETURNCMD, 2, kItemCommand + 1, 0},
                    TrackCase{"Dismissed", TPM_LEFTALIGN, -1, FALSE, 0},
                    TrackCase{"DismissedReturnsZero", TPM_RETURNCMD, -1, 0, 0},
                    TrackCase{"SeparatorChoosesNothing", TPM_RETURNCMD, 1, 0, 0}),
    [](const testing::TestParamInfo<TrackCase>& info) { return info.param.name; });

// A dialog whose tables bind no request: edit fields show their own menu
// (also for Shift+F10), push buttons none.
TEST(UnboundContextMenuTest, EditFieldsShowTheirOwnMenu) {
    RegisterWindowTestTemplates();
    PopupMenuRecorder menus;
    CRecordingDlg dlg(kPlainTemplate);
    dlg.CreateForTesting();
    QWidget* edit = dlg.GetControlWidget(kEditA);
    RightClick(edit);
    ASSERT_EQ(menus.menus.size(), 1U);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.menus.size(), 2U);
    // The Shift+F10 menu is the edit field's own, with more entries than the three of the test
    // menu.
    EXPECT_GT(menus.menus[1].items.size(), 3U);
    RightClick(dlg.GetControlWidget(kPushX));
    // A push button shows no menu of its own, so the count stays at two.
    EXPECT_EQ(menus.menus.size(), 2U);
    dlg.DestroyForTesting();
}

// An edit field's menu under an item of ours, as the monitor window builds it.
class CEditMenuDlg : public CRecordingDlg {
public:
    CEditMenuDlg() : CRecordingDlg(kPlainTemplate) {}

private:
    void OnContextMenu(CWnd* control, CPoint point) {
        CMenu menu;
        // Builds the edit field's own menu, then puts our item and a separator above its first
        // entry by position.
        menu.CreateEditMenu(*control);
        menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, kItemCommand, "項目(&I)");
        menu.InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR);
        menu.TrackPopupMenu(TPM_LEFTALIGN, point.x, point.y, this);
    }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_MESSAGE_MAP(CEditMenuDlg, CRecordingDlg,
                      OnContextMenuMessage<&CEditMenuDlg::OnContextMenu>())

// A catalogue that gives the edit field's "Delete" the text under test.
class DeleteTranslator : public QTranslator {
public:
    // Installed on construction and removed on destruction, so the catalogue applies for exactly
    // the object's lifetime; the test creates it before the dialog builds any menu.
    explicit DeleteTranslator(QString text) : m_text(std::move(text)) {
        QCoreApplication::installTranslator(this);
    }
    ~DeleteTranslator() override { QCoreApplication::removeTranslator(this); }
    QString translate(const char*, const char* source, const char*, int) const override {
        // Only "Delete" is translated; a null QString for any other source means no translation,
        // so Qt keeps its source text.
        return QByteArrayView(source) == "Delete" ? m_text : QString();
    }
    bool isEmpty() const override { return false; }

private:
    QString m_text;
};

struct MenuKeyCase {
    const char* name;
    const char* translated;  // Qt's item as the catalogue gives it
    const char* shown;       // and as the menu shows it under ours
};

class EditMenuKeyTest : public testing::TestWithParam<MenuKeyCase> {};

TEST_P(EditMenuKeyTest, OurItemKeepsItsKeyAndQtsItemGivesItUp) {
    const MenuKeyCase& c = GetParam();
    RegisterWindowTestTemplates();
    const DeleteTranslator catalogue(QString::fromUtf8(c.translated));
    PopupMenuRecorder menus;
    CEditMenuDlg dlg;
    dlg.CreateForTesting();
    RightClick(dlg.GetControlWidget(kEditA));
    // The recorder already holds the items, so the dialog can go before they are checked.
    dlg.DestroyForTesting();
    ASSERT_EQ(menus.menus.size(), 1U);
    const std::vector<std::string>& items = menus.menus[0].items;
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], "項目(&I)");
    EXPECT_EQ(std::count(items.begin(), items.end(), c.shown), 1) << "no item \"" << c.shown << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, EditMenuKeyTest,
    testing::Values(MenuKeyCase{"JapaneseClash", "削除(&I)", "削除"},
                    MenuKeyCase{"WesternClash", "&Item", "Item"},
                    MenuKeyCase{"ClashInOtherCase", "d&ispose", "dispose"},
                    MenuKeyCase{"ClashWithShortcut", "削除(&I)\tDel", "削除\tDel"},
                    MenuKeyCase{"AmpersandItselfStays", "A&&B(&I)", "A&&B"},
                    MenuKeyCase{"OtherKeyStays", "削除(&D)", "削除(&D)"},
                    MenuKeyCase{"NoKeyStays", "削除", "削除"}),
    [](const testing::TestParamInfo<MenuKeyCase>& info) { return info.param.name; });

}  // namespace
