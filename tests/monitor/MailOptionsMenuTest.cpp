// The context menus of the monitor window's SMTP server field and test-send
// button: the item that opens the advanced mail settings sits at the top,
// whichever way the menu is asked for, and choosing it opens the dialog.
// Other controls keep their own menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "platform/ui/qt/WidgetLink.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/monitor/MailOptionsTestSupport.h"
#include "tests/uisupport/PopupMenuRecorder.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

const std::string kItem = "送信の詳細設定(&D)...";

enum class Ask { kRightClick, kMenuKey, kShiftF10 };

void AskForMenu(QWidget* control, Ask ask) {
    control->setFocus();
    switch (ask) {
        case Ask::kRightClick: {
            // What the window sends for a right click.
            const QPoint at(5, 5);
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

struct MenuCase {
    const char* name;
    int control;
    Ask ask;
    bool editMenu;  // the field's own editing items follow the item
};

class MailOptionsMenuTest : public testing::TestWithParam<MenuCase> {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        dlg.GetWidget()->activateWindow();
    }
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    PopupMenuRecorder menus;
    TestMonitorDlg dlg;
};

TEST_P(MailOptionsMenuTest, ItemOpensTheMailSettingsDialog) {
    const MenuCase& c = GetParam();
    dlg.m_editServer.SetWindowText("mail.example.test");
    menus.choose = [](const PopupMenuRequest&) { return 0; };
    std::string caption;
    bool opened = false;
    // The dialog asks the keyring while it opens, in a wait that lets posted
    // events through: look for it until it runs modal.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* options =
            dynamic_cast<CMailOptionsDlg*>(LinkedWindow(QApplication::activeModalWidget()));
        if (options == nullptr) return;
        poll.stop();
        opened = true;
        caption = options->GetWindowText();
        options->EndDialog(IDCANCEL);
    });
    poll.start(10);
    QTimer guard;  // a fault must not leave a modal loop running
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(5000);
    AskForMenu(dlg.GetControlWidget(c.control), c.ask);

    ASSERT_EQ(menus.menus.size(), 1U);
    const std::vector<std::string>& items = menus.menus[0].items;
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], kItem);
    if (c.editMenu) {
        // A separator, then the field's own items.
        ASSERT_GT(items.size(), 4U);
        EXPECT_EQ(items[1], "");
        EXPECT_FALSE(items[2].empty());
    } else {
        EXPECT_EQ(items.size(), 1U);
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(caption, "メール送信の詳細設定");
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MailOptionsMenuTest,
    testing::Values(MenuCase{"ServerRightClick", IDC_SMTP_SERVER, Ask::kRightClick, true},
                    MenuCase{"ServerMenuKey", IDC_SMTP_SERVER, Ask::kMenuKey, true},
                    MenuCase{"ServerShiftF10", IDC_SMTP_SERVER, Ask::kShiftF10, true},
                    MenuCase{"TestSendRightClick", IDC_TEST_SEND, Ask::kRightClick, false},
                    MenuCase{"TestSendMenuKey", IDC_TEST_SEND, Ask::kMenuKey, false},
                    MenuCase{"TestSendShiftF10", IDC_TEST_SEND, Ask::kShiftF10, false}),
    [](const testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

class OtherMenusTest : public MailOptionsMenuTest {};

// Dismissed: nothing opens. Other fields: their own menu without the item.
TEST_F(OtherMenusTest, DismissedMenuOpensNothingAndOtherFieldsKeepTheirMenu) {
    AskForMenu(dlg.GetControlWidget(IDC_SMTP_SERVER), Ask::kRightClick);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    AskForMenu(dlg.GetControlWidget(IDC_MAIL_TO), Ask::kRightClick);
    AskForMenu(dlg.GetControlWidget(IDC_SUBJECT), Ask::kShiftF10);
    ASSERT_EQ(menus.menus.size(), 3U);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_GT(menus.menus[i].items.size(), 3U);
        for (const std::string& item : menus.menus[i].items) EXPECT_NE(item, kItem);
    }
}

// The field's own items still act on it: Select All then Delete (in
// Japanese, from Qt's catalogue) empties it.
TEST_F(OtherMenusTest, EditItemsOfTheServerMenuActOnTheField) {
    dlg.m_editServer.SetWindowText("mail.example.test");
    for (const char* wanted : {"すべてを選択", "削除"}) {
        menus.choose = [wanted](const PopupMenuRequest& request) {
            for (std::size_t i = 0; i < request.items.size(); ++i)
                if (QString::fromStdString(request.items[i]).contains(QString::fromUtf8(wanted)))
                    return static_cast<int>(i);
            return -1;
        };
        AskForMenu(dlg.GetControlWidget(IDC_SMTP_SERVER), Ask::kMenuKey);
    }
    EXPECT_EQ(dlg.m_editServer.GetWindowText(), "");
}

// Qt's own items speak Japanese like the rest, and no two items of the menu
// share a key, so the key of ours always chooses ours.
TEST_F(OtherMenusTest, ServerMenuIsJapaneseAndEveryItemHasAKeyOfItsOwn) {
    AskForMenu(dlg.GetControlWidget(IDC_SMTP_SERVER), Ask::kRightClick);
    ASSERT_EQ(menus.menus.size(), 1U);
    const std::vector<std::string>& items = menus.menus[0].items;
    std::set<int> keys;
    bool copy = false;
    for (const std::string& item : items) {
        const QString text = QString::fromStdString(item);
        copy = copy || text.startsWith(QStringLiteral("コピー"));
        EXPECT_FALSE(text.contains(QStringLiteral("Copy"))) << item;
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) {
            EXPECT_TRUE(keys.insert(key[0].key()).second) << "key of " << item;
        }
    }
    EXPECT_TRUE(copy) << "no Japanese copy item: is qt6-translations-l10n installed?";
}

}  // namespace
