/*
 * Routes the monitor's check events into two optional sinks, both built once from the settings in
 * the constructor: a history recorder backed by a database file and a metrics exporter that writes
 * after whole-list runs. OnProbe gives each probe to both sinks. OnCheckEnded closes the check in
 * the recorder and, for runs only, asks the exporter to write. Deliver turns the alert gate's down
 * and up events into state-change records. Notices from the constructor, the metrics writes and
 * the recorder wait in order until TakeNotices drains them; a missing sink makes its calls do
 * nothing.
 */
#include "monitor/HistoryObserver.h"

#include <utility>

#include "history/HistoryDatabase.h"
#include "history/HistoryNotices.h"
#include "history/Retention.h"
#include "settings/SettingsFile.h"

namespace {

// Any value other than the two named cases, kPingRun included, is recorded as kPingRun.
ProbeKind ProbeKindOf(CheckKind kind) {
    switch (kind) {
        case CheckKind::kScheduled:
            return ProbeKind::kScheduled;
        case CheckKind::kSelection:
            return ProbeKind::kSelection;
        default:
            return ProbeKind::kPingRun;
    }
}

// The checks that leave a metrics file: the ping button's and the schedule's,
// which probe the whole host list.
bool IsRun(CheckKind kind) {
    return kind == CheckKind::kPingRun || kind == CheckKind::kScheduled;
}

// kUnknown and any value outside the enum both reach the final return and give "unknown".
const char* StateName(HostState state) {
    switch (state) {
        case HostState::kUp:
            return "up";
        case HostState::kDown:
            return "down";
        case HostState::kUnknown:
            break;
    }
    return "unknown";
}

}  // namespace

CHistoryObserver::CHistoryObserver(const UtcClock& clock) {
    // History is kept unless the setting is exactly "0"; an absent key reads as "1". If both the
    // configured and the default path are empty, no recorder is made and only a notice is queued,
    // so KeepsHistory reports false.
    if (ReadSetting(kKeyHistory, "1") != "0") {
        const std::string configured = ReadSetting(kKeyHistoryDb, "");
        m_historyPath = configured.empty() ? DefaultHistoryPath() : configured;
        if (m_historyPath.empty()) {
            m_notices.emplace_back(kNoticeCannotOpen);
        } else {
            RetentionPolicy policy;
            policy.rawDays = ParseHistoryDays(ReadSetting(kKeyHistoryDays, ""));
            m_recorder = std::make_unique<CHistoryRecorder>(
                std::make_unique<CHistoryDatabase>(m_historyPath), policy, clock);
        }
    }
    // The metrics exporter does not depend on history: it exists whenever METRICSDIR is non-empty,
    // even with HISTORY=0.
    const std::string metricsDir = ReadSetting(kKeyMetricsDir, "");
    if (!metricsDir.empty()) m_metrics = std::make_unique<CMetricsExporter>(metricsDir, clock);
}

void CHistoryObserver::OnProbe(CheckKind kind, const ProbeOutcome& outcome) {
    if (m_recorder) m_recorder->AddProbe(ProbeKindOf(kind), outcome);
    if (m_metrics) m_metrics->AddProbe(outcome, IsRun(kind));
}

void CHistoryObserver::OnCheckEnded(CheckKind kind) {
    if (m_recorder) m_recorder->EndCheck();
    // The recorder ends every check; only ping runs and scheduled checks reach the exporter's
    // write.
    if (!m_metrics || !IsRun(kind)) return;
    // Said once until a write lands again.
    const bool written = m_metrics->EndRun();
    // std::exchange sets the flag and returns its old value, so only the first failure in a streak
    // queues a notice: fail, fail, succeed, fail gives two notices.
    if (!written && !std::exchange(m_metricsFailed, true))
        m_notices.emplace_back(kNoticeMetricsFailed);
    if (written) m_metricsFailed = false;
}

void CHistoryObserver::Deliver(const AlertBatch& changes) {
    for (const AlertEvent& event : changes.events) {
        // Reminders are not recorded. Every other kind except kDown is recorded as a change to
        // "up".
        if (event.kind == AlertEventKind::kReminder) continue;
        const HostState to =
            event.kind == AlertEventKind::kDown ? HostState::kDown : HostState::kUp;
        RecordStateChange(event.host, StateName(event.from), StateName(to), event.since.wall);
    }
}

void CHistoryObserver::RecordStateChange(const std::string& host, const std::string& from,
                                         const std::string& to, std::int64_t time) {
    if (m_recorder) m_recorder->RecordStateChange(host, from, to, time);
}

void CHistoryObserver::RecordDelivery(const std::string& channel, const std::string& outcome,
                                      std::int64_t time) {
    if (m_recorder) m_recorder->RecordDelivery(channel, outcome, time);
}

std::vector<std::string> CHistoryObserver::TakeNotices() {
    // Leaves m_notices empty, so each text is handed out once. The recorder's notices come after
    // this object's own.
    std::vector<std::string> notices = std::exchange(m_notices, {});
    if (m_recorder) {
        for (std::string& notice : m_recorder->TakeNotices()) notices.push_back(std::move(notice));
    }
    return notices;
}
