// The monitor window on a real X server (Xvfb) and real sockets among the
// test hosts: clicks come from xdotool through the X server, so the X11 event
// dispatcher paths of a blocking wait run, which no offscreen test reaches.
// Skips where Xvfb or xdotool is missing or the test hosts are not there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/BlockingWait.h"
#include "platform/text/Cp932.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/net/TestHosts.h"
#include "tests/support/ChildWait.h"
#include "tests/support/Prerequisite.h"
#include "tests/uisupport/UiTestSupport.h"

extern char** environ;

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr int kDisplayFd = 3;  // where Xvfb writes its display number

// Starts a program with its standard output and error on /dev/null and an
// optional pipe end as descriptor kDisplayFd; -1 when it did not start.
pid_t Spawn(const std::vector<std::string>& args, int displayFd = -1) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, kDisplayFd);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// An Xvfb server of this test's own, on a free display it picks itself.
class XvfbDisplay {
public:
    XvfbDisplay() {
        if (!testhosts::Available()) return;  // the test skips before it needs one
        if (access(kXvfb, X_OK) != 0) {
            m_missing = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        if (access(kXdotool, X_OK) != 0) {
            m_missing = "xdotool is not installed (Debian package xdotool)";
            return;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        m_pid = Spawn({kXvfb, "-displayfd", std::to_string(kDisplayFd), "-nolisten", "tcp",
                       "-screen", "0", "1024x768x24"},
                      fds[1]);
        close(fds[1]);
        m_display = ReadDisplay(fds[0]);
        close(fds[0]);
        m_missing = m_display.empty() ? "Xvfb did not start" : "";
    }
    ~XvfbDisplay() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        if (WaitForChild(m_pid, 10000) == kChildStillRunning) {
            kill(m_pid, SIGKILL);
            WaitForChild(m_pid, 10000);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ready() const { return m_missing.empty(); }
    const std::string& Missing() const { return m_missing; }
    const std::string& Display() const { return m_display; }

private:
    // ":N" once Xvfb accepts connections and writes N, empty when it does not
    // within 20 s.
    static std::string ReadDisplay(int fd) {
        std::string number;
        for (int round = 0; round < 200 && number.find('\n') == std::string::npos; ++round) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[16];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return {};
            number.append(buf, static_cast<std::size_t>(n));
        }
        if (number.find('\n') == std::string::npos) return {};
        return ":" + number.substr(0, number.find('\n'));
    }

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_missing = "Xvfb could not be started";
};

XvfbDisplay* g_display = nullptr;

// A left click through the X server at the middle of the widget; returns
// once the server has it. The server takes xdotool's test input in order, so
// the click lands where the move put the pointer (--sync would wait for a
// move forever when the pointer is there already).
bool XClickAt(QWidget* widget, QPoint point, int button = 1) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, point);
    const pid_t pid =
        Spawn({kXdotool, "mousemove", "--window", std::to_string(window->winId()),
               std::to_string(at.x()), std::to_string(at.y()), "click", std::to_string(button)});
    return pid > 0 && WaitForChild(pid, 10000) == 0;
}

bool XClick(QWidget* widget) {
    return XClickAt(widget, widget->rect().center());
}

// xdotool with these arguments, to its end.
bool Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), kXdotool);
    const pid_t pid = Spawn(args);
    return pid > 0 && WaitForChild(pid, 10000) == 0;
}

// Runs the action at the first paint of the widget that shows the text.
class OnPaintShowing : public QObject {
public:
    OnPaintShowing(CWnd& control, std::string prefix, std::function<void()> action)
        : m_control(control), m_prefix(std::move(prefix)), m_action(std::move(action)) {
        m_control.GetWidget()->installEventFilter(this);
    }
    ~OnPaintShowing() override {
        if (QWidget* widget = m_control.GetWidget()) widget->removeEventFilter(this);
    }
    OnPaintShowing(const OnPaintShowing&) = delete;
    OnPaintShowing& operator=(const OnPaintShowing&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_action &&
            m_control.GetWindowText().starts_with(m_prefix)) {
            std::exchange(m_action, nullptr)();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CWnd& m_control;
    std::string m_prefix;
    std::function<void()> m_action;
};

class RealWindowTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_HOSTS();
        if (!g_display->Ready()) MISSING_PREREQUISITE(g_display->Missing());
        ResetSettingsPathForTesting();
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    void OpenWithHost(const std::string& host) {
        OpenWithFile("[KELMAR32]\nCOUNT=1\nKELMAR1=" + Utf8ToCp932(host) + "\n");
    }
    void OpenWithFile(const std::string& ini) {
        WriteFileBytes(dir.File("KELMAR32.INI"), ini);
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()));
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

// A click on the ping button while the silent host's probe waits is read
// from the X server during the wait but handled only after the run: one run
// follows the other, none runs inside it, and the second ends as the first.
TEST_F(RealWindowTest, PingClickDuringAProbeRunsOnceTheRunHasEnded) {
    OpenWithHost(testhosts::kSilent);
    QWidget* ping = dlg.m_btnPing.GetWidget();
    std::vector<bool> clickedInsideAWait;
    QObject::connect(qobject_cast<QAbstractButton*>(ping), &QAbstractButton::clicked,
                     [&] { clickedInsideAWait.push_back(InBlockingWait()); });
    bool secondClickSent = false;
    const OnPaintShowing during(dlg.m_staticStatus, "Now Pinging",
                                [&] { secondClickSent = XClick(ping); });

    ASSERT_TRUE(XClick(ping));
    for (int round = 0; round < 400 && clickedInsideAWait.size() < 2; ++round) ProcessEventsFor(50);

    EXPECT_TRUE(secondClickSent);
    EXPECT_EQ(clickedInsideAWait, (std::vector<bool>{false, false}));
    const std::vector<std::string> lines = dlg.Results();
    EXPECT_THAT(lines, testing::ElementsAre("", testing::HasSubstr(testhosts::kSilent),
                                            testing::MatchesRegex("ERR TimeOut \\[[0-9]+\\]\t"),
                                            std::string(45, '-') + "\t"));
    EXPECT_TRUE(boxes.boxes.empty());
}

// An operator adds an IPv6 host through the host list's menu (right click,
// the item's key), types it into the dialog and presses Enter, then clicks
// it: the probe's lines carry the address, and the settings file keeps it.
TEST_F(RealWindowTest, IPv6HostAddedThroughTheHostListMenuIsProbedWhenClicked) {
    OpenWithFile("[KELMAR32]\nTIMER=15\nCOUNT=0\n");
    QWidget* hosts = dlg.m_listHosts.GetWidget();
    enum class Step { kMenu, kDialog, kClickHost, kDone } step = Step::kMenu;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (step == Step::kMenu && QApplication::activePopupWidget() != nullptr) {
            step = Step::kDialog;
            Xdotool({"key", "n"});
        } else if (step == Step::kDialog && QApplication::activeModalWidget() != nullptr) {
            step = Step::kClickHost;
            const std::string window = std::to_string(QApplication::activeModalWidget()->winId());
            Xdotool(
                {"windowfocus", "--sync", window, "type", "--delay", "20", testhosts::kAnswering6});
            Xdotool({"key", "--window", window, "Return"});
        } else if (step == Step::kClickHost && QApplication::activeModalWidget() == nullptr &&
                   dlg.m_listHosts.GetCount() == 1) {
            step = Step::kDone;
            auto* list = dynamic_cast<ListBoxWidget*>(hosts);
            XClickAt(hosts, list->viewport()->mapTo(hosts, list->ItemRect(0).center()));
        }
    });
    driver.start(50);
    ASSERT_TRUE(XClickAt(hosts, QPoint(10, 10), 3));
    for (int round = 0; round < 400 && dlg.Results().size() < 7; ++round) ProcessEventsFor(50);
    driver.stop();

    const std::string host = testhosts::kAnswering6;
    const std::string result = host + "\t32\t[0-9]+ms\t64\t";
    EXPECT_THAT(dlg.Results(),
                testing::ElementsAre("", host + " [" + host + "] : 32 bytes of data \t",
                                     testing::MatchesRegex(result), testing::MatchesRegex(result),
                                     testing::MatchesRegex(result), testing::MatchesRegex(result),
                                     std::string(45, '-') + "\t"));
    EXPECT_EQ(dlg.Hosts(), std::vector<std::string>{host});
    EXPECT_EQ(LoadHostEntries(), std::vector<std::string>{host}) << "the settings file keeps it";
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace

// Xvfb first, so that the application connects to it on the xcb platform;
// none only to list the cases.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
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
