// Window timers: at most one tick waits per timer, a tick runs a complete
// handler inside the nested loop of a message box, and ticks wait while a
// blocking socket call only repaints.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/base/BlockingWait.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Timers.h"
#include "platform/ui/Wnd.h"
#include "tests/platform/ui/WindowTestDialog.h"

namespace {

// The dialog records this timer's ticks as "WM_TIMER 7".
constexpr UINT_PTR kTimerId = 7;
constexpr UINT kHour = 3600000;  // never falls due by itself during a test

// Runs the event loop until done() holds or the time is up.
bool RunUntil(const std::function<bool()>& done, int limitMs) {
    // Events are processed in slices of at most 10 ms so that done() is checked again often; the
    // final call to done() decides the result even when time ran out.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void ProcessPending() {
    // Several passes, so that events posted while earlier ones are handled are delivered as well.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterWindowTestTemplates();
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        dlg.Take();
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    CRecordingDlg dlg{kPlainTemplate};
};

TEST_F(TimerTest, TicksThatFallDueWhileOneWaitsAreLost) {
    ASSERT_EQ(dlg.SetTimer(kTimerId, kHour, nullptr), kTimerId);
    // Five forced ticks while the first still waits give one WM_TIMER; a sixth, forced after
    // delivery, arrives again, for two in all.
    for (int i = 0; i < 5; ++i) FireTimerForTesting(&dlg, kTimerId);
    ProcessPending();
    EXPECT_EQ(dlg.Count("WM_TIMER 7"), 1);
    FireTimerForTesting(&dlg, kTimerId);
    ProcessPending();
    EXPECT_EQ(dlg.Count("WM_TIMER 7"), 2);
}

TEST_F(TimerTest, PeriodicTimerKeepsTicking) {
    dlg.SetTimer(kTimerId, 10, nullptr);
    // A 10 ms period gives at least three ticks well within 5 s, and the timer stays registered
    // with its period unchanged.
    EXPECT_TRUE(RunUntil([&] { return dlg.Count("WM_TIMER 7") >= 3; }, 5000));
    UINT period = 0;
    EXPECT_TRUE(FindTimerForTesting(&dlg, kTimerId, &period));
    EXPECT_EQ(period, 10U);
}

TEST_F(TimerTest, KillTimerDropsTheWaitingTick) {
    dlg.SetTimer(kTimerId, kHour, nullptr);
    FireTimerForTesting(&dlg, kTimerId);
    EXPECT_TRUE(dlg.KillTimer(kTimerId));
    ProcessPending();
    // Killing the timer before delivery also drops the tick already waiting; a second KillTimer
    // fails because the timer is gone.
    EXPECT_TRUE(dlg.events.empty());
    EXPECT_FALSE(FindTimerForTesting(&dlg, kTimerId, nullptr));
    EXPECT_FALSE(dlg.KillTimer(kTimerId));
}

TEST_F(TimerTest, SettingTheTimerAgainReplacesItAndDropsItsWaitingTick) {
    dlg.SetTimer(kTimerId, kHour, nullptr);
    FireTimerForTesting(&dlg, kTimerId);
    // Setting the same id again replaces the one-hour period with two hours and drops the waiting
    // tick.
    dlg.SetTimer(kTimerId, 2 * kHour, nullptr);
    ProcessPending();
    EXPECT_TRUE(dlg.events.empty());
    UINT period = 0;
    ASSERT_TRUE(FindTimerForTesting(&dlg, kTimerId, &period));
    EXPECT_EQ(period, 2 * kHour);
}

TEST_F(TimerTest, WindowThatGoesAwayTakesItsTimersAndWaitingTicks) {
    dlg.SetTimer(kTimerId, kHour, nullptr);
    FireTimerForTesting(&dlg, kTimerId);
    dlg.DestroyForTesting();
    ProcessPending();
    EXPECT_TRUE(dlg.events.empty());
    EXPECT_FALSE(FindTimerForTesting(&dlg, kTimerId, nullptr));
}

TEST_F(TimerTest, TimerWithACallbackCallsItWithTheWindowAndIdentifier) {
    // The callback captures nothing, so it records into a static vector, which is cleared for each
    // run.
    static std::vector<std::pair<HWND, UINT_PTR>> calls;
    calls.clear();
    dlg.SetTimer(kTimerId, kHour, [](HWND hwnd, UINT message, UINT_PTR id, DWORD) {
        EXPECT_EQ(message, WM_TIMER);
        calls.emplace_back(hwnd, id);
    });
    FireTimerForTesting(&dlg, kTimerId);
    ProcessPending();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].first, &dlg);
    EXPECT_EQ(calls[0].second, kTimerId);
    EXPECT_TRUE(dlg.events.empty());  // the callback, not WM_TIMER
}

TEST_F(TimerTest, TimerOfAWindowWithoutWidgetIsRefused) {
    CWnd none;
    // A CWnd without a widget refuses the timer with 0 instead of the id.
    EXPECT_EQ(none.SetTimer(kTimerId, 10, nullptr), 0U);
}

// A handler that opens a message box: the box's own modal loop delivers the
// next tick, which runs a complete nested handler before the box returns.
TEST_F(TimerTest, TickRunsACompleteNestedHandlerInsideAMessageBox) {
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    int depth = 0;
    int maxDepth = 0;
    bool boxReturned = false;
    std::vector<std::string> trace;
    dlg.onTimer = [&](UINT_PTR) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        trace.push_back("enter " + std::to_string(depth));
        // The first tick opens the box; the second, delivered by the box's loop, clicks OK and
        // kills the timer, so no third tick enters.
        if (depth == 1) {
            AfxMessageBox("box");  // the real box, with its own loop
            boxReturned = true;
        } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The box closes, but the outer AfxMessageBox returns only after this nested handler
            // leaves, which gives the expected trace.
            box->defaultButton()->click();  // OK
            dlg.KillTimer(kTimerId);
        }
        trace.push_back("leave " + std::to_string(depth));
        --depth;
    };
    // Closes a box that no tick reached, so a fault can't hang the test.
    QTimer guard;
    // Closes any modal widget after 5 s, so a box that no tick closed ends the test instead of
    // hanging it.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(5000);
    dlg.SetTimer(kTimerId, 10, nullptr);
    EXPECT_TRUE(RunUntil([&] { return boxReturned; }, 10000));
    EXPECT_EQ(maxDepth, 2);
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));
}

class SocketPair {
public:
    SocketPair() {
        // On failure both descriptors stay -1, which the tests catch with ASSERT_GE before using
        // them.
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) fds[0] = fds[1] = -1;
    }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    int fds[2] = {-1, -1};
};

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(TimerTest, BlockingWaitRepaintsButHoldsTicksBack) {
    SocketPair pair;
    ASSERT_GE(pair.fds[0], 0);
    PaintCounter widget;
    widget.resize(50, 50);
    widget.show();
    // The window must be exposed so that a later update() leads to a real paint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ProcessPending();
    const int paintsBefore = widget.paints;
    dlg.SetTimer(kTimerId, kHour, nullptr);
    FireTimerForTesting(&dlg, kTimerId);
    widget.update();
    // Nothing was written, so the wait runs its full 300 ms and returns 0; during it the requested
    // repaint runs but the waiting tick does not.
    EXPECT_EQ(WaitForSocket(pair.fds[0], POLLIN, 300), 0);
    EXPECT_GT(widget.paints, paintsBefore);
    EXPECT_EQ(dlg.Count("WM_TIMER 7"), 0);
    EXPECT_FALSE(InBlockingWait());
    // Ordinary event processing after the wait delivers the held tick exactly once.
    ProcessPending();
    EXPECT_EQ(dlg.Count("WM_TIMER 7"), 1);
}

TEST_F(TimerTest, BlockingWaitEndsWhenTheSocketIsReadable) {
    SocketPair pair;
    ASSERT_GE(pair.fds[0], 0);
    // One written byte makes fds[0] readable, so the wait returns 1 well before its 5 s limit.
    ASSERT_EQ(write(pair.fds[1], "x", 1), 1);
    EXPECT_EQ(WaitForSocket(pair.fds[0], POLLIN, 5000), 1);
}

}  // namespace
