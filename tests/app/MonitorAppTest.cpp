// The application's start: a socket layer that can't start shows one box
// and opens no window; otherwise the monitor window runs modally as the main
// window and start-up ends with it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/MonitorApp.h"
#include "platform/base/SocketInit.h"
#include "settings/SettingsFile.h"
#include "tests/support/ScopedSeam.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

class MonitorAppTest : public testing::Test {
protected:
    // The window keeps a history: its file goes to the test's folder, never
    // to the home folder.
    void SetUp() override {
        ResetSettingsPathForTesting();
        setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }

    std::string Ini() const { return ReadFileBytes(dir.File("KELMAR32.INI")); }
    bool IniExists() const { return access(dir.File("KELMAR32.INI").c_str(), F_OK) == 0; }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
};

TEST_F(MonitorAppTest, TitleIsTheProgramFileNameWithoutExtension) {
    EXPECT_EQ(AfxGetAppTitle(), "app_tests");
}

TEST_F(MonitorAppTest, SocketStartFailureShowsOneBoxAndOpensNoWindow) {
    const ScopedSeam socketInitFails(SetSocketInitFailureForTesting, true);
    bool windowOpened = false;
    QTimer watch;  // would see a window that a modal run opened
    QObject::connect(&watch, &QTimer::timeout, [&] {
        windowOpened = windowOpened || QApplication::activeModalWidget() != nullptr;
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    watch.start(50);
    CMonitorApp app;
    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_FALSE(windowOpened);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1U);
    const MessageBoxRequest& box = boxes.boxes[0];
    EXPECT_EQ(box.text, "Windows ｿｹｯﾄの初期化に失敗しました。");
    EXPECT_EQ(box.caption, AfxGetAppTitle());
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(box.type & 0x0F, MB_OK);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(IniExists());
    EXPECT_TRUE(SettingsPath().empty());  // never formed: nothing was read
    EXPECT_EQ(app.m_nExitCode, 1);        // what AfxWinMain hands to the process
}

TEST_F(MonitorAppTest, SocketStartFailureLeavesAnExistingFileAsItIs) {
    const std::string stored = "[KELMAR32]\nTO=\nCOUNT=1\nKELMAR1=a\n";
    WriteFileBytes(dir.File("KELMAR32.INI"), stored);
    const ScopedSeam socketInitFails(SetSocketInitFailureForTesting, true);
    CMonitorApp app;
    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(Ini(), stored);
}

TEST_F(MonitorAppTest, StartRunsTheMonitorWindowModallyAsMainWindowUntilItCloses) {
    CMonitorApp app;
    bool monitorIsMain = false;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        CWnd* main = AfxGetMainWnd();
        monitorIsMain = dynamic_cast<CMonitorDlg*>(main) != nullptr;
        QWidget* window = main ? main->GetWidget() : nullptr;
        modal = window != nullptr && window == QApplication::activeModalWidget();
        if (main) main->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    });
    QTimer guard;  // a run the message failed to end
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    guard.start(5000);
    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_TRUE(monitorIsMain);
    EXPECT_TRUE(modal);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Ini(), "[KELMAR32]\nTIMER=15\n");
    EXPECT_EQ(app.m_nExitCode, 0);
}

}  // namespace
