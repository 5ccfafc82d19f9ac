// Writes the history on a thread of its own, so that the user-interface
// thread hands a check over and goes on: it never waits for the disk, a
// lock, a full disk or a prune.
//
//   1. Batches wait in a bounded queue; when it is full (the disk stalls),
//      the newest batch is dropped and said once.
//   2. The worker writes each batch in one transaction. A full disk pauses
//      the history: batches are dropped and said once, and a write is tried
//      again at most once a minute until one lands ("resumed").
//   3. A file that proves damaged is moved aside and a fresh one begun (also
//      at opening, as is a file of a newer version); said once each time.
//   4. Once a day, when nothing waits, old rows are pruned in steps of a few
//      hundred rows; a batch that arrives meanwhile goes first.
// What is to be said reaches the user-interface thread through TakeNotices,
// each text once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryStore.h"
#include "history/Retention.h"
#include "history/UtcClock.h"

class CHistoryWriter {
public:
    static constexpr std::size_t kQueueLimit = 64;
    static constexpr std::int64_t kPruneStepRows = 500;
    static constexpr std::int64_t kFullRetrySeconds = 60;

    // Starts the worker, which opens the store first.
    CHistoryWriter(std::unique_ptr<IHistoryStore> store, RetentionPolicy policy, UtcClock clock);
    // Writes what waits (for at most about two seconds), then stops.
    ~CHistoryWriter();
    CHistoryWriter(const CHistoryWriter&) = delete;
    CHistoryWriter& operator=(const CHistoryWriter&) = delete;

    // Queues the batch and returns at once; false when it was dropped.
    bool Submit(HistoryBatch batch);
    // The texts for the status line that arose since the last call.
    std::vector<std::string> TakeNotices();

    // For tests: waits (at most timeoutMs) until the queue is empty and the
    // worker idle, the day's prune included; false on the time-out.
    bool WaitIdleForTesting(int timeoutMs);
    // For tests: how many batches were written, and dropped.
    std::int64_t WrittenForTesting();
    std::int64_t DroppedForTesting();

private:
    void Run();
    void OpenStore();
    void WriteOne(const HistoryBatch& batch);
    bool PruneIfDue();
    bool NothingWaits();
    void Notify(std::string text);

    std::unique_ptr<IHistoryStore> m_store;
    const RetentionPolicy m_policy;
    const UtcClock m_clock;

    // Shared with the user-interface thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<HistoryBatch> m_queue;
    std::vector<std::string> m_notices;
    bool m_stopping = false;
    bool m_busy = true;  // until the store is opened
    bool m_overflowSaid = false;
    std::int64_t m_written = 0;
    std::int64_t m_dropped = 0;

    // The worker's own.
    bool m_open = false;
    bool m_paused = false;
    bool m_failedSaid = false;
    std::int64_t m_retryAt = 0;
    std::optional<std::int64_t> m_lastPrune;

    std::thread m_thread;
};
