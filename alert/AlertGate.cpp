/*
 * Keeps one record per host text of its runs of failed and answered probes, and turns a run that
 * reaches the rules' threshold into a pending change of state. OnProbe feeds RecordFailure or
 * RecordAnswer, which queue events in m_pending. EndCheck stamps them with the check's time and
 * hands a copy to the change listener. It then either holds them during quiet hours, or delivers
 * any held summary first and then the check's changes with the reminders that fell due. m_check
 * numbers the checks so that reminders reach only hosts probed in the check being ended, and
 * lastWord paces them.
 */
#include "alert/AlertGate.h"

#include <algorithm>
#include <utility>

CAlertGate::CAlertGate(const IAlertClock& clock) : m_clock(clock) {}

void CAlertGate::SetRules(const AlertRules& rules) {
    m_rules = rules;
}

void CAlertGate::AddChannel(IAlertChannel* channel) {
    m_channels.push_back(channel);
}

void CAlertGate::RemoveChannel(IAlertChannel* channel) {
    std::erase(m_channels, channel);
}

void CAlertGate::SetChangeListener(IAlertChannel* listener) {
    m_changeListener = listener;
}

void CAlertGate::SetHosts(const std::vector<std::string>& hosts) {
    // Hosts outside the new list lose their record and their queued and held events. m_hasList
    // switches CountStates to count exactly the listed hosts, so a listed host that was never
    // probed counts as unknown.
    m_listed = std::unordered_set<std::string>(hosts.begin(), hosts.end());
    m_hasList = true;
    std::erase_if(m_hosts, [this](const auto& entry) { return !m_listed.contains(entry.first); });
    const auto removed = [this](const AlertEvent& e) { return !m_listed.contains(e.host); };
    std::erase_if(m_held, removed);
    std::erase_if(m_pending, removed);
}

AlertTime CAlertGate::TimeOf(std::time_t wall) const {
    return {wall, m_clock.ToLocal(wall)};
}

AlertEvent CAlertGate::EventOf(AlertEventKind kind, const std::string& host,
                               const HostRecord& record, std::time_t since) const {
    AlertEvent event;
    event.kind = kind;
    event.host = host;
    event.address = record.address;
    event.family = record.family;
    if (kind != AlertEventKind::kUp) event.failureLine = record.failureLine;
    event.since = TimeOf(since);
    return event;
}

void CAlertGate::OnProbe(const ProbeOutcome& outcome) {
    const std::time_t now = m_clock.Now();
    // A host seen for the first time gets a fresh record in the unknown state.
    HostRecord& record = m_hosts[outcome.host];
    // An outcome without an address keeps the address and family that were last resolved.
    if (!outcome.address.empty()) {
        record.address = outcome.address;
        record.family = outcome.family;
    }
    // AddDueReminders reminds only of hosts whose mark equals the check being ended.
    record.probedInCheck = m_check;
    if (outcome.failed) {
        record.failureLine = outcome.failureLine;
        RecordFailure(outcome.host, record, now);
    } else {
        RecordAnswer(outcome.host, record, now);
    }
}

// The run is counted up to its threshold only, so no count can overflow.
void CAlertGate::RecordFailure(const std::string& host, HostRecord& record, std::time_t now) {
    // The first failure of a run records its time, which becomes the outage's start if the run
    // reaches downAfter.
    if (record.failedInRow == 0) record.runStart = now;
    record.answeredInRow = 0;
    record.failedInRow = std::min(record.failedInRow + 1, AlertRules::kMaxInRow);
    // With downAfter 3 and failures at 100, 160 and 220, the third failure judges the host down
    // with since 100. A host already down adds nothing more.
    if (record.state == HostState::kDown || record.failedInRow < m_rules.downAfter) return;
    AlertEvent event = EventOf(AlertEventKind::kDown, host, record, record.runStart);
    event.from = record.state;
    record.state = HostState::kDown;
    // downSince feeds the outage length of the later kUp event and of every reminder.
    record.downSince = record.runStart;
    m_pending.push_back(std::move(event));
}

void CAlertGate::RecordAnswer(const std::string& host, HostRecord& record, std::time_t now) {
    if (record.answeredInRow == 0) record.runStart = now;
    record.failedInRow = 0;
    record.answeredInRow = std::min(record.answeredInRow + 1, AlertRules::kMaxInRow);
    if (record.state == HostState::kUp || record.answeredInRow < m_rules.upAfter) return;
    const bool wasDown = record.state == HostState::kDown;
    record.state = HostState::kUp;
    // The state still becomes up; only the event is skipped.
    if (!wasDown) return;  // unknown -> up is nothing to tell
    AlertEvent event = EventOf(AlertEventKind::kUp, host, record, record.runStart);
    event.from = HostState::kDown;
    // The outage runs from the first failure to the first answer of the run that ended it.
    // Failures from 100 and answers from 400 give 300 seconds, however many answers upAfter
    // needed.
    event.downSeconds = record.runStart - record.downSince;
    m_pending.push_back(std::move(event));
}

void CAlertGate::EndCheck(AlertSource source) {
    const std::time_t now = m_clock.Now();
    const AlertTime at = TimeOf(now);
    // The number before the increment is the one this check's probes were marked with; probes
    // after this call belong to the next check.
    const std::uint64_t check = m_check++;
    for (AlertEvent& event : m_pending) event.at = at;
    // The record of changes hears them as judged, quiet hours or not.
    if (m_changeListener != nullptr && !m_pending.empty()) {
        // The listener gets its own copy of the pending events, so moving or swapping them below
        // leaves its batch intact.
        m_changeListener->Deliver(AlertBatch{source, false, at, m_pending});
    }
    // Quiet hours return before AddDueReminders, so no reminders are added and lastWord stays as
    // it was.
    if (m_rules.InQuietHours(at.local)) {
        m_held.insert(m_held.end(), std::make_move_iterator(m_pending.begin()),
                      std::make_move_iterator(m_pending.end()));
        m_pending.clear();
        return;
    }
    if (!m_held.empty()) {
        AlertBatch summary{source, true, at, std::exchange(m_held, {})};
        // Down events in the summary count as telling the operator, which restarts their hosts'
        // reminder interval.
        MarkTold(summary.events, now);
        Deliver(summary);
    }
    // The batch borrows the pending events' storage and gives it back, so a
    // check of many changes does not grow a new vector every time.
    AlertBatch batch{source, false, at, {}};
    batch.events.swap(m_pending);
    // Marking before AddDueReminders means a host judged down in this check gets no reminder in
    // the same batch.
    MarkTold(batch.events, now);
    AddDueReminders(check, now, at, batch.events);
    if (!batch.events.empty()) Deliver(batch);
    // Cleared before the swap back, so the next check starts with an empty m_pending.
    batch.events.clear();
    m_pending.swap(batch.events);
}

// One reminder for each host probed in this check, still down, and last
// told of at least REMINDMIN minutes ago; in the order of the hosts' texts.
void CAlertGate::AddDueReminders(std::uint64_t check, std::time_t now, const AlertTime& at,
                                 std::vector<AlertEvent>& events) {
    // remindMinutes of 0 or less turns reminders off.
    if (m_rules.remindMinutes <= 0) return;
    const std::size_t changes = events.size();
    const std::time_t interval = static_cast<std::time_t>(m_rules.remindMinutes) * 60;
    for (auto& [host, record] : m_hosts) {
        if (record.state != HostState::kDown || record.probedInCheck != check) continue;
        // With 30 minutes the interval is 1800 s: lastWord 1000 and now 2800 make a reminder due,
        // and now 2799 does not.
        if (now - record.lastWord < interval) continue;
        AlertEvent reminder = EventOf(AlertEventKind::kReminder, host, record, record.downSince);
        reminder.at = at;
        reminder.downSeconds = now - record.downSince;
        record.lastWord = now;
        events.push_back(std::move(reminder));
    }
    // Only the appended reminders are sorted, because m_hosts has no order; the changes before
    // them keep the order they were seen in.
    std::sort(events.begin() + static_cast<std::ptrdiff_t>(changes), events.end(),
              [](const AlertEvent& a, const AlertEvent& b) { return a.host < b.host; });
}

// Reminders set lastWord themselves, and kUp events leave it unchanged.
void CAlertGate::MarkTold(const std::vector<AlertEvent>& events, std::time_t now) {
    for (const AlertEvent& event : events) {
        if (event.kind != AlertEventKind::kDown) continue;
        const auto it = m_hosts.find(event.host);
        if (it != m_hosts.end()) it->second.lastWord = now;
    }
}

void CAlertGate::Deliver(const AlertBatch& batch) {
    // A copy: a channel may add or remove channels while it is told. One
    // removed meanwhile may be gone already, so each is looked up before its
    // call; one added meanwhile hears from the next batch on.
    const std::vector<IAlertChannel*> channels = m_channels;
    for (IAlertChannel* channel : channels)
        if (std::ranges::find(m_channels, channel) != m_channels.end()) channel->Deliver(batch);
}

// A host without a record is unknown.
HostState CAlertGate::StateOf(const std::string& host) const {
    const auto it = m_hosts.find(host);
    return it == m_hosts.end() ? HostState::kUnknown : it->second.state;
}

HostCounts CAlertGate::CountStates() const {
    HostCounts counts;
    const auto add = [&counts](HostState state) {
        switch (state) {
            case HostState::kUnknown:
                ++counts.unknown;
                break;
            case HostState::kUp:
                ++counts.up;
                break;
            case HostState::kDown:
                ++counts.down;
                break;
        }
    };
    // Before any SetHosts, every record is counted.
    if (!m_hasList) {
        for (const auto& entry : m_hosts) add(entry.second.state);
        return counts;
    }
    for (const std::string& host : m_listed) add(StateOf(host));
    return counts;
}

bool CAlertGate::InQuietHoursNow() const {
    return m_rules.InQuietHours(m_clock.ToLocal(m_clock.Now()));
}
