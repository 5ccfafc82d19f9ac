// The monitor window on a real X server (Xvfb) and real sockets among the
// test hosts: clicks come from xdotool through the X server, so the X11 event
// dispatcher paths of a blocking wait run, which no offscreen test reaches.
// Skips where Xvfb or xdotool is missing or the test hosts are not there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "history/HistoryRecorder.h"
#include "monitor/HistoryDlg.h"
#include "monitor/HistoryObserver.h"
#include "platform/base/BlockingWait.h"
#include "platform/text/Cp932.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "platform/ui/qt/WidgetLink.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/net/TestHosts.h"
#include "tests/support/Prerequisite.h"
#include "tests/uisupport/PopupMenuRecorder.h"
#include "tests/uisupport/UiTestSupport.h"
#include "tests/uisupport/XvfbDisplay.h"

namespace {

XvfbDisplay* g_display = nullptr;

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

// A right click through the X server on item index of the host list.
bool XRightClickItem(CListBox& list, int index) {
    QWidget* widget = list.GetWidget();
    return XClickAt(widget, QPoint(widget->width() / 2, 4 + index * widget->fontMetrics().height()),
                    3);
}

// Two ping runs over an answering host, one answering with TTL 128 and a
// silent one, clicked through the X server; then the host list's menu opens
// the history of all hosts, and each host shows its availability.
TEST_F(RealWindowTest, HistoryWindowShowsTheSilentHostAtNothingAndTheOthersAtAll) {
    const std::vector<std::string> hosts = {testhosts::kAnswering, testhosts::kTtl128,
                                            testhosts::kSilent};
    std::string ini = "[KELMAR32]\nCOUNT=3\n";
    for (std::size_t i = 0; i < hosts.size(); ++i)
        ini += "KELMAR" + std::to_string(i + 1) + "=" + hosts[i] + "\n";
    ini += "HISTORYDB=" + dir.File("history.sqlite3") + "\n";
    WriteFileBytes(dir.File("KELMAR32.INI"), ini);
    dlg.KeepHistory();
    dlg.CreateForTesting();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()));
    CHistoryWriter& writer = dlg.History()->RecorderForTesting()->WriterForTesting();
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(XClick(dlg.m_btnPing.GetWidget()));
        for (int round = 0; round < 400 && writer.WrittenForTesting() < run; ++round)
            ProcessEventsFor(50);
        ASSERT_EQ(writer.WrittenForTesting(), run);
    }

    PopupMenuRecorder menus;
    menus.choose = PopupMenuRecorder::Item("すべてのホストの履歴(&A)...");
    std::vector<std::string> shown;
    bool opened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* history = dynamic_cast<CHistoryDlg*>(LinkedWindow(QApplication::activeModalWidget()));
        if (history == nullptr || opened) return;
        opened = true;
        auto* combo = qobject_cast<QComboBox*>(history->GetControlWidget(IDC_HISTORY_HOST));
        auto* day = qobject_cast<QLabel*>(history->GetControlWidget(IDC_HISTORY_DAY));
        for (int i = 1; i < combo->count(); ++i) {
            combo->setCurrentIndex(i);
            emit combo->activated(i);
            shown.push_back(combo->itemText(i).toStdString() + " " + day->text().toStdString());
        }
        history->EndDialog(IDCANCEL);
    });
    watch.start(50);
    ASSERT_TRUE(XRightClickItem(dlg.m_listHosts, 0));
    for (int round = 0; round < 200 && !opened; ++round) ProcessEventsFor(50);
    watch.stop();

    ASSERT_EQ(menus.menus.size(), 1U);
    EXPECT_THAT(shown, testing::ElementsAre(std::string(testhosts::kAnswering) + " 100 %",
                                            std::string(testhosts::kTtl128) + " 100 %",
                                            std::string(testhosts::kSilent) + " 0 %"));
}

}  // namespace

// Xvfb first, so that the application connects to it on the xcb platform;
// none only to list the cases.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    XvfbDisplay display(testhosts::Available());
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
