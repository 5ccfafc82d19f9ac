// The desktop side over a private session bus, against stand-in services
// (desktop_bus_stubs.py): the Notify calls with their urgency byte, expiry,
// hints, actions and replaces_id; the grouping rule as the window's checks
// meet it; the default action; a service that never answers, which holds
// neither the window's painting nor its next check; no service at all; and
// the tray icon as a StatusNotifierItem read back over the bus after a
// change. Without a bus (the NoBusTest cases, run apart) nothing fails.
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/MonitorDlg.h"
#include "platform/desktop/DBusNotifier.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/text/Cp932.h"
#include "platform/ui/WinApp.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/support/ChildWait.h"
#include "tests/support/FakeSocketLayer.h"
#include "tests/support/Prerequisite.h"
#include "tests/uisupport/UiTestSupport.h"
#include "tests/uisupport/XvfbDisplay.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kSkip = 77;

XvfbDisplay* g_display = nullptr;

std::string Stubs() {
    return std::string(KELMAR_DESKTOP_TEST_DIR) + "/desktop_bus_stubs.py";
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs Qt's events until done() holds, at most timeoutMs.
template <class Done>
bool PumpUntil(Done done, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        usleep(5000);
    }
    return true;
}

// The stand-ins as a child process, with the file they record into.
class BusStubs {
public:
    explicit BusStubs(const std::vector<std::string>& roles) {
        char dir[] = "/tmp/kelmar-stubs-XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        m_dir = dir;
        std::vector<std::string> args = {kPython, Stubs(), m_dir + "/record.jsonl"};
        args.insert(args.end(), roles.begin(), roles.end());
        m_pid = Spawn(args, -1, m_dir + "/out.txt");
        if (m_pid <= 0) return;
        for (int round = 0; round < 200 && !m_ready; ++round) {
            m_ready = FileText(m_dir + "/out.txt").starts_with("ready");
            if (m_ready) break;
            const int status = WaitForChild(m_pid, 50);
            if (status != kChildStillRunning) {
                m_missing = status == kSkip;
                m_pid = -1;
                return;
            }
        }
    }
    ~BusStubs() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            if (WaitForChild(m_pid, 10000) == kChildStillRunning) {
                kill(m_pid, SIGKILL);
                WaitForChild(m_pid, 10000);
            }
        }
        if (!m_dir.empty()) {
            unlink((m_dir + "/record.jsonl").c_str());
            unlink((m_dir + "/out.txt").c_str());
            rmdir(m_dir.c_str());
        }
    }
    BusStubs(const BusStubs&) = delete;
    BusStubs& operator=(const BusStubs&) = delete;

    bool Ready() const { return m_ready; }
    bool Missing() const { return m_missing; }

    std::vector<QJsonObject> Records() const {
        std::vector<QJsonObject> records;
        std::istringstream lines(FileText(m_dir + "/record.jsonl"));
        for (std::string line; std::getline(lines, line);)
            records.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        return records;
    }
    std::vector<QJsonObject> Calls(const QString& name) const {
        std::vector<QJsonObject> calls;
        for (const QJsonObject& r : Records())
            if (r["call"].toString() == name) calls.push_back(r);
        return calls;
    }
    bool WaitForCalls(const QString& name, std::size_t count) const {
        return PumpUntil([&] { return Calls(name).size() >= count; });
    }

private:
    std::string m_dir;
    pid_t m_pid = -1;
    bool m_ready = false;
    bool m_missing = false;
};

// Counts the paints of a control while a condition holds.
class PaintCounter : public QObject {
public:
    PaintCounter(CWnd& control, std::function<bool()> when)
        : m_widget(control.GetWidget()), m_when(std::move(when)) {
        m_widget->installEventFilter(this);
    }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_when()) ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_widget;
    std::function<bool()> m_when;
};

#define START_STUBS(stubs)                                                                    \
    do {                                                                                      \
        if ((stubs).Missing()) MISSING_PREREQUISITE("python3-dbus or python3-gi is missing"); \
        ASSERT_TRUE((stubs).Ready()) << "the stand-in services did not start";                \
    } while (0)

// A call over a connection of the test's own, answered while this thread
// runs the window's events (the stand-ins may call back into it).
QDBusMessage CallOnTheBus(const QString& service, const QString& path, const QString& interface,
                          const QString& method, const QVariantList& args = {}) {
    static QDBusConnection reader =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "kelmar-test-reader");
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(args);
    QDBusPendingCallWatcher watcher(reader.asyncCall(call, 20000));
    PumpUntil([&] { return watcher.isFinished(); }, 25000);
    return watcher.reply();
}

std::string Hint(const QJsonObject& call, const char* name) {
    const QJsonObject h = call["hints"].toObject()[name].toObject();
    return h["type"].toString().toStdString() + ":" +
           (h["value"].isString() ? h["value"].toString().toStdString()
                                  : std::to_string(h["value"].toInt()));
}

DesktopNotification Notice(const std::string& key, const std::string& summary, bool critical) {
    return {key, summary, "本文", critical};
}

class DesktopBusTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
            MISSING_PREREQUISITE("no private session bus (run through run_with_session_bus.sh)");
    }
};

TEST_F(DesktopBusTest, NotifyCarriesUrgencyExpiryHintsAndTheDefaultAction) {
    BusStubs stubs({"--notifications", "answer"});
    START_STUBS(stubs);
    CDBusNotifier notifier;
    notifier.Notify(Notice("host:web", "ホスト停止: web", true));
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 1));
    PumpUntil([&] { return notifier.PendingCallsForTesting() == 0; });
    notifier.Notify(Notice("host:web", "ホスト復旧: web", false));
    notifier.Notify(Notice("host:db", "ホスト停止: db", true));
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 3));

    const std::vector<QJsonObject> calls = stubs.Calls("Notify");
    const QJsonObject& down = calls[0];
    EXPECT_EQ(down["app"].toString(), "kelmar");
    EXPECT_EQ(down["icon"].toString(), "kelmar32");
    EXPECT_EQ(down["summary"].toString(), QString("ホスト停止: web"));
    EXPECT_EQ(down["body"].toString(), QString("本文"));
    EXPECT_EQ(down["replaces_id"].toInt(), 0);
    EXPECT_EQ(Hint(down, "urgency"), "y:2");  // a byte, critical
    EXPECT_EQ(Hint(down, "desktop-entry"), "s:kelmar32");
    EXPECT_EQ(down["expire_timeout"].toInt(), 0);  // stays until dismissed
    EXPECT_EQ(down["actions"].toArray().at(0).toString(), "default");

    const QJsonObject& up = calls[1];
    EXPECT_EQ(up["replaces_id"].toInt(), 1);  // the id the service gave web's
    EXPECT_EQ(Hint(up, "urgency"), "y:1");
    EXPECT_EQ(up["expire_timeout"].toInt(), -1);
    EXPECT_EQ(calls[2]["replaces_id"].toInt(), 0);  // another key, a notification of its own
}

// Notifications of a key that come while its call is under way wait for
// its id; of several waiting, only the latest goes.
TEST_F(DesktopBusTest, NotificationsOfAKeyWaitForTheIdOfTheShownOne) {
    BusStubs stubs({"--notifications", "answer"});
    START_STUBS(stubs);
    CDBusNotifier notifier;
    notifier.Notify(Notice("host:web", "first", true));
    notifier.Notify(Notice("host:web", "second", true));
    notifier.Notify(Notice("host:web", "third", true));
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 2));
    PumpUntil([&] { return notifier.PendingCallsForTesting() == 0; });
    const std::vector<QJsonObject> calls = stubs.Calls("Notify");
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0]["summary"].toString(), "first");
    EXPECT_EQ(calls[1]["summary"].toString(), "third");
    EXPECT_EQ(calls[1]["replaces_id"].toInt(), calls[0]["replaces_id"].toInt() + 1);
}

TEST_F(DesktopBusTest, CloseTakesTheShownNotificationAwayAndTheKeyStartsAfresh) {
    BusStubs stubs({"--notifications", "answer"});
    START_STUBS(stubs);
    CDBusNotifier notifier;
    notifier.Close("host:web");  // nothing shown: nothing to do
    notifier.Notify(Notice("host:web", "down", true));
    notifier.Close("host:web");  // while the call is under way: once it is answered
    ASSERT_TRUE(stubs.WaitForCalls("CloseNotification", 1));
    EXPECT_EQ(stubs.Calls("CloseNotification")[0]["id"].toInt(), 1);
    notifier.Notify(Notice("host:web", "down again", true));
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 2));
    EXPECT_EQ(stubs.Calls("Notify")[1]["replaces_id"].toInt(), 0);
}

TEST_F(DesktopBusTest, TheDefaultActionOfOurNotificationRunsTheHandler) {
    BusStubs stubs({"--notifications", "answer"});
    START_STUBS(stubs);
    CDBusNotifier notifier;
    int activations = 0;
    notifier.SetActivationHandler([&] { ++activations; });
    notifier.Notify(Notice("host:web", "down", true));
    ASSERT_TRUE(PumpUntil([&] { return notifier.PendingCallsForTesting() == 0; }));
    const auto invoke = [](uint id, const QString& action) {
        CallOnTheBus("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                     "org.kelmar.Test", "Invoke", {QVariant::fromValue(id), action});
        QApplication::processEvents();
    };
    invoke(7, "default");  // not ours
    invoke(1, "other");
    EXPECT_EQ(activations, 0);
    invoke(1, "default");
    EXPECT_TRUE(PumpUntil([&] { return activations == 1; }));
}

// The window over the scripted network with the real notifier: hosts that
// fail in one check are one notification each up to three, one for more.
class WindowOnTheBusTest : public DesktopBusTest {
protected:
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
    }
    void Open(int silentHosts, IDesktopNotifier* notifier, ITrayIcon* tray = nullptr) {
        ResetSettingsPathForTesting();
        std::string ini = "[KELMAR32]\nCOUNT=" + std::to_string(silentHosts) + "\n";
        for (int i = 1; i <= silentHosts; ++i)
            ini += "KELMAR" + std::to_string(i) + "=192.0.2." + std::to_string(i) + "\n";
        WriteFileBytes(dir.File("KELMAR32.INI"), ini);
        dlg.UseDesktop(notifier, tray);
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        // Painted only once the display shows it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()));
    }
    void Tick() { CMonitorDlg::TimerProc(&dlg, WM_TIMER, 0, 0); }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    FakeSocketLayer net;
    TestMonitorDlg dlg;
};

TEST_F(WindowOnTheBusTest, ThreeHostsDownAreThreeNotifications) {
    BusStubs stubs({"--notifications", "answer"});
    START_STUBS(stubs);
    CDBusNotifier notifier;
    Open(3, &notifier);
    Tick();
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 3));
    PumpUntil([&] { return notifier.PendingCallsForTesting() == 0; });
    const std::vector<QJsonObject> calls = stubs.Calls("Notify");
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[2]["summary"].toString(), QString("ホスト停止: 192.0.2.3"));
}

TEST_F(WindowOnTheBusTest, FourHostsDownAreOneNotificationNamingThem) {
    BusStubs stubs({"--notifications", "answer"});
    START_STUBS(stubs);
    CDBusNotifier notifier;
    Open(4, &notifier);
    Tick();
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 1));
    PumpUntil([&] { return notifier.PendingCallsForTesting() == 0; });
    const std::vector<QJsonObject> calls = stubs.Calls("Notify");
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0]["summary"].toString(), QString("4 台停止"));
    EXPECT_TRUE(calls[0]["body"].toString().startsWith(
        QString("停止: 192.0.2.1、192.0.2.2、192.0.2.3、192.0.2.4\n")));
    EXPECT_EQ(Hint(calls[0], "urgency"), "y:2");
}

// A service that takes the call and never answers: the check ends, the
// window paints and the next check runs while the call still waits; it
// gives up after its bound, and the next change is sent afresh.
TEST_F(WindowOnTheBusTest, AServiceThatNeverAnswersHoldsNothingUp) {
    BusStubs stubs({"--notifications", "mute"});
    START_STUBS(stubs);
    CDBusNotifier notifier;
    Open(1, &notifier);
    Tick();
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 1));
    ASSERT_EQ(notifier.PendingCallsForTesting(), 1);
    PaintCounter paints(dlg.m_staticStatus, [&] { return notifier.PendingCallsForTesting() == 1; });
    dlg.m_staticStatus.SetWindowText("before the next check");
    Tick();  // a whole further check, the call still waiting
    EXPECT_EQ(notifier.PendingCallsForTesting(), 1);
    EXPECT_THAT(dlg.m_staticStatus.GetWindowText(), testing::StartsWith("自動PING:"));
    EXPECT_GE(paints.count, 2);  // the text set and the check's stamp, both painted
    ASSERT_TRUE(PumpUntil([&] { return notifier.PendingCallsForTesting() == 0; },
                          CDBusNotifier::kCallTimeoutMs + 5000));
    net.Answers("192.0.2.1");
    Tick();
    ASSERT_TRUE(stubs.WaitForCalls("Notify", 2));
    EXPECT_EQ(stubs.Calls("Notify")[1]["replaces_id"].toInt(), 0);
    EXPECT_EQ(stubs.Calls("Notify")[1]["summary"].toString(), QString("ホスト復旧: 192.0.2.1"));
}

TEST_F(WindowOnTheBusTest, WithoutAServiceChecksGoOnUnchanged) {
    CDBusNotifier notifier;
    Open(2, &notifier);
    Tick();
    EXPECT_TRUE(PumpUntil([&] { return notifier.PendingCallsForTesting() == 0; }));
    Tick();
    EXPECT_THAT(dlg.m_staticStatus.GetWindowText(), testing::StartsWith("自動PING:"));
    EXPECT_TRUE(boxes.boxes.empty());
}

// The icon as a desktop's tray host reads it: tooltip and pixels.
TEST_F(WindowOnTheBusTest, TheTrayItemShowsTheStatesAfterEachChange) {
    if (!g_display->Ready()) MISSING_PREREQUISITE(g_display->Missing());
    BusStubs stubs({"--watcher"});
    START_STUBS(stubs);
    const std::unique_ptr<ITrayIcon> tray = CreateTrayIcon(LoadIconResource(IDR_MAINFRAME));
    Open(1, nullptr, tray.get());
    ASSERT_TRUE(stubs.WaitForCalls("RegisterStatusNotifierItem", 1));
    const auto read = [] {
        const QDBusMessage reply =
            CallOnTheBus("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.kelmar.Test", "ReadItem");
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
    };
    const auto coloured = [](const QJsonObject& item, const char* colour) {
        int n = 0;
        for (const QJsonValue icon : item["icons"].toArray()) n += icon[colour].toInt();
        return n;
    };

    const QJsonObject unchecked = read();
    ASSERT_FALSE(unchecked.contains("error")) << unchecked["error"].toString().toStdString();
    EXPECT_EQ(unchecked["tooltip_title"].toString(), QString("kelmar: 未チェック"));
    ASSERT_FALSE(unchecked["icons"].toArray().isEmpty());
    EXPECT_EQ(coloured(unchecked, "coloured"), 0);  // the window icon in grey

    Tick();
    const QJsonObject down = read();
    EXPECT_EQ(down["tooltip_title"].toString(), QString("kelmar: 0 台正常、1 台停止"));
    EXPECT_GT(coloured(down, "coloured"), 0);

    net.Answers("192.0.2.1");
    Tick();
    const QJsonObject up = read();
    EXPECT_EQ(up["tooltip_title"].toString(), QString("kelmar: 1 台正常、0 台停止"));
    // The window icon has red and green of its own; the marks add theirs.
    EXPECT_GT(coloured(down, "red"), coloured(up, "red"));
    EXPECT_GT(coloured(up, "green"), coloured(down, "green"));
    dlg.DestroyForTesting();
}

// Run apart, with the bus address pointing nowhere.
class NoBusTest : public WindowOnTheBusTest {
protected:
    void SetUp() override {}
};

TEST_F(NoBusTest, NotificationsAndTheTrayGoNowhereAndChecksGoOn) {
    CDBusNotifier notifier;
    const std::unique_ptr<ITrayIcon> tray = CreateTrayIcon(LoadIconResource(IDR_MAINFRAME));
    Open(2, &notifier, tray.get());
    Tick();
    EXPECT_EQ(notifier.PendingCallsForTesting(), 0);
    Tick();
    EXPECT_THAT(dlg.m_staticStatus.GetWindowText(), testing::StartsWith("自動PING:"));
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace

// Xvfb first, so that the tray test runs on the xcb platform, where Qt's
// tray speaks StatusNotifierItem.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    XvfbDisplay display(std::getenv("KELMAR_NO_XVFB") == nullptr);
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
