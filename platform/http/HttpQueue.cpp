/*
 * Runs the deliveries on one worker started lazily. Post appends under m_mutex and wakes the
 * worker, and Run takes items from the front and hands each to Deliver. Deliver repeats HttpPost
 * while WorthAnotherTry allows, waiting out a doubling back-off in Pause on the same condition
 * variable. The destructor raises m_stop, which ends a wait, a Pause and an ongoing HttpPost
 * through its stop pointer; a stopped delivery is never reported.
 */
#include "platform/http/HttpQueue.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace {

// Failures are retried unless Lasting, and answers only for 429 or 5xx. kStopped and kNoLibrary
// are never retried.
bool WorthAnotherTry(const HttpResponse& response) {
    if (response.outcome == HttpOutcome::kFailed) return !response.Lasting();
    if (response.outcome != HttpOutcome::kAnswered) return false;
    return response.status == 429 || response.status / 100 == 5;
}

}  // namespace

CHttpQueue::CHttpQueue(HttpRetryPolicy policy, std::function<void(const HttpReport&)> report)
    : m_policy(policy), m_report(std::move(report)) {}

CHttpQueue::~CHttpQueue() {
    {
        const std::lock_guard lock(m_mutex);
        // Raised under the mutex so the worker cannot miss it between testing its predicate and
        // going to sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

bool CHttpQueue::Post(HttpRequest request, bool droppable) {
    {
        const std::lock_guard lock(m_mutex);
        // Room is made before the push, so the queue never exceeds kMaxQueued and the new request
        // is never the one dropped.
        if (m_items.size() >= kMaxQueued) DropOne();
        m_items.push_back({std::move(request), droppable});
    }
    if (!m_worker.joinable()) {
        try {
            m_worker = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            const std::lock_guard lock(m_mutex);
            // Everything queued is cleared, not only this request.
            m_items.clear();
            return false;
        }
    }
    m_wake.notify_one();
    return true;
}

std::size_t CHttpQueue::Waiting() const {
    const std::lock_guard lock(m_mutex);
    return m_items.size();
}

std::size_t CHttpQueue::Dropped() const {
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

void CHttpQueue::DropOne() {
    const auto droppable =
        std::find_if(m_items.begin(), m_items.end(), [](const Item& i) { return i.droppable; });
    // Takes the oldest droppable item, else the front one; both cases count as dropped.
    m_items.erase(droppable != m_items.end() ? droppable : m_items.begin());
    ++m_dropped;
}

void CHttpQueue::Run() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            // A stop wins over a non-empty queue, and whatever is still queued stays undelivered.
            m_wake.wait(lock, [this] { return m_stop || !m_items.empty(); });
            if (m_stop) return;
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        const HttpReport report = Deliver(item.request);
        // A stopped delivery ends the worker without calling the report.
        if (report.last.outcome == HttpOutcome::kStopped) return;
        if (m_report) m_report(report);
    }
}

HttpReport CHttpQueue::Deliver(const HttpRequest& request) {
    HttpReport report;
    int backoffMs = m_policy.firstBackoffMs;
    // A tries value below 1 still gives one attempt.
    for (int attempt = 1; attempt <= std::max(1, m_policy.tries); ++attempt) {
        report.tries = attempt;
        report.last = HttpPost(request, m_policy.limits, &m_stop);
        if (attempt == m_policy.tries || !WorthAnotherTry(report.last)) break;
        int waitMs = backoffMs;
        // For a 429 with Retry-After the asked time replaces the back-off, capped: 600 s becomes
        // 600000 ms, cut to the default 300000. The back-off still doubles underneath.
        if (report.last.status == 429 && report.last.retryAfterSeconds >= 0) {
            const long long asked = report.last.retryAfterSeconds * 1000LL;
            waitMs = static_cast<int>(std::min<long long>(asked, m_policy.retryAfterCapMs));
        }
        // Doubling stops above 2^28 ms so the int cannot overflow; by default the waits run 2000,
        // 4000, 8000 ms.
        backoffMs = backoffMs > (1 << 28) ? backoffMs : backoffMs * 2;
        // A stop during the wait turns the report into kStopped while the last response's other
        // fields stay.
        if (!Pause(waitMs)) {
            report.last.outcome = HttpOutcome::kStopped;
            break;
        }
    }
    return report;
}

bool CHttpQueue::Pause(int ms) {
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate, which is true when stopped, so Pause returns its negation.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}
