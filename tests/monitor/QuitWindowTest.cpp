// The monitor window on a real X server (Xvfb), keys from xdotool through
// it: with the schedule running a stray Enter in the host list asks before
// it ends the program, Cancel keeps the window and its schedule, and with
// the schedule off Enter ends it at once. Then the program itself, started
// twice on one settings directory: the second start raises the first
// window and ends. Skips where Xvfb or xdotool is missing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/WinApp.h"
#include "res/Resource.h"
#include "schedule/ScheduleRules.h"
#include "settings/SettingsFile.h"
#include "tests/support/ChildWait.h"
#include "tests/support/Prerequisite.h"
#include "tests/uisupport/UiTestSupport.h"
#include "tests/uisupport/XvfbDisplay.h"

extern char** environ;

namespace {

XvfbDisplay* g_display = nullptr;

const char kQuestion[] = "定期チェック中です。終了しますか？";

class QuitWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!g_display->Ready()) MISSING_PREREQUISITE(g_display->Missing());
        ResetSettingsPathForTesting();
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    // The window with the keyboard in its (empty) host list: Enter there
    // probes nothing.
    void OpenWithFocusInHostList() {
        WriteFileBytes(dir.File("KELMAR32.INI"), "[KELMAR32]\nTIMER=5\n");
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        dlg.GetWidget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.GetWidget()));
        dlg.m_listHosts.GetWidget()->setFocus();
        ASSERT_TRUE(HasFocus(dlg.m_listHosts));
    }
    // Enter through the X server, then the events until the window has
    // handled it (a box answered, or the window ended).
    void PressEnter(std::size_t boxesBefore) {
        ASSERT_TRUE(XKey("Return"));
        for (int round = 0; round < 200 && !dlg.IsEnded() && boxes.boxes.size() == boxesBefore;
             ++round) {
            ProcessEventsFor(20);
        }
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

TEST_F(QuitWindowTest, EnterInTheHostListAsksWhileTheScheduleRunsAndEndsAtOnceWhenItDoesNot) {
    OpenWithFocusInHostList();
    ClickButton(dlg.m_checkSchedule);
    ASSERT_TRUE(FindTimerForTesting(&dlg, kScheduleTimerId, nullptr));
    dlg.m_listHosts.GetWidget()->setFocus();

    boxes.answers = {IDCANCEL};
    PressEnter(0);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{kQuestion});
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_TRUE(FindTimerForTesting(&dlg, kScheduleTimerId, nullptr));

    ClickButton(dlg.m_checkSchedule);  // off
    dlg.m_listHosts.GetWidget()->setFocus();
    PressEnter(1);
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(boxes.boxes.size(), 1U);
}

// The program in a settings directory of its own, with no session bus and
// its runtime files in that directory.
pid_t StartProgram(const std::string& directory) {
    std::vector<std::string> env = {"DISPLAY=" + g_display->Display(),
                                    "QT_QPA_PLATFORM=xcb",
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kelmar",
                                    "XDG_RUNTIME_DIR=" + directory,
                                    "XDG_CONFIG_HOME=" + directory + "/config",
                                    "HOME=" + directory};
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = KELMAR32_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The windows on the root, as xwininfo lists them in their stacking order.
std::vector<unsigned long> RootWindows() {
    const std::string out = RunForOutput({"/usr/bin/xwininfo", "-root", "-children"});
    std::vector<unsigned long> ids;
    for (std::size_t at = out.find("\n     0x"); at != std::string::npos;
         at = out.find("\n     0x", at + 1)) {
        ids.push_back(std::stoul(out.substr(at + 6, 12), nullptr, 16));
    }
    return ids;
}

// A window's place in that list; -1 when it is not there.
long PlaceOf(const std::vector<unsigned long>& ids, unsigned long id) {
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return static_cast<long>(i);
    return -1;
}

// The id of a visible window of the process; 0 while it has none.
unsigned long WindowOf(pid_t pid) {
    const std::string out = RunForOutput(
        {kXdotool, "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "KELMAR"});
    return out.empty() ? 0 : std::stoul(out);
}

// The first start's window under another one; the second start brings it
// above, and ends.
TEST_F(QuitWindowTest, ASecondStartRaisesTheFirstWindowAndEnds) {
    if (access("/usr/bin/xwininfo", X_OK) != 0) MISSING_PREREQUISITE("x11-utils is not installed");
    WriteFileBytes(dir.File("KELMAR32.INI"), "[KELMAR32]\nTIMER=5\n");
    const pid_t first = StartProgram(dir.Path());
    ASSERT_GT(first, 0);
    unsigned long window = 0;
    for (int round = 0; round < 100 && window == 0; ++round) {
        window = WindowOf(first);
        if (window == 0) ProcessEventsFor(100);
    }
    ASSERT_NE(window, 0U) << "the first start shows no window";

    QWidget other;
    other.setWindowTitle("other");
    other.resize(600, 500);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const auto otherId = static_cast<unsigned long>(other.winId());
    const std::vector<unsigned long> before = RootWindows();
    const long firstBefore = PlaceOf(before, window);
    const long otherBefore = PlaceOf(before, otherId);
    ASSERT_GE(firstBefore, 0);
    ASSERT_GE(otherBefore, 0);

    const pid_t second = StartProgram(dir.Path());
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForChild(second, 20000), 0);
    bool flipped = false;
    for (int round = 0; round < 50 && !flipped; ++round) {
        const std::vector<unsigned long> after = RootWindows();
        flipped = (PlaceOf(after, window) < PlaceOf(after, otherId)) != (firstBefore < otherBefore);
        if (!flipped) ProcessEventsFor(100);
    }
    EXPECT_TRUE(flipped) << "the first window stayed under the other one";
    EXPECT_EQ(WaitForChild(first, 0), kChildStillRunning);
    kill(first, SIGTERM);
    if (WaitForChild(first, 10000) == kChildStillRunning) {
        kill(first, SIGKILL);
        WaitForChild(first, 10000);
    }
}

}  // namespace

// Xvfb first, so that the application connects to it on the xcb platform.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    XvfbDisplay display;
    g_display = &display;
    if (display.Ready()) {
        setenv("DISPLAY", display.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    InitWindowLayer();
    RegisterResources();
    return RUN_ALL_TESTS();
}
