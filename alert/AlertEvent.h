// What the alert gate hands to its channels (desktop, mail, webhooks): the
// changes of the hosts' states seen at the end of a check, and the reminders
// and quiet-hours summaries that fell due then. Each time comes as wall
// seconds with its local broken-down form, so a channel formats it without a
// clock of its own (tm_gmtoff holds the zone's offset for ISO 8601).
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

// A host's state: unknown until enough probes since the start have judged it.
enum class HostState { kUnknown, kUp, kDown };

enum class AlertEventKind {
    kDown,      // judged down (from unknown or up): DOWNAFTER failed probes in a row
    kUp,        // judged up again after being down: UPAFTER answered probes in a row
    kReminder,  // still down, REMINDMIN minutes after the last word about it
};

// The kind of check at whose end a batch was made.
enum class AlertSource { kPingRun, kScheduled, kSelection };

struct AlertTime {
    std::time_t wall = 0;
    std::tm local{};
};

struct AlertEvent {
    AlertEventKind kind = AlertEventKind::kDown;
    std::string host;     // the host text as probed (the host list's entry)
    std::string address;  // the last address the host resolved to; empty when it never did
    int family = 4;       // 4 or 6, of that address
    // kDown, kReminder: the first error line of the last failed probe, as the
    // results list holds it (fields end in a tab). Empty for kUp.
    std::string failureLine;
    // kDown, kReminder: the first failed probe of this outage. kUp: the first
    // answered probe after it.
    AlertTime since;
    AlertTime at;  // the end of the check that judged it
    // kDown: the state it left (unknown or up); kUp: down. Unused for kReminder.
    HostState from = HostState::kUnknown;
    // kUp: from the outage's first failed probe to the first answered one.
    // kReminder: from the first failed probe to now. 0 for kDown.
    long long downSeconds = 0;
};

struct AlertBatch {
    // More events than this make a batch one message on every channel, so a
    // lost switch does not flood anyone.
    static constexpr std::size_t kGroupAbove = 3;

    AlertSource source = AlertSource::kScheduled;
    // The changes held back during quiet hours, sent once they ended.
    bool quietSummary = false;
    AlertTime at;
    std::vector<AlertEvent> events;  // in the order seen; never empty

    bool Grouped() const { return quietSummary || events.size() > kGroupAbove; }
    std::size_t Count(AlertEventKind kind) const {
        std::size_t n = 0;
        for (const AlertEvent& e : events) n += e.kind == kind ? 1 : 0;
        return n;
    }
};
