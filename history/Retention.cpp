/*
 * Parses the retention setting, and from a policy and the current UTC second derives the prune
 * cut-offs and whether a prune is due.
 */
#include "history/Retention.h"

#include "history/HistoryRecords.h"

int ParseHistoryDays(std::string_view text) {
    // More than nine digits is refused before summing, so days * 10 cannot overflow an int.
    // Leading zeros pass, so "0030" gives 30.
    if (text.empty() || text.size() > 9) return kDefaultRawDays;
    for (const char c : text)
        if (c < '0' || c > '9') return kDefaultRawDays;
    int days = 0;
    for (const char c : text) days = days * 10 + (c - '0');
    return days >= 1 && days <= kMaxRawDays ? days : kDefaultRawDays;
}

PruneCutoffs CutoffsAt(const RetentionPolicy& policy, std::int64_t now) {
    return {now - std::int64_t{policy.rawDays} * kSecondsPerDay,
            now - std::int64_t{policy.rollupDays} * kSecondsPerDay};
}

bool PruneDue(std::optional<std::int64_t> lastPrune, std::int64_t now) {
    if (!lastPrune) return true;
    // If the last prune was at t, the next is due from t + 86400 on, or as soon as now drops below
    // t - 86400.
    return now >= *lastPrune + kSecondsPerDay || now < *lastPrune - kSecondsPerDay;
}
