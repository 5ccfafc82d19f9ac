// How long the history keeps what: each probe for HISTORYDAYS days (30 by
// default), the hourly sums, the outages, the state changes and deliveries
// for 400. Ages are counted in UTC seconds, so a month's length or a change
// of daylight saving time moves no cut-off. Pruning runs at most once a day.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr int kDefaultRawDays = 30;
inline constexpr int kMaxRawDays = 3650;
inline constexpr int kRollupDays = 400;

struct RetentionPolicy {
    int rawDays = kDefaultRawDays;
    int rollupDays = kRollupDays;
};

// Rows older than these (strictly before) are pruned.
struct PruneCutoffs {
    std::int64_t raw = 0;     // probes
    std::int64_t rollup = 0;  // hourly sums, outages, state changes, deliveries
};

// The value of HISTORYDAYS: a whole number of days from 1 to kMaxRawDays;
// anything else (empty, text, 0, too large) gives the default.
int ParseHistoryDays(std::string_view text);

PruneCutoffs CutoffsAt(const RetentionPolicy& policy, std::int64_t now);

// Whether a prune is due: never pruned, a day since the last one, or a
// clock set back by more than a day (else the next prune would wait for it).
bool PruneDue(std::optional<std::int64_t> lastPrune, std::int64_t now);
