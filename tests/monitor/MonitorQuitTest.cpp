// Ending the monitor window while its schedule runs: every way of ending it
// asks first, Cancel keeps the window and the schedule, OK ends as before;
// with the schedule off, or the question switched off, it ends at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/ui/qt/WidgetLink.h"
#include "res/Resource.h"
#include "schedule/ScheduleRules.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/FakeDesktop.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

const char kQuestion[] = "定期チェック中です。終了しますか？";

struct Way {
    const char* name;
    std::function<void(TestMonitorDlg&, FakeTrayIcon&)> end;
    INT_PTR endCode;
};

void EnterIn(CWnd& control) {
    control.GetWidget()->setFocus();
    QTest::keyClick(control.GetWidget(), Qt::Key_Return);
}

const Way kWays[] = {
    {"EnterInHostList", [](TestMonitorDlg& d, FakeTrayIcon&) { EnterIn(d.m_listHosts); }, IDOK},
    {"EnterInMinutes", [](TestMonitorDlg& d, FakeTrayIcon&) { EnterIn(d.m_editMinutes); }, IDOK},
    {"Escape",
     [](TestMonitorDlg& d, FakeTrayIcon&) {
         QTest::keyClick(d.m_checkSchedule.GetWidget(), Qt::Key_Escape);
     },
     IDCANCEL},
    {"ExitButton",
     [](TestMonitorDlg& d, FakeTrayIcon&) {
         QTest::mouseClick(d.GetControlWidget(IDCANCEL), Qt::LeftButton);
     },
     IDCANCEL},
    {"CloseBox", [](TestMonitorDlg& d, FakeTrayIcon&) { d.GetWidget()->close(); }, IDCANCEL},
    {"TrayQuit", [](TestMonitorDlg&, FakeTrayIcon& t) { t.menu.quit(); }, IDCANCEL},
};

struct QuitCase {
    const Way* way;
    bool scheduleOn;
    bool confirmQuit;
};

std::string CaseName(const testing::TestParamInfo<QuitCase>& info) {
    return std::string(info.param.way->name) +
           (info.param.scheduleOn ? "ScheduleOn" : "ScheduleOff") +
           (info.param.confirmQuit ? "" : "NoQuestion");
}

std::vector<QuitCase> AllCases() {
    std::vector<QuitCase> cases;
    for (const Way& way : kWays)
        for (bool on : {true, false})
            for (bool confirm : {true, false}) cases.push_back({&way, on, confirm});
    return cases;
}

class MonitorQuitTest : public testing::TestWithParam<QuitCase> {
protected:
    void SetUp() override { ResetSettingsPathForTesting(); }
    void TearDown() override { dlg.DestroyForTesting(); }

    // The modal run with the action inside it; a guard ends a run the
    // action failed to end.
    INT_PTR RunModal(const std::function<void()>& act) {
        QTimer::singleShot(0, act);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] { dlg.EndDialog(-99); });
        guard.start(5000);
        return dlg.DoModal();
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    FakeTrayIcon tray;
    TestMonitorDlg dlg;
};

TEST_P(MonitorQuitTest, AsksOnlyWhileTheScheduleRuns) {
    const QuitCase& c = GetParam();
    WriteFileBytes(dir.File("KELMAR32.INI"), c.confirmQuit
                                                 ? "[KELMAR32]\nTIMER=5\n"
                                                 : "[KELMAR32]\nTIMER=5\nCONFIRMQUIT=0\n");
    dlg.UseDesktop(nullptr, &tray);
    const bool asks = c.scheduleOn && c.confirmQuit;
    bool keptAfterCancel = false;
    bool scheduleKept = false;
    boxes.answers = {IDCANCEL, IDOK};
    const INT_PTR code = RunModal([&] {
        if (c.scheduleOn) ClickButton(dlg.m_checkSchedule);
        c.way->end(dlg, tray);
        if (!asks) return;
        keptAfterCancel = dlg.GetWidget() != nullptr && !dlg.IsEnded();
        scheduleKept = FindTimerForTesting(&dlg, kScheduleTimerId, nullptr);
        c.way->end(dlg, tray);  // answered OK this time
    });
    EXPECT_EQ(code, c.way->endCode);
    EXPECT_EQ(dlg.GetWidget(), nullptr);
    if (!asks) {
        EXPECT_TRUE(boxes.boxes.empty());
        return;
    }
    EXPECT_TRUE(keptAfterCancel);
    EXPECT_TRUE(scheduleKept);
    ASSERT_EQ(boxes.boxes.size(), 2U);
    EXPECT_EQ(boxes.boxes[0].text, kQuestion);
    EXPECT_EQ(boxes.boxes[0].caption, AfxGetAppTitle());
    EXPECT_EQ(boxes.boxes[0].type, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
}

INSTANTIATE_TEST_SUITE_P(Ways, MonitorQuitTest, testing::ValuesIn(AllCases()), CaseName);

// A switch turned on with an interval that runs no timer, then off again:
// nothing runs, nothing is asked.
TEST_F(MonitorQuitTest, ScheduleThatNeverStartedOrWasStoppedAsksNothing) {
    WriteFileBytes(dir.File("KELMAR32.INI"), "[KELMAR32]\nTIMER=0\n");
    const INT_PTR code = RunModal([&] {
        ClickButton(dlg.m_checkSchedule);  // refused: the interval box
        dlg.m_editMinutes.SetWindowText("5");
        ClickButton(dlg.m_checkSchedule);  // off
        ClickButton(dlg.m_checkSchedule);  // on
        ClickButton(dlg.m_checkSchedule);  // off
        QTest::keyClick(dlg.m_checkSchedule.GetWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(code, IDCANCEL);
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].text, kIntervalMessage);
}

}  // namespace

namespace {

// While a dialog of the window is open the tray's items only bring the
// window to the front: nothing ends, pings or switches under the dialog.
TEST_F(MonitorQuitTest, TheTraysItemsWaitWhileADialogOfTheWindowIsOpen) {
    WriteFileBytes(dir.File("KELMAR32.INI"), "[KELMAR32]\nTIMER=5\n");
    dlg.UseDesktop(nullptr, &tray);
    bool endedUnderTheDialog = true;
    bool switchedUnderTheDialog = true;
    const INT_PTR code = RunModal([&] {
        ClickButton(dlg.m_checkSchedule);
        QTimer::singleShot(0, [&] {
            auto* options = LinkedWindow(QApplication::activeModalWidget());
            ASSERT_NE(options, nullptr);
            ASSERT_NE(options, &dlg);
            tray.menu.quit();
            tray.menu.toggleSchedule();
            tray.menu.pingNow();
            endedUnderTheDialog = dlg.IsEnded();
            switchedUnderTheDialog = !FindTimerForTesting(&dlg, kScheduleTimerId, nullptr);
            dynamic_cast<CDialog*>(options)->EndDialog(IDCANCEL);
        });
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDM_NOTIFY_OPTIONS, 0));
        dlg.EndDialog(7);
    });
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(endedUnderTheDialog);
    EXPECT_FALSE(switchedUnderTheDialog);
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
