// Keeps every monitor probe: the probes of one check become one batch for the
// writer when the check ends; the alerting's state changes and deliveries
// are handed over as they come. Runs on the user-interface thread and never
// waits on the database (HistoryWriter.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryRecords.h"
#include "history/HistoryWriter.h"
#include "ping/ProbeOutcome.h"

// The record of a probe that ended at time.
ProbeRecord ProbeRecordOf(const ProbeOutcome& outcome, ProbeKind kind, std::int64_t time);

class CHistoryRecorder {
public:
    CHistoryRecorder(std::unique_ptr<IHistoryStore> store, RetentionPolicy policy, UtcClock clock);

    void AddProbe(ProbeKind kind, const ProbeOutcome& outcome);
    // Hands the probes since the last end over as one batch.
    void EndCheck();

    // A change of a host's state as the alerting judges it ("up", "down"):
    // with the probes of the check under way, if any, else on its own.
    void RecordStateChange(const std::string& host, const std::string& from, const std::string& to,
                           std::int64_t time);
    // An alert's delivery: its channel and outcome ("sent", or why it failed).
    void RecordDelivery(const std::string& channel, const std::string& outcome, std::int64_t time);

    std::vector<std::string> TakeNotices() { return m_writer.TakeNotices(); }
    CHistoryWriter& WriterForTesting() { return m_writer; }

private:
    UtcClock m_clock;
    CHistoryWriter m_writer;
    HistoryBatch m_check;
};
