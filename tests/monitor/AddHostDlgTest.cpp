// Adding a host by name or IPv6 address: the host list's context menu item,
// however the menu is asked for, opens the dialog; what it takes is appended
// to the settings file and the list, what it refuses gets a box and adds
// nothing. The check of a host text, and the dialog's template.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "monitor/AddHostDlg.h"
#include "platform/ui/qt/WidgetLink.h"
#include "platform/ui/qt/WindowLayer.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/PopupMenuRecorder.h"
#include "tests/uisupport/TemplateControls.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

// The exact text of the host list's menu item, mnemonic and ellipsis included; recorded menus are
// compared with it and the recorder chooses by it.
const std::string kItem = "ホスト名・IPv6 アドレスの追加(&N)...";

// Names, IPv4 text, IPv6 with a zone that names a real interface, and upper-case hex are all
// taken. A colon makes the text be judged as IPv6, so "host:8080" and bracketed forms are bad
// addresses, while any space or tab, even a leading one, makes a bad name.
TEST(CheckHostTextTest, TakesNamesAndAddressesAndSaysWhatIsWrongWithTheRest) {
    const struct {
        std::string text;
        HostTextProblem problem;
    } cases[] = {
        {"server.example.jp", HostTextProblem::kNone},
        {"localhost", HostTextProblem::kNone},
        {"監視サーバ", HostTextProblem::kNone},
        {"192.0.2.1", HostTextProblem::kNone},
        {"2001:db8::1", HostTextProblem::kNone},
        {"2001:DB8:0:0:0:0:0:1", HostTextProblem::kNone},
        {"::ffff:192.0.2.1", HostTextProblem::kNone},
        {"fe80::1%lo", HostTextProblem::kNone},
        {"::1", HostTextProblem::kNone},
        {"", HostTextProblem::kEmpty},
        {"2001:db8::1::2", HostTextProblem::kBadIPv6},
        {"2001:db8::g", HostTextProblem::kBadIPv6},
        {"[2001:db8::1]", HostTextProblem::kBadIPv6},
        {"fe80::1%nosuchif0", HostTextProblem::kBadIPv6},
        {"host:8080", HostTextProblem::kBadIPv6},
        {"my host", HostTextProblem::kBadName},
        {" 2001:db8::1", HostTextProblem::kBadName},
        {"tab\there", HostTextProblem::kBadName},
        {std::string(255, 'a'), HostTextProblem::kNone},
        {std::string(256, 'a'), HostTextProblem::kTooLong},
        {std::string(127, 'a') + "あ", HostTextProblem::kNone},  // 129 bytes of code page 932
        {std::string(128, 'a') + std::string(64, 'x') +
             "ああああああああああああああああああああああああああああああああ",
         HostTextProblem::kTooLong},
    };
    // Length is counted in code page 932 bytes with a limit of 255: 255 'a' pass and 256 fail, and
    // each kana counts two bytes, so 127 'a' plus one kana is 129.
    for (const auto& c : cases) EXPECT_EQ(CheckHostText(c.text), c.problem) << c.text;
}

// The three ways a user can open a context menu; every menu test runs over all of them.
enum class Ask { kRightClick, kMenuKey, kShiftF10 };

// Focus is set first so the Menu key and Shift+F10 reach this control.
void AskForMenu(QWidget* control, Ask ask) {
    control->setFocus();
    switch (ask) {
        case Ask::kRightClick: {
            const QPoint at(5, 5);
            // The right click is a synthetic Mouse-reason context menu event at local (5, 5), with
            // the global point mapped from it.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
            QApplication::sendEvent(control, &event);
            break;
        }
        case Ask::kMenuKey:
            QTest::keyClick(control, Qt::Key_Menu);
            break;
        case Ask::kShiftF10:
            QTest::keyClick(control, Qt::Key_F10, Qt::ShiftModifier);
            break;
    }
}

class AddHostTest : public testing::Test {
protected:
    void SetUp() override {
        // Resetting the settings path before writing the file and again in TearDown keeps a test
        // from inheriting a path cached by the one before.
        ResetSettingsPathForTesting();
        WriteFileBytes(dir.File("KELMAR32.INI"),
                       "[KELMAR32]\r\nTIMER=15\r\nCOUNT=1\r\nKELMAR1=192.0.2.1\r\n");
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        dlg.GetWidget()->activateWindow();
    }
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
    }

    // Chooses the item from the host list's menu and runs act on the dialog
    // it opens; false when no such dialog ran.
    bool AddThrough(Ask ask, const std::function<void(CDialog&)>& act) {
        // The recorder will choose the add item from the next menu, which opens the modal dialog.
        menus.choose = PopupMenuRecorder::Item(kItem);
        bool opened = false;
        // This zero-delay timer runs inside the dialog's modal loop, finds the dialog through its
        // modal widget and records its caption. It ends the dialog with cancel if act left it
        // open, so the loop returns and AskForMenu comes back.
        QTimer::singleShot(0, [&] {
            auto* add = dynamic_cast<CAddHostDlg*>(LinkedWindow(QApplication::activeModalWidget()));
            if (add == nullptr) return;
            opened = true;
            caption = add->GetWindowText();
            act(*add);
            if (!add->IsEnded()) add->EndDialog(IDCANCEL);
        });
        // If the dialog never ends, the guard closes whatever modal widget is up after 5000 ms so
        // the run does not hang.
        QTimer guard;  // a fault must not leave a modal loop running
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        guard.start(5000);
        AskForMenu(dlg.m_listHosts.GetWidget(), ask);
        return opened;
    }

    // Return presses the default button, which is OK, so this submits the text as a user would.
    static void TypeAndPressEnter(CDialog& add, const char* text) {
        QWidget* field = add.GetControlWidget(IDC_HOST_TEXT);
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // The file is read as raw bytes so the CRLF line ends and key order are compared exactly.
    std::string Ini() const { return ReadFileBytes(dir.File("KELMAR32.INI")); }

    // The temp directory is declared first and the monitor window last, so the window is destroyed
    // before the directory and both recorders.
    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    PopupMenuRecorder menus;
    TestMonitorDlg dlg;
    // Filled by AddThrough with the caption of the last add dialog opened.
    std::string caption;
};

// Menus are only recorded, not chosen from, so each of the three requests adds one menu whose
// first item must be the add item.
TEST_F(AddHostTest, EveryWayOfAskingShowsTheItemFirstOnTheHostList) {
    for (const Ask ask : {Ask::kRightClick, Ask::kMenuKey, Ask::kShiftF10}) {
        AskForMenu(dlg.m_listHosts.GetWidget(), ask);
    }
    ASSERT_EQ(menus.menus.size(), 3U);
    for (const PopupMenuRequest& menu : menus.menus) {
        ASSERT_FALSE(menu.items.empty());
        EXPECT_EQ(menu.items.front(), kItem);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a dismissed menu opens nothing";
}

TEST_F(AddHostTest, AddressIsAppendedAsTypedAndTheListReloaded) {
    for (const Ask ask : {Ask::kRightClick, Ask::kMenuKey, Ask::kShiftF10}) {
        // The same address is added three times, once each way, and every addition is kept.
        ASSERT_TRUE(AddThrough(ask, [](CDialog& add) { TypeAndPressEnter(add, "2001:db8::1"); }));
    }
    EXPECT_EQ(caption, "ホスト名・IPv6 アドレスの追加");
    // The list is reloaded from the file after each addition, and duplicates are not merged.
    EXPECT_EQ(dlg.Hosts(),
              (std::vector<std::string>{"192.0.2.1", "2001:db8::1", "2001:db8::1", "2001:db8::1"}));
    // COUNT rises to 4 and the new keys follow KELMAR1 in order; the TIMER line is left as it was.
    EXPECT_EQ(Ini(),
              "[KELMAR32]\r\nTIMER=15\r\nCOUNT=4\r\nKELMAR1=192.0.2.1\r\nKELMAR2=2001:db8::1\r\n"
              "KELMAR3=2001:db8::1\r\nKELMAR4=2001:db8::1\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AddHostTest, NameAndZonedAddressAreTaken) {
    ASSERT_TRUE(
        AddThrough(Ask::kMenuKey, [](CDialog& add) { TypeAndPressEnter(add, "fe80::1%lo"); }));
    ASSERT_TRUE(AddThrough(Ask::kMenuKey,
                           [](CDialog& add) { TypeAndPressEnter(add, "v6only.example.jp"); }));
    EXPECT_EQ(dlg.Hosts(),
              (std::vector<std::string>{"192.0.2.1", "fe80::1%lo", "v6only.example.jp"}));
}

// Each bad text must give exactly its one box, keep the dialog open and return focus to the text
// field for a correction.
TEST_F(AddHostTest, BadTextGetsABoxAndAddsNothing) {
    const struct {
        const char* text;
        const char* box;
    } cases[] = {
        {"2001:db8::1::2", "IPv6 アドレスの形式が正しくありません。"},
        {"", "ホスト名または IPv6 アドレスを入力してください。"},
        {"my host", "ホスト名に空白や制御文字は使えません。"},
    };
    const std::string before = Ini();
    for (const auto& c : cases) {
        // Cleared per case so Texts holds only this case's box.
        boxes.boxes.clear();
        bool stayed = false;
        ASSERT_TRUE(AddThrough(Ask::kRightClick, [&](CDialog& add) {
            TypeAndPressEnter(add, c.text);
            // Read inside act, before AddThrough's fallback cancel would end the dialog.
            stayed = !add.IsEnded();
            EXPECT_EQ(add.GetWidget()->focusWidget(), add.GetControlWidget(IDC_HOST_TEXT))
                << c.text;
        })) << c.text;
        EXPECT_TRUE(stayed) << c.text << ": the dialog stays for a correction";
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box}) << c.text;
    }
    // Compared once after all cases, so none of the refused texts may have written anything.
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(dlg.Hosts(), std::vector<std::string>{"192.0.2.1"});
}

// The text is typed and then Escape closes the dialog, so nothing reaches the file or the list.
TEST_F(AddHostTest, CancelAddsNothing) {
    const std::string before = Ini();
    ASSERT_TRUE(AddThrough(Ask::kRightClick, [](CDialog& add) {
        QWidget* field = add.GetControlWidget(IDC_HOST_TEXT);
        QTest::keyClicks(field, "2001:db8::1");
        QTest::keyClick(field, Qt::Key_Escape);
    }));
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(dlg.Hosts(), std::vector<std::string>{"192.0.2.1"});
}

// Only the host list gets the add item; the results list and the address edit keep menus without
// it.
TEST_F(AddHostTest, OtherControlsKeepTheirMenus) {
    AskForMenu(dlg.m_listResults.GetWidget(), Ask::kRightClick);
    AskForMenu(dlg.m_editTo.GetWidget(), Ask::kRightClick);
    for (const PopupMenuRequest& menu : menus.menus) {
        for (const std::string& item : menu.items) EXPECT_NE(item, kItem);
    }
}

// Template 135 in template order.
const ControlCase kAddHostControls[] = {
    {-1, ControlKind::kStatic, "ホスト名または IPv6 アドレス", 7, 9, 216, 8, false},
    {1300, ControlKind::kEdit, "", 7, 20, 216, 14, true},
    {1301, ControlKind::kStatic, "例: server.example.jp、2001:db8::1、fe80::1%eth0", 7, 38, 216, 8,
     false},
    {1, ControlKind::kPush, "OK", 118, 54, 50, 14, true},
    {2, ControlKind::kPush, "キャンセル", 173, 54, 50, 14, true},
};

// The dialog must be 230 by 75 dialog units, converted with its own font. Its direct children must
// follow the template order, one for one.
TEST(AddHostDlgTemplateTest, BuildsEveryControlInItsPlaceWithOkAsDefault) {
    CAddHostDlg add;
    add.CreateForTesting();
    QWidget* window = add.GetWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString("ホスト名・IPv6 アドレスの追加"));
    const QFont font = window->font();
    EXPECT_EQ(window->size(), DialogUnitsToPixels(font, 0, 0, 230, 75).size());
    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(kAddHostControls)));
    for (std::size_t i = 0; i < std::size(kAddHostControls); ++i) {
        const ControlCase& c = kAddHostControls[i];
        QWidget* w = children[static_cast<qsizetype>(i)];
        SCOPED_TRACE(c.text);
        // A static with id -1 has no control id to look up, so only its kind, text, geometry and
        // tab stop are checked.
        if (c.id != -1) {
            EXPECT_EQ(add.GetControlWidget(c.id), w);
        }
        EXPECT_TRUE(IsControlKind(w, c.kind));
        EXPECT_EQ(ControlText(w), QString::fromUtf8(c.text));
        EXPECT_EQ(w->geometry(), DialogUnitsToPixels(font, c.x, c.y, c.cx, c.cy));
        // Tab stop is read from the TabFocus bit of the focus policy; the two statics must lack it
        // and the edit and buttons must have it.
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, c.tabStop);
    }
    // OK must be the default button so that Return in the text field submits.
    EXPECT_TRUE(qobject_cast<QPushButton*>(add.GetControlWidget(IDOK))->isDefault());
    add.DestroyForTesting();
}

}  // namespace
