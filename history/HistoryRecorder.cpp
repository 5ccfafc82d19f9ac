/*
 * Gathers the probes of the check under way into one pending batch and hands it to the writer when
 * the check ends. State changes join that batch while it holds probes, and deliveries always go
 * alone. Every hand-over goes through Submit, so nothing here waits on the store.
 */
#include "history/HistoryRecorder.h"

#include <utility>

// Each field is copied as it stands, except the mean round trip, which is taken from RttAvgMs()
// when the record is made.
ProbeRecord ProbeRecordOf(const ProbeOutcome& outcome, ProbeKind kind, std::int64_t time) {
    ProbeRecord record;
    record.time = time;
    record.host = outcome.host;
    record.address = outcome.address;
    record.family = outcome.family;
    record.sent = outcome.sent;
    record.received = outcome.received;
    record.rttMinMs = outcome.rttMinMs;
    record.rttAvgMs = outcome.RttAvgMs();
    record.rttMaxMs = outcome.rttMaxMs;
    record.rttSumMs = outcome.rttSumMs;
    record.hopLimit = outcome.hopLimit;
    record.failed = outcome.failed;
    record.failureLine = outcome.failureLine;
    record.kind = kind;
    return record;
}

CHistoryRecorder::CHistoryRecorder(std::unique_ptr<IHistoryStore> store, RetentionPolicy policy,
                                   UtcClock clock)
    : m_clock(clock), m_writer(std::move(store), policy, std::move(clock)) {}

void CHistoryRecorder::AddProbe(ProbeKind kind, const ProbeOutcome& outcome) {
    // Each probe gets the clock's time when it is added, so the probes of one check carry their
    // own end times.
    m_check.probes.push_back(ProbeRecordOf(outcome, kind, m_clock()));
}

void CHistoryRecorder::EndCheck() {
    // std::exchange leaves m_check empty for the next check; a check without probes yields an
    // empty batch, which Submit accepts without queueing.
    m_writer.Submit(std::exchange(m_check, {}));
}

void CHistoryRecorder::RecordStateChange(const std::string& host, const std::string& from,
                                         const std::string& to, std::int64_t time) {
    // The alerting judges at the end of the check whose probes are still
    // here: the change goes in the same transaction as they do.
    if (!m_check.probes.empty()) {
        m_check.stateChanges.push_back({time, host, from, to});
        return;
    }
    // With no check under way, the change is submitted at once in a batch of its own.
    HistoryBatch batch;
    batch.stateChanges.push_back({time, host, from, to});
    m_writer.Submit(std::move(batch));
}

void CHistoryRecorder::RecordDelivery(const std::string& channel, const std::string& outcome,
                                      std::int64_t time) {
    // Deliveries never join the pending check batch, even while probes are waiting in it.
    HistoryBatch batch;
    batch.deliveries.push_back({time, channel, outcome});
    m_writer.Submit(std::move(batch));
}
