// What the history keeps: one record per probe, per change of a host's state
// and per alert delivery, and what is summed per host and UTC hour. Times are
// whole seconds since 1970 in UTC; local time is only for display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which check a probe belonged to, as stored (the values never change).
enum class ProbeKind : int { kPingRun = 0, kScheduled = 1, kSelection = 2 };

struct ProbeRecord {
    std::int64_t time = 0;  // when the probe ended
    std::string host;       // the host entry as probed
    std::string address;    // empty when unresolved
    int family = 4;
    int sent = 0;
    int received = 0;
    long rttMinMs = 0;  // the three round trips mean nothing without an answer
    double rttAvgMs = 0;
    long rttMaxMs = 0;
    long rttSumMs = 0;
    int hopLimit = -1;  // -1: none
    bool failed = false;
    std::string failureLine;
    ProbeKind kind = ProbeKind::kPingRun;
};

// A change of a host's state as the alerting judges it ("up", "down", ...).
struct StateChangeRecord {
    std::int64_t time = 0;
    std::string host;
    std::string from;
    std::string to;
};

// One delivery of an alert: the channel ("mail", "desktop", a webhook's
// name) and its outcome ("sent", or the reason it failed).
struct DeliveryRecord {
    std::int64_t time = 0;
    std::string channel;
    std::string outcome;
};

// What one transaction writes: the probes of one check, or the events the
// alerting reports between checks.
struct HistoryBatch {
    std::vector<ProbeRecord> probes;
    std::vector<StateChangeRecord> stateChanges;
    std::vector<DeliveryRecord> deliveries;

    bool Empty() const { return probes.empty() && stateChanges.empty() && deliveries.empty(); }
};

// The sums of a host's probes over one UTC hour, or over any span of them.
struct ProbeTotals {
    std::int64_t probes = 0;
    std::int64_t failed = 0;
    std::int64_t unsent = 0;  // probes that sent no echo (the name did not resolve, no socket)
    std::int64_t sent = 0;
    std::int64_t received = 0;
    std::optional<long> rttMinMs;  // none without an answer
    std::optional<long> rttMaxMs;
    std::int64_t rttSumMs = 0;

    void Add(const ProbeRecord& probe);
    void Add(const ProbeTotals& other);
    // Echoes that should have been answered: a probe that could send none
    // counts as one unanswered echo, so that a host whose name stopped
    // resolving is not left out of its availability.
    std::int64_t Expected() const { return sent + unsent; }
    // Percent of expected echoes answered; none when nothing was expected.
    std::optional<double> AvailabilityPercent() const;
    // Mean round trip of the answers; none without one.
    std::optional<double> RttMeanMs() const;
};

// A span in which a host was down: from its first failed probe (or the
// change to "down") to its next successful one (or the change from "down").
struct Outage {
    std::string host;
    std::int64_t downAt = 0;
    std::optional<std::int64_t> upAt;  // none while it lasts
};

inline constexpr std::int64_t kSecondsPerHour = 3600;
inline constexpr std::int64_t kSecondsPerDay = 86400;

// The start of the UTC hour holding time (times before 1970 included).
constexpr std::int64_t HourStart(std::int64_t time) {
    const std::int64_t r = time % kSecondsPerHour;
    return time - (r < 0 ? r + kSecondsPerHour : r);
}
