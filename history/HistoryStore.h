// What the history writer asks of the file that keeps the history: opening
// (a damaged file, or one of a newer version, moved aside for a fresh one),
// one transaction per batch, and pruning in small steps. The database
// (HistoryDatabase.h) is the real one; tests put a fake in its place to make
// it fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "history/HistoryRecords.h"
#include "history/Retention.h"

enum class StoreStatus {
    kOk,
    kFull,    // the disk is full: nothing was written
    kBroken,  // the file proved damaged in use: Renew before the next write
    kFailed,  // anything else (no permission, locked past the time-out)
};

// Why a file was moved aside.
enum class BrokenReason { kNone, kDamaged, kNewerVersion, kForeign };

struct StoreOpening {
    StoreStatus status = StoreStatus::kFailed;
    BrokenReason movedAsideFor = BrokenReason::kNone;
    std::string movedAsideTo;  // the damaged file's new path; empty when none was moved
};

struct PruneResult {
    StoreStatus status = StoreStatus::kOk;
    std::int64_t removed = 0;  // 0 with kOk: nothing is left to prune
};

class IHistoryStore {
public:
    virtual ~IHistoryStore() = default;
    // Opens the file, creating it and its folders. A damaged file, one of a
    // newer version or another program's database is moved aside
    // ("<path>.broken-<UTC time>") and a fresh one begun.
    virtual StoreOpening Open(std::int64_t now) = 0;
    // After kBroken from a write: the file is moved aside the same way and a
    // fresh one begun.
    virtual StoreOpening Renew(std::int64_t now) = 0;
    // The whole batch in one transaction, or nothing of it.
    virtual StoreStatus Append(const HistoryBatch& batch) = 0;
    // One transaction removing about maxRows of the oldest rows past the
    // cut-offs.
    virtual PruneResult PruneStep(const PruneCutoffs& cutoffs, std::int64_t maxRows) = 0;
    virtual std::optional<std::int64_t> LastPrune() = 0;
    virtual StoreStatus SetLastPrune(std::int64_t time) = 0;
    virtual void Close() = 0;
};
