/*
 * Adds probe records, or whole totals, into ProbeTotals and derives availability and mean round
 * trip from those sums. Lower and Higher merge optional extremes so that a missing side never
 * counts as zero.
 */
#include "history/HistoryRecords.h"

#include <algorithm>

namespace {

std::optional<long> Lower(std::optional<long> a, std::optional<long> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

std::optional<long> Higher(std::optional<long> a, std::optional<long> b) {
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

}  // namespace

void ProbeTotals::Add(const ProbeRecord& probe) {
    ++probes;
    if (probe.failed) ++failed;
    // A probe that sent nothing still counts as one expected echo through Expected().
    if (probe.sent == 0) ++unsent;
    sent += probe.sent;
    received += probe.received;
    // The round trips of a probe without an answer are left out, so a probe with 4 sent and 0
    // received leaves the minimum, maximum and sum as they were.
    if (probe.received > 0) {
        rttMinMs = Lower(rttMinMs, probe.rttMinMs);
        rttMaxMs = Higher(rttMaxMs, probe.rttMaxMs);
        rttSumMs += probe.rttSumMs;
    }
}

void ProbeTotals::Add(const ProbeTotals& other) {
    probes += other.probes;
    failed += other.failed;
    unsent += other.unsent;
    sent += other.sent;
    received += other.received;
    rttMinMs = Lower(rttMinMs, other.rttMinMs);
    rttMaxMs = Higher(rttMaxMs, other.rttMaxMs);
    rttSumMs += other.rttSumMs;
}

std::optional<double> ProbeTotals::AvailabilityPercent() const {
    // For example, with sent 10, unsent 2 and received 9, nine of 12 expected are answered: 75 %.
    const std::int64_t expected = Expected();
    if (expected <= 0) return std::nullopt;
    // More answers than requests (duplicates) still count as all answered.
    return 100.0 * static_cast<double>(std::min(received, expected)) /
           static_cast<double>(expected);
}

std::optional<double> ProbeTotals::RttMeanMs() const {
    // The mean is over answers, not probes: for example, a sum of 300 ms over 3 received gives 100
    // ms.
    if (received <= 0) return std::nullopt;
    return static_cast<double>(rttSumMs) / static_cast<double>(received);
}
