// Window timers with the platform's delivery rules:
// - a tick is delivered by whichever message loop runs next, nested modal
//   loops (message boxes, dialogs) and message pumps included, so a tick can
//   run its handler inside another handler that waits in such a loop;
// - a timer has at most one tick waiting; ticks that fall due meanwhile are
//   lost, so a long handler is followed by at most one further tick;
// - while a blocking socket call waits (it only repaints), ticks wait too.
//
// A QTimer's own slot never re-enters while it runs, so the slot only marks
// the tick and posts an event; the event runs the handler.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/BlockingWait.h"
#include "platform/base/Clock.h"
#include "platform/ui/Timers.h"
#include "platform/ui/Wnd.h"

namespace {

const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct TimerRecord {
    std::unique_ptr<QTimer> timer;
    TIMERPROC proc = nullptr;
    bool pending = false;
    unsigned generation = 0;
};

using TimerKey = std::pair<CWnd*, UINT_PTR>;

struct TickEvent : QEvent {
    TickEvent(TimerKey k, unsigned g) : QEvent(kTickEvent), key(k), generation(g) {}
    TimerKey key;
    unsigned generation;
};

class TimerTable : public QObject {
public:
    // Never destroyed: global windows outlive function statics.
    static TimerTable& Instance() {
        static auto* table = new TimerTable;
        return *table;
    }

    UINT_PTR Set(CWnd* wnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
        TimerRecord& rec = m_timers[{wnd, id}];
        if (!rec.timer) rec.timer = std::make_unique<QTimer>();
        rec.timer->disconnect();
        rec.proc = proc;
        rec.pending = false;
        rec.generation = ++m_generation;
        // The platform takes at least 10 ms and at most 2^31 - 1 ms.
        const int period = static_cast<int>(std::clamp<UINT>(elapseMs, 10U, 0x7FFFFFFFU));
        QObject::connect(rec.timer.get(), &QTimer::timeout, this,
                         [this, key = TimerKey{wnd, id}] { Due(key); });
        rec.timer->start(period);
        return id;
    }

    bool Find(CWnd* wnd, UINT_PTR id, UINT* periodMs) const {
        const auto it = m_timers.find({wnd, id});
        if (it == m_timers.end()) return false;
        if (periodMs) *periodMs = static_cast<UINT>(it->second.timer->interval());
        return true;
    }

    void Fire(CWnd* wnd, UINT_PTR id) { Due({wnd, id}); }

    bool Kill(CWnd* wnd, UINT_PTR id) { return m_timers.erase({wnd, id}) > 0; }

    void KillAll(CWnd* wnd) {
        for (auto it = m_timers.begin(); it != m_timers.end();)
            it = it->first.first == wnd ? m_timers.erase(it) : std::next(it);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != kTickEvent) return QObject::event(event);
        const auto* tick = static_cast<TickEvent*>(event);
        const auto it = m_timers.find(tick->key);
        if (it == m_timers.end() || it->second.generation != tick->generation) return true;
        if (InBlockingWait()) {
            // Only repaints run during a blocking call; try again after it.
            QCoreApplication::postEvent(this, new TickEvent(tick->key, tick->generation));
            return true;
        }
        it->second.pending = false;
        Deliver(tick->key, it->second.proc);
        return true;
    }

private:
    void Due(const TimerKey& key) {
        const auto it = m_timers.find(key);
        if (it == m_timers.end() || it->second.pending) return;
        it->second.pending = true;
        QCoreApplication::postEvent(this, new TickEvent(key, it->second.generation));
    }

    static void Deliver(const TimerKey& key, TIMERPROC proc) {
        if (proc != nullptr)
            proc(key.first, WM_TIMER, key.second, GetTickCount());
        else
            key.first->SendMessage(WM_TIMER, key.second, 0);
    }

    std::map<TimerKey, TimerRecord> m_timers;
    unsigned m_generation = 0;
};

}  // namespace

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (m_widget == nullptr) return 0;
    return TimerTable::Instance().Set(this, id, elapseMs, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return TimerTable::Instance().Kill(this, id) ? TRUE : FALSE;
}

void KillAllTimers(CWnd* wnd) {
    TimerTable::Instance().KillAll(wnd);
}

bool FindTimerForTesting(CWnd* wnd, UINT_PTR id, UINT* periodMs) {
    return TimerTable::Instance().Find(wnd, id, periodMs);
}

void FireTimerForTesting(CWnd* wnd, UINT_PTR id) {
    TimerTable::Instance().Fire(wnd, id);
}
