// The one gate that every way of telling the operator passes through. It
// keeps each host's state from the probes of every check (the ping button,
// the schedule, a selection), applies AlertRules, and at the end of each
// check hands the batch of what changed to every channel:
//   1. a probe feeds its host's run of failed or answered probes; a run that
//      reaches its threshold changes the state (unknown -> up is kept but not
//      told; unknown -> down is told);
//   2. at the check's end each change gets the check's time; inside the
//      quiet hours the changes are held and nothing is delivered;
//   3. outside them, held changes go first as one summary batch, then the
//      check's own changes with the reminders that fell due: one for each
//      host probed in this check, still down, and last told of at least
//      REMINDMIN minutes ago.
// States live in memory only; a removed host drops its state, a host that
// stays in the list keeps it across reloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "alert/AlertChannel.h"
#include "alert/AlertClock.h"
#include "alert/AlertEvent.h"
#include "alert/AlertRules.h"
#include "ping/ProbeOutcome.h"

struct HostCounts {
    std::size_t unknown = 0;
    std::size_t up = 0;
    std::size_t down = 0;
};

class CAlertGate {
public:
    // The clock must outlive the gate.
    explicit CAlertGate(const IAlertClock& clock);

    // New thresholds apply from the next probe; the runs counted so far stay.
    void SetRules(const AlertRules& rules);
    const AlertRules& Rules() const { return m_rules; }

    // Channels hear every batch in the order they were added; each must
    // outlive the gate or be removed first.
    void AddChannel(IAlertChannel* channel);
    void RemoveChannel(IAlertChannel* channel);
    // One listener (the history) hears each check's changes of state as they
    // are judged, at the check's end: inside the quiet hours too, without
    // reminders. None (nullptr) by default; it must outlive the gate or be
    // set to none first.
    void SetChangeListener(IAlertChannel* listener);

    // The host list after a load: hosts not in it lose their state and any
    // change still held for them. The counts cover exactly these hosts.
    void SetHosts(const std::vector<std::string>& hosts);

    void OnProbe(const ProbeOutcome& outcome);
    void EndCheck(AlertSource source);

    HostState StateOf(const std::string& host) const;
    HostCounts CountStates() const;
    bool InQuietHoursNow() const;

private:
    struct HostRecord {
        HostState state = HostState::kUnknown;
        int failedInRow = 0;
        int answeredInRow = 0;
        std::time_t runStart = 0;   // first probe of the current run
        std::time_t downSince = 0;  // first failed probe of the outage
        std::time_t lastWord = 0;   // last time the operator was told it is down
        std::string address;
        int family = 4;
        std::string failureLine;
        std::uint64_t probedInCheck = 0;
    };

    AlertTime TimeOf(std::time_t wall) const;
    AlertEvent EventOf(AlertEventKind kind, const std::string& host, const HostRecord& record,
                       std::time_t since) const;
    void RecordFailure(const std::string& host, HostRecord& record, std::time_t now);
    void RecordAnswer(const std::string& host, HostRecord& record, std::time_t now);
    void AddDueReminders(std::uint64_t check, std::time_t now, const AlertTime& at,
                         std::vector<AlertEvent>& events);
    void MarkTold(const std::vector<AlertEvent>& events, std::time_t now);
    void Deliver(const AlertBatch& batch);

    const IAlertClock& m_clock;
    AlertRules m_rules;
    std::vector<IAlertChannel*> m_channels;
    IAlertChannel* m_changeListener = nullptr;
    std::unordered_map<std::string, HostRecord> m_hosts;
    std::unordered_set<std::string> m_listed;
    bool m_hasList = false;
    std::vector<AlertEvent> m_pending;  // this check's changes
    std::vector<AlertEvent> m_held;     // changes of the quiet hours
    std::uint64_t m_check = 1;
};
