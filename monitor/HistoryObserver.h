// Keeps the monitor window's checks as the settings say: every probe in the
// history file (HISTORY=0 keeps none; HISTORYDB names the file, else
// $XDG_STATE_HOME/kelmar/history.sqlite3; HISTORYDAYS how long each probe is
// kept), and after each ping run and scheduled check the metrics file
// kelmar.prom in METRICSDIR (none when it is empty, the default). Read once
// when the window starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "alert/AlertChannel.h"
#include "history/HistoryRecorder.h"
#include "history/MetricsExporter.h"
#include "history/UtcClock.h"
#include "monitor/CheckObserver.h"

// The timer of the monitor window that shows what the history has to say.
inline constexpr unsigned kHistoryNoticeTimerId = 0x110001;
inline constexpr unsigned kHistoryNoticePeriodMs = 1000;

// Also the alert gate's listener of changes: each host's change of state is
// kept as the gate judges it, from the time its run of probes began.
class CHistoryObserver : public ICheckObserver, public IAlertChannel {
public:
    // Reads the settings; the settings path must be formed.
    explicit CHistoryObserver(const UtcClock& clock);

    void OnProbe(CheckKind kind, const ProbeOutcome& outcome) override;
    void OnCheckEnded(CheckKind kind) override;
    void Deliver(const AlertBatch& changes) override;

    // The alerting's events: a host's change of state ("up", "down"), and an
    // alert's delivery on a channel with its outcome; times in UTC seconds.
    void RecordStateChange(const std::string& host, const std::string& from, const std::string& to,
                           std::int64_t time);
    void RecordDelivery(const std::string& channel, const std::string& outcome, std::int64_t time);

    // What the status line should say, each text once.
    std::vector<std::string> TakeNotices();

    bool KeepsHistory() const { return m_recorder != nullptr; }
    // The history file; empty when none is kept.
    const std::string& HistoryPath() const { return m_historyPath; }
    CHistoryRecorder* RecorderForTesting() { return m_recorder.get(); }

private:
    std::string m_historyPath;
    std::unique_ptr<CHistoryRecorder> m_recorder;
    std::unique_ptr<CMetricsExporter> m_metrics;
    bool m_metricsFailed = false;
    std::vector<std::string> m_notices;
};
