// The notification settings dialog: its template, what it shows, what OK
// writes (only the keys that changed) and what Cancel leaves, the range of
// each field, and its item in the menus of the e-mail switch and the minutes
// field, whose OK puts the settings to work at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "monitor/NotifyOptionsDlg.h"
#include "platform/ui/qt/WidgetLink.h"
#include "platform/ui/qt/WindowLayer.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/FakeDesktop.h"
#include "tests/uisupport/PopupMenuRecorder.h"
#include "tests/uisupport/TemplateControls.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

using Kind = ControlKind;

// Brings the dialog's protected controls into public scope so the tests can read and set them
// directly.
class TestNotifyOptionsDlg : public CNotifyOptionsDlg {
public:
    using CNotifyOptionsDlg::CNotifyOptionsDlg;
    using CNotifyOptionsDlg::m_checkAutostart;
    using CNotifyOptionsDlg::m_checkConfirmQuit;
    using CNotifyOptionsDlg::m_checkDesktop;
    using CNotifyOptionsDlg::m_checkScheduleAtStart;
    using CNotifyOptionsDlg::m_checkTray;
    using CNotifyOptionsDlg::m_comboMailMode;
    using CNotifyOptionsDlg::m_editDownAfter;
    using CNotifyOptionsDlg::m_editQuietFrom;
    using CNotifyOptionsDlg::m_editQuietTo;
    using CNotifyOptionsDlg::m_editRemind;
    using CNotifyOptionsDlg::m_editUpAfter;
};

// Template 131 in template order.
const ControlCase kControls[] = {
    {-1, Kind::kStatic, "停止とみなす連続失敗", 7, 9, 80, 8, false},
    {1100, Kind::kEdit, "1", 90, 7, 24, 14, true},
    {-1, Kind::kStatic, "回 (1～10)", 118, 9, 105, 8, false},
    {-1, Kind::kStatic, "復旧とみなす連続成功", 7, 27, 80, 8, false},
    {1101, Kind::kEdit, "1", 90, 25, 24, 14, true},
    {-1, Kind::kStatic, "回 (1～10)", 118, 27, 105, 8, false},
    {-1, Kind::kStatic, "停止中の再通知", 7, 45, 80, 8, false},
    {1102, Kind::kEdit, "0", 90, 43, 24, 14, true},
    {-1, Kind::kStatic, "分毎 (0 なら再通知しない)", 118, 45, 105, 8, false},
    {-1, Kind::kStatic, "通知しない時間帯", 7, 63, 80, 8, false},
    {1103, Kind::kEdit, "", 90, 61, 30, 14, true},
    {-1, Kind::kStatic, "～", 123, 63, 10, 8, false},
    {1104, Kind::kEdit, "", 135, 61, 30, 14, true},
    {-1, Kind::kStatic, "(HH:MM)", 169, 63, 54, 8, false},
    {-1, Kind::kStatic, "メール通知", 7, 81, 80, 8, false},
    {1105, Kind::kCombo, "", 90, 79, 133, 14, true},
    {1106, Kind::kCheck, "デスクトップに通知する", 7, 99, 216, 10, true},
    {1107, Kind::kCheck, "トレイにアイコンを表示する", 7, 113, 216, 10, true},
    {1108, Kind::kCheck, "起動したら定期チェックを始める", 7, 127, 216, 10, true},
    {1109, Kind::kCheck, "ログインしたら kelmar を起動する", 7, 141, 216, 10, true},
    {1110, Kind::kCheck, "定期チェック中の終了を確認する", 7, 155, 216, 10, true},
    {1, Kind::kPush, "OK", 118, 174, 50, 14, true},
    {2, Kind::kPush, "キャンセル", 173, 174, 50, 14, true},
};

// Clears first, so the typed text replaces the stored value rather than being added to it.
void SetField(CWnd& field, const std::string& text) {
    ClearByKeys(field);
    TypeText(field, text);
}

void ChooseMailMode(TestNotifyOptionsDlg& dlg, int index) {
    auto* combo = qobject_cast<QComboBox*>(dlg.m_comboMailMode.GetWidget());
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, because Qt emits that only for a user's choice; it
    // is emitted here so the dialog reacts as it would to a pick made with the mouse.
    emit combo->activated(index);
}

class NotifyOptionsDlgTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        FormSettingsPath();
        // The autostart entry of these settings goes nowhere real.
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    }
    // Unsets the variable and resets the path so later tests in the process do not inherit this
    // test's locations.
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
        unsetenv("XDG_CONFIG_HOME");
    }

    void WriteIni(const std::string& bytes) { WriteFileBytes(dir.File("KELMAR32.INI"), bytes); }
    std::string Ini() const { return ReadFileBytes(dir.File("KELMAR32.INI")); }
    void Open() {
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    void Press(int id) {
        // Each pressed button gets its own wrapper, kept in controls until the test ends.
        controls.emplace_back(std::make_unique<CWnd>());
        controls.back()->Attach(dlg.GetControlWidget(id), id);
        ClickButton(*controls.back());
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestNotifyOptionsDlg dlg;
    std::vector<std::unique_ptr<CWnd>> controls;
};

TEST_F(NotifyOptionsDlgTest, TemplateBuildsEveryControlInItsPlaceAndOrder) {
    Open();
    QWidget* window = dlg.GetWidget();
    EXPECT_EQ(window->windowTitle(), QString("通知の詳細設定"));
    const QFont font = window->font();
    EXPECT_EQ(window->size(), DialogUnitsToPixels(font, 0, 0, 230, 195).size());
    EXPECT_EQ(font.pointSize(), DialogFont(9).pointSize());
    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Rows are matched to children by position, so both the count and the order of creation are
    // checked.
    ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(kControls)));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ControlCase& c = kControls[i];
        QWidget* w = children[static_cast<qsizetype>(i)];
        SCOPED_TRACE(c.text);
        if (c.id != -1) {
            EXPECT_EQ(dlg.GetControlWidget(c.id), w);
        }
        EXPECT_TRUE(IsControlKind(w, c.kind));
        EXPECT_EQ(ControlText(w), QString::fromUtf8(c.text));
        EXPECT_EQ(w->geometry(), DialogUnitsToPixels(font, c.x, c.y, c.cx, c.cy));
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, c.tabStop);
    }
    auto* combo = qobject_cast<QComboBox*>(dlg.GetControlWidget(IDC_MAIL_MODE));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QString("失敗したチェックごとに送る"));
    EXPECT_EQ(combo->itemText(1), QString("状態が変わったときだけ送る"));
    // OK is the default button, which Enter in the dialog's fields activates.
    EXPECT_TRUE(qobject_cast<QPushButton*>(dlg.GetControlWidget(IDOK))->isDefault());
}

// With no file at all, the default check states: desktop, tray and confirm-on-quit ticked, the
// other two unticked.
TEST_F(NotifyOptionsDlgTest, ShowsTheDefaultsWithoutKeys) {
    Open();
    EXPECT_EQ(dlg.m_comboMailMode.GetCurSel(), 0);
    EXPECT_EQ(dlg.m_checkDesktop.GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.m_checkTray.GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.m_checkScheduleAtStart.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg.m_checkAutostart.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg.m_checkConfirmQuit.GetCheck(), BST_CHECKED);
}

TEST_F(NotifyOptionsDlgTest, ShowsTheStoredSettings) {
    WriteIni(
        "[KELMAR32]\r\nDOWNAFTER=3\r\nUPAFTER=2\r\nREMINDMIN=30\r\nQUIETFROM=22:00\r\n"
        "QUIETTO=6:00\r\nNOTIFYDESKTOP=0\r\nMAILMODE=1\r\nTRAYICON=0\r\nSCHEDULEATSTART=1\r\n"
        "AUTOSTART=1\r\nCONFIRMQUIT=0\r\n");
    Open();
    EXPECT_EQ(dlg.m_editDownAfter.GetWindowText(), "3");
    EXPECT_EQ(dlg.m_editUpAfter.GetWindowText(), "2");
    EXPECT_EQ(dlg.m_editRemind.GetWindowText(), "30");
    EXPECT_EQ(dlg.m_editQuietFrom.GetWindowText(), "22:00");
    // The stored "6:00" is shown padded as "06:00".
    EXPECT_EQ(dlg.m_editQuietTo.GetWindowText(), "06:00");
    EXPECT_EQ(dlg.m_comboMailMode.GetCurSel(), 1);
    EXPECT_EQ(dlg.m_checkDesktop.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg.m_checkTray.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg.m_checkScheduleAtStart.GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.m_checkAutostart.GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.m_checkConfirmQuit.GetCheck(), BST_UNCHECKED);
}

TEST_F(NotifyOptionsDlgTest, OkWithoutChangesLeavesTheFileAsItWas) {
    // DOWNAFTER=99 is out of the 1 to 10 range, yet the test expects OK with nothing changed to
    // end the dialog and leave the line, and every other byte, as it is.
    const std::string stored = "[KELMAR32]\r\nTIMER=15\r\nDOWNAFTER=99\r\nQUIETFROM=22:00\r\n";
    WriteIni(stored);
    Open();
    Press(IDOK);
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(Ini(), stored);
}

TEST_F(NotifyOptionsDlgTest, OkWritesOnlyTheChangedKeys) {
    WriteIni("[KELMAR32]\r\nTIMER=15\r\nUPAFTER=2\r\n");
    Open();
    SetField(dlg.m_editDownAfter, "4");
    SetField(dlg.m_editQuietFrom, "23:30");
    SetField(dlg.m_editQuietTo, "7:00");
    ChooseMailMode(dlg, 1);
    ClickButton(dlg.m_checkTray);
    ClickButton(dlg.m_checkConfirmQuit);
    Press(IDOK);
    EXPECT_EQ(dlg.EndCode(), IDOK);
    // Changed keys are added after the existing lines in field order; UPAFTER is untouched and
    // keeps its place, and "7:00" is written padded as "07:00".
    EXPECT_EQ(Ini(),
              "[KELMAR32]\r\nTIMER=15\r\nUPAFTER=2\r\nDOWNAFTER=4\r\nQUIETFROM=23:30\r\n"
              "QUIETTO=07:00\r\nMAILMODE=1\r\nTRAYICON=0\r\nCONFIRMQUIT=0\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(NotifyOptionsDlgTest, ClearingBothQuietTimesRemovesTheirKeys) {
    WriteIni("[KELMAR32]\r\nQUIETFROM=22:00\r\nQUIETTO=06:00\r\nTIMER=5\r\n");
    Open();
    ClearByKeys(dlg.m_editQuietFrom);
    ClearByKeys(dlg.m_editQuietTo);
    Press(IDOK);
    // Clearing both times removes both keys, and TIMER, which is not one of the dialog's keys, is
    // kept.
    EXPECT_EQ(Ini(), "[KELMAR32]\r\nTIMER=5\r\n");
}

TEST_F(NotifyOptionsDlgTest, CancelChangesNothing) {
    const std::string stored = "[KELMAR32]\r\nDOWNAFTER=2\r\n";
    WriteIni(stored);
    Open();
    SetField(dlg.m_editDownAfter, "5");
    ClickButton(dlg.m_checkAutostart);
    Press(IDCANCEL);
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
    EXPECT_EQ(Ini(), stored);
}

// A value out of its field's range: the box that names the range, the
// focus on the field, the dialog open and the file untouched.
struct BadCase {
    // Each of the two callbacks returns one of the dialog's edits, so a row can name the edit to
    // type into and, separately, the edit that should end up with the focus.
    const char* name;
    std::function<CEdit&(TestNotifyOptionsDlg&)> field;
    const char* text;
    std::function<CEdit&(TestNotifyOptionsDlg&)> focused;
    const char* message;
};

class NotifyOptionsRangeTest : public NotifyOptionsDlgTest,
                               public testing::WithParamInterface<BadCase> {};

TEST_P(NotifyOptionsRangeTest, RefusesWithTheRangeAndTheFocusOnTheField) {
    const BadCase& c = GetParam();
    const std::string stored = "[KELMAR32]\r\nTIMER=15\r\n";
    WriteIni(stored);
    Open();
    SetField(c.field(dlg), c.text);
    Press(IDOK);
    // Exactly one box, with the exact text, so a row that showed a second message would fail here.
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].text, c.message);
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_TRUE(HasFocus(c.focused(dlg)));
    EXPECT_EQ(Ini(), stored);
}

// Plain functions, so each row can name its edit without writing a lambda.
CEdit& Down(TestNotifyOptionsDlg& d) {
    return d.m_editDownAfter;
}
CEdit& Up(TestNotifyOptionsDlg& d) {
    return d.m_editUpAfter;
}
CEdit& Remind(TestNotifyOptionsDlg& d) {
    return d.m_editRemind;
}
CEdit& From(TestNotifyOptionsDlg& d) {
    return d.m_editQuietFrom;
}
CEdit& To(TestNotifyOptionsDlg& d) {
    return d.m_editQuietTo;
}

const char kDownMessage[] = "停止とみなす連続失敗は 1 から 10 までの数で入力してください。";
const char kUpMessage[] = "復旧とみなす連続成功は 1 から 10 までの数で入力してください。";
const char kRemindMessage[] = "再通知の間隔は 0 から 1440 までの分数で入力してください。";
const char kTimeMessage[] = "通知しない時間帯は 00:00 から 23:59 までの時刻で入力してください。";
const char kBothMessage[] =
    "通知しない時間帯は開始と終了を両方入力してください (両方空欄なら設定なし)。";

INSTANTIATE_TEST_SUITE_P(
    Fields, NotifyOptionsRangeTest,
    testing::Values(BadCase{"DownZero", Down, "0", Down, kDownMessage},
                    BadCase{"DownEleven", Down, "11", Down, kDownMessage},
                    BadCase{"DownEmpty", Down, "", Down, kDownMessage},
                    BadCase{"UpEleven", Up, "11", Up, kUpMessage},
                    BadCase{"RemindPastADay", Remind, "1441", Remind, kRemindMessage},
                    BadCase{"RemindEmpty", Remind, "", Remind, kRemindMessage},
                    BadCase{"FromNotATime", From, "25:00", From, kTimeMessage},
                    BadCase{"ToNotATime", To, "7", To, kTimeMessage},
                    BadCase{"OnlyFrom", From, "22:00", To, kBothMessage},
                    BadCase{"OnlyTo", To, "06:00", From, kBothMessage}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST_F(NotifyOptionsDlgTest, EqualQuietTimesAreRefused) {
    Open();
    SetField(dlg.m_editQuietFrom, "06:00");
    // "6:00" and "06:00" count as the same time after padding; the focus goes to the end-time
    // field.
    SetField(dlg.m_editQuietTo, "6:00");
    Press(IDOK);
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].text, "通知しない時間帯の開始と終了に同じ時刻は指定できません。");
    EXPECT_TRUE(HasFocus(dlg.m_editQuietTo));
}

// The menus of the e-mail switch and the minutes field.
class NotifyOptionsMenuTest : public testing::TestWithParam<int> {
protected:
    // The fake notifier and tray are handed to the monitor before it is created.
    void SetUp() override {
        ResetSettingsPathForTesting();
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        dlg.UseDesktop(&notifier, &tray);
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        dlg.GetWidget()->activateWindow();
    }
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
        unsetenv("XDG_CONFIG_HOME");
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    PopupMenuRecorder menus;
    FakeDesktopNotifier notifier;
    FakeTrayIcon tray;
    TestMonitorDlg dlg;
};

// The dialog opened from the menu; OK with the tray's box unticked takes
// the icon away at once.
TEST_P(NotifyOptionsMenuTest, ItemOpensTheDialogWhoseOkTakesEffect) {
    // Picks index 0 of any popup, which the test expects to be the notification settings item.
    menus.choose = [](const PopupMenuRequest&) { return 0; };
    std::string caption;
    // Queued before the menu opens; it runs inside the settings dialog's modal loop, where
    // activeModalWidget is that dialog. It then unticks the tray box and sends OK.
    QTimer::singleShot(0, [&] {
        auto* options =
            dynamic_cast<CNotifyOptionsDlg*>(LinkedWindow(QApplication::activeModalWidget()));
        ASSERT_NE(options, nullptr) << "no notification settings dialog runs";
        caption = options->GetWindowText();
        CWnd trayBox;
        trayBox.Attach(options->GetControlWidget(IDC_TRAY_ICON), IDC_TRAY_ICON);
        ClickButton(trayBox);
        // Detached so the local wrapper does not hold on to the control once the dialog closes it.
        trayBox.Detach();
        options->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    });
    QTimer guard;
    guard.setSingleShot(true);
    // Closes whatever modal widget is still open after 5000 ms, so a run that never finishes
    // cannot hang the test.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(5000);
    // The tray icon shows before the menu is used, so seeing it hidden at the end proves the OK
    // took effect at once.
    EXPECT_TRUE(tray.visible);
    QWidget* control = dlg.GetControlWidget(GetParam());
    control->setFocus();
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
    // sendEvent is synchronous: the menu, the dialog and its modal loop all finish before this
    // call returns.
    QApplication::sendEvent(control, &event);

    ASSERT_EQ(menus.menus.size(), 1U);
    ASSERT_FALSE(menus.menus[0].items.empty());
    EXPECT_EQ(menus.menus[0].items[0], "通知の詳細設定(&N)...");
    EXPECT_EQ(caption, "通知の詳細設定");
    // "(none)" is the value returned when the key is missing, so the check tells an absent key
    // apart from a written "0".
    EXPECT_EQ(ReadSetting("TRAYICON", "(none)"), "0");
    EXPECT_FALSE(tray.visible);
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Controls, NotifyOptionsMenuTest,
                         testing::Values(IDC_EMAIL_CHECK, IDC_MINUTES),
                         [](const testing::TestParamInfo<int>& info) {
                             // Gives each instance a readable name instead of the raw control
                             // identifier.
                             return info.param == IDC_EMAIL_CHECK ? std::string("EmailSwitch")
                                                                  : std::string("Minutes");
                         });

}  // namespace
