// What the history window shows of one host, or of all hosts together:
// availability over 24 hours, 7 days and 30 days, a chart of loss and round
// trip over the chosen range, and the outages, read through a connection of
// its own while checks go on being written. Every figure comes from an
// indexed query: the hourly sums for availability and for ranges beyond a
// day, the probes themselves only for the last 24 hours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryDatabase.h"

enum class HistoryRange { k24Hours, k7Days, k30Days, k1Year };

struct HistoryRangeShape {
    HistoryRange range;
    const char* label;
    std::int64_t seconds;
    std::int64_t bucketSeconds;  // one point of the chart
    bool fromProbes;             // else from the hourly sums
};

inline constexpr HistoryRangeShape kHistoryRanges[] = {
    {HistoryRange::k24Hours, "24 時間", kSecondsPerDay, 300, true},
    {HistoryRange::k7Days, "7 日", 7 * kSecondsPerDay, kSecondsPerHour, false},
    {HistoryRange::k30Days, "30 日", 30 * kSecondsPerDay, 4 * kSecondsPerHour, false},
    {HistoryRange::k1Year, "1 年", 365 * kSecondsPerDay, kSecondsPerDay, false},
};

const HistoryRangeShape& ShapeOf(HistoryRange range);

struct AvailabilityFigures {
    std::optional<double> day;  // percent; none without a probe
    std::optional<double> week;
    std::optional<double> month;
};

struct ChartSeries {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t bucketSeconds = 0;
    std::vector<TotalsBucket> buckets;  // in time order; spans without probes left out
};

inline constexpr std::size_t kOutageListLimit = 500;

class CHistoryView {
public:
    explicit CHistoryView(std::string path);

    // False when there is no history to show yet.
    bool Open();
    bool IsOpen() const { return m_open; }

    std::vector<std::string> Hosts();
    // host: one host entry, or none for all hosts together.
    AvailabilityFigures Availability(const std::optional<std::string>& host, std::int64_t now);
    ChartSeries Chart(const std::optional<std::string>& host, HistoryRange range, std::int64_t now);
    // Latest first: from the alerting's state changes where it recorded
    // any, else derived from the probes.
    std::vector<Outage> Outages(const std::optional<std::string>& host, HistoryRange range,
                                std::int64_t now);
    // The range as CSV: each probe, or for the year (beyond the probes kept)
    // each hour's sums. False (errno in *error) when it could not be written.
    bool ExportCsv(const std::optional<std::string>& host, HistoryRange range, std::int64_t now,
                   const std::string& path, int* error);

private:
    CHistoryDatabase m_db;
    bool m_open = false;
};

// The outages the state changes describe: "down" from a change into it to
// the next change out of it, per host; latest first.
std::vector<Outage> OutagesFromStateChanges(const std::vector<StateChangeRecord>& changes);

// "100 %", "99.9 %", "0 %"; "—" for none. Never rounds to all or nothing
// what was not.
std::string FormatAvailability(std::optional<double> percent);
// "45 秒", "28 分", "2 時間 5 分", "3 日 4 時間".
std::string FormatDuration(std::int64_t seconds);
// One line of the outage list, in local time:
// "停止 2026/12/13 01:02:03  復旧 2026/12/13 01:30:00  (28 分)", the host in
// front when withHost; "復旧 -" and the time so far while it lasts.
std::string FormatOutageLine(const Outage& outage, bool withHost, std::int64_t now);
