/*
 * Writes history batches on a thread of its own. Submit queues a batch under the mutex and wakes
 * the thread, which opens the store, writes one batch at a time and prunes old rows in steps
 * between batches. Failures become notices guarded by flags, so a lasting failure is said once,
 * not for every batch; the user-interface thread collects them with TakeNotices. A store that is
 * closed or full is tried again after kFullRetrySeconds, and the batches it could not take are
 * counted as dropped. The destructor asks the thread to stop; it writes what is queued for at most
 * kDrainLimit.
 */
#include "history/HistoryWriter.h"

#include <chrono>
#include <utility>

#include "history/HistoryNotices.h"

namespace {

// How long the end of the program waits for batches still queued.
constexpr auto kDrainLimit = std::chrono::seconds(2);
// A bound on the steps of one day's prune; each removes up to kPruneStepRows.
constexpr int kMaxPruneSteps = 1000000;

const char* MovedAsideNotice(BrokenReason reason) {
    switch (reason) {
        case BrokenReason::kNewerVersion:
            return kNoticeNewerMovedAside;
        case BrokenReason::kForeign:
            return kNoticeForeignMovedAside;
        default:
            return kNoticeDamagedMovedAside;
    }
}

}  // namespace

CHistoryWriter::CHistoryWriter(std::unique_ptr<IHistoryStore> store, RetentionPolicy policy,
                               UtcClock clock)
    : m_store(std::move(store)), m_policy(policy), m_clock(std::move(clock)) {
    // The thread starts in the constructor body, after the initializer list has set the store,
    // policy and clock it reads.
    m_thread = std::thread([this] { Run(); });
}

CHistoryWriter::~CHistoryWriter() {
    {
        const std::lock_guard lock(m_mutex);
        // Setting m_stopping under the mutex keeps the wait predicate in Run from missing it.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CHistoryWriter::Submit(HistoryBatch batch) {
    if (batch.Empty()) return true;
    {
        const std::lock_guard lock(m_mutex);
        // At the limit the newest batch is dropped, not the oldest.
        if (m_queue.size() >= kQueueLimit) {
            ++m_dropped;
            // m_overflowSaid is never cleared here, so the overflow notice is said once.
            if (!std::exchange(m_overflowSaid, true)) m_notices.emplace_back(kNoticeOverflow);
            return false;
        }
        m_queue.push_back(std::move(batch));
    }
    m_wake.notify_one();
    return true;
}

std::vector<std::string> CHistoryWriter::TakeNotices() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_notices, {});
}

bool CHistoryWriter::WaitIdleForTesting(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_queue.empty() && !m_busy; });
}

std::int64_t CHistoryWriter::WrittenForTesting() {
    const std::lock_guard lock(m_mutex);
    return m_written;
}

std::int64_t CHistoryWriter::DroppedForTesting() {
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

void CHistoryWriter::Notify(std::string text) {
    const std::lock_guard lock(m_mutex);
    m_notices.push_back(std::move(text));
}

bool CHistoryWriter::NothingWaits() {
    const std::lock_guard lock(m_mutex);
    // A stop request counts as something waiting, so pruning yields to shutdown as it does to a
    // batch.
    return m_queue.empty() && !m_stopping;
}

void CHistoryWriter::Run() {
    OpenStore();
    // A prune that is due runs before the first batch.
    PruneIfDue();
    std::chrono::steady_clock::time_point drainEnd{};
    for (;;) {
        HistoryBatch batch;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            // Waiters in WaitIdleForTesting are woken once the last batch is done and the queue is
            // empty.
            if (m_queue.empty()) m_idle.notify_all();
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            // The drain deadline is fixed at the first wake that sees m_stopping; queued batches
            // are still written until it passes.
            if (m_stopping && drainEnd == std::chrono::steady_clock::time_point{})
                drainEnd = std::chrono::steady_clock::now() + kDrainLimit;
            // Given the wait predicate, an empty queue here means a stop was asked; past the
            // deadline, what remains is counted as dropped.
            if (m_queue.empty() || (m_stopping && std::chrono::steady_clock::now() > drainEnd)) {
                m_dropped += static_cast<std::int64_t>(m_queue.size());
                m_queue.clear();
                break;
            }
            batch = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        // The batch is written outside the lock, so Submit never waits on the database.
        WriteOne(batch);
        PruneIfDue();
    }
    m_store->Close();
    const std::lock_guard lock(m_mutex);
    m_busy = false;
    m_idle.notify_all();
}

// Opens the store; what was moved aside, and a failure, is said. A store
// that can't be opened is tried again with a later batch.
void CHistoryWriter::OpenStore() {
    const std::int64_t now = m_clock();
    const StoreOpening opening = m_store->Open(now);
    if (!opening.movedAsideTo.empty()) Notify(MovedAsideNotice(opening.movedAsideFor));
    m_open = opening.status == StoreStatus::kOk;
    if (m_open) {
        m_lastPrune = m_store->LastPrune();
        return;
    }
    // A failed open is tried again in WriteOne no sooner than kFullRetrySeconds later; batches in
    // between are dropped.
    m_retryAt = now + kFullRetrySeconds;
    if (opening.status == StoreStatus::kFull) {
        if (!std::exchange(m_paused, true)) Notify(kNoticeDiskFull);
    } else if (!std::exchange(m_failedSaid, true)) {
        Notify(kNoticeCannotOpen);
    }
}

void CHistoryWriter::WriteOne(const HistoryBatch& batch) {
    const std::int64_t now = m_clock();
    bool dropped = true;
    if (!m_open && now >= m_retryAt) OpenStore();
    // While paused for a full disk, batches before m_retryAt are dropped without trying the store.
    if (m_open && (!m_paused || now >= m_retryAt)) {
        StoreStatus status = m_store->Append(batch);
        if (status == StoreStatus::kBroken) {
            // A damaged file is renewed, and the same batch is tried once more in the fresh file.
            const StoreOpening opening = m_store->Renew(now);
            if (!opening.movedAsideTo.empty()) Notify(MovedAsideNotice(opening.movedAsideFor));
            m_open = opening.status == StoreStatus::kOk;
            status = m_open ? m_store->Append(batch) : opening.status;
            // Nothing in a fresh file is old enough to prune.
            if (m_open) m_lastPrune = now;
        }
        switch (status) {
            case StoreStatus::kOk:
                dropped = false;
                // Success clears the failure flag, so a later failure is said again, and it ends a
                // pause with a notice.
                m_failedSaid = false;
                if (std::exchange(m_paused, false)) Notify(kNoticeResumed);
                break;
            case StoreStatus::kFull:
                m_retryAt = now + kFullRetrySeconds;
                if (!std::exchange(m_paused, true)) Notify(kNoticeDiskFull);
                break;
            default:
                // If the store is still open after another failure, the next batch tries it again;
                // only a lost store waits for m_retryAt.
                if (!m_open) m_retryAt = now + kFullRetrySeconds;
                if (!std::exchange(m_failedSaid, true)) Notify(kNoticeWriteFailed);
                break;
        }
    }
    const std::lock_guard lock(m_mutex);
    if (dropped)
        ++m_dropped;
    else
        ++m_written;
}

// Prunes in steps while nothing else waits; a prune cut short by a batch
// goes on after it, and the day's prune counts as done only when nothing is
// left to remove.
bool CHistoryWriter::PruneIfDue() {
    // Nothing is pruned while the store is closed or paused for a full disk.
    if (!m_open || m_paused) return false;
    const std::int64_t now = m_clock();
    if (!PruneDue(m_lastPrune, now)) return false;
    const PruneCutoffs cutoffs = CutoffsAt(m_policy, now);
    for (int step = 0; step < kMaxPruneSteps; ++step) {
        // When a batch waits or a stop is asked, it returns with m_lastPrune unchanged, so the
        // prune stays due and goes on after the batch.
        if (!NothingWaits()) return false;
        const PruneResult result = m_store->PruneStep(cutoffs, kPruneStepRows);
        if (result.status != StoreStatus::kOk) return false;
        // Only a step that removes nothing ends the prune as finished; reaching kMaxPruneSteps
        // also falls through to mark it done.
        if (result.removed == 0) break;
    }
    if (m_store->SetLastPrune(now) != StoreStatus::kOk) return false;
    m_lastPrune = now;
    return true;
}
