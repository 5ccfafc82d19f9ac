/*
 * Answers the history window from a database opened for reading. Availability comes from hourly
 * sums over the last 24, 168 and 720 hours. Chart points come from the probes or the hourly sums,
 * depending on the range and on whether one host is chosen. Outages come from recorded state
 * changes, else the database derives them. Until Open succeeds, each query returns nothing or a
 * chart without buckets. The format functions at the end turn the figures into the window's text.
 */
#include "history/HistoryView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "history/HistoryCsv.h"
#include "history/Retention.h"
#include "platform/base/Clock.h"
#include "platform/base/UtcTime.h"

namespace {

constexpr const char* kDownState = "down";

// The hours that begin in the last `hours` hours, the current one included.
ProbeTotals LastHours(CHistoryDatabase& db, const std::vector<std::int64_t>& ids, std::int64_t now,
                      std::int64_t hours) {
    // The current hour counts as one of them: for example, now 10:20 with 24 hours reads from
    // 11:00 yesterday to 11:00 today.
    const std::int64_t current = HourStart(now);
    return db.RollupTotals(ids, current - (hours - 1) * kSecondsPerHour, current + kSecondsPerHour);
}

std::int64_t FloorTo(std::int64_t time, std::int64_t step) {
    // A negative remainder is shifted so that flooring always goes down: -1 with step 300 gives
    // -300, not 0.
    const std::int64_t r = time % step;
    return time - (r < 0 ? r + step : r);
}

bool Overlaps(const Outage& outage, std::int64_t from, std::int64_t to) {
    // An outage still under way has no end and overlaps any span that ends after it began.
    return outage.downAt < to && (!outage.upAt || *outage.upAt > from);
}

}  // namespace

const HistoryRangeShape& ShapeOf(HistoryRange range) {
    for (const HistoryRangeShape& shape : kHistoryRanges)
        if (shape.range == range) return shape;
    // A range missing from the table falls back to the first shape.
    return kHistoryRanges[0];
}

CHistoryView::CHistoryView(std::string path) : m_db(std::move(path)) {}

bool CHistoryView::Open() {
    m_open = m_db.OpenForReading();
    return m_open;
}

std::vector<std::string> CHistoryView::Hosts() {
    return m_open ? m_db.HostNames() : std::vector<std::string>{};
}

AvailabilityFigures CHistoryView::Availability(const std::optional<std::string>& host,
                                               std::int64_t now) {
    if (!m_open) return {};
    const std::vector<std::int64_t> ids = m_db.HostIds(host);
    // The same host ids serve all three spans, each ending with the current, partial hour.
    return {LastHours(m_db, ids, now, 24).AvailabilityPercent(),
            LastHours(m_db, ids, now, std::int64_t{7} * 24).AvailabilityPercent(),
            LastHours(m_db, ids, now, std::int64_t{30} * 24).AvailabilityPercent()};
}

ChartSeries CHistoryView::Chart(const std::optional<std::string>& host, HistoryRange range,
                                std::int64_t now) {
    const HistoryRangeShape& shape = ShapeOf(range);
    // All hosts together read the hourly sums even for a day: a day's probes
    // of a hundred hosts are too many to read while the window opens.
    const bool fromProbes = shape.fromProbes && host.has_value();
    ChartSeries series;
    series.bucketSeconds =
        fromProbes ? shape.bucketSeconds : std::max(shape.bucketSeconds, kSecondsPerHour);
    // From is floored to a bucket boundary so that points line up; to is now + 1 so that a probe
    // at now is included, or the end of the current hour for hourly sums.
    series.from = FloorTo(now - shape.seconds, series.bucketSeconds);
    series.to = fromProbes ? now + 1 : HourStart(now) + kSecondsPerHour;
    // The bounds are set even without a database, so an empty chart still spans the range.
    if (!m_open) return series;
    const std::vector<std::int64_t> ids = m_db.HostIds(host);
    series.buckets = fromProbes
                         ? m_db.ProbeBuckets(ids, series.from, series.to, series.bucketSeconds)
                         : m_db.RollupBuckets(ids, series.from, series.to, series.bucketSeconds);
    return series;
}

std::vector<Outage> CHistoryView::Outages(const std::optional<std::string>& host,
                                          HistoryRange range, std::int64_t now) {
    if (!m_open) return {};
    const std::vector<std::int64_t> ids = m_db.HostIds(host);
    const std::int64_t from = now - ShapeOf(range).seconds;
    const std::int64_t to = now + 1;
    // Changes from before the range too: an outage may have begun earlier.
    const std::vector<StateChangeRecord> changes =
        m_db.StateChanges(ids, now - std::int64_t{kRollupDays} * kSecondsPerDay, to);
    // With no state changes in that span, the outages are derived from the probes, already limited
    // to kOutageListLimit.
    if (changes.empty()) return m_db.DerivedOutages(ids, from, to, kOutageListLimit);
    std::vector<Outage> outages = OutagesFromStateChanges(changes);
    std::erase_if(outages, [&](const Outage& o) { return !Overlaps(o, from, to); });
    // The list is sorted latest first, so the cut keeps the latest outages.
    if (outages.size() > kOutageListLimit) outages.resize(kOutageListLimit);
    return outages;
}

bool CHistoryView::ExportCsv(const std::optional<std::string>& host, HistoryRange range,
                             std::int64_t now, const std::string& path, int* error) {
    if (!m_open) {
        if (error) *error = 0;
        return false;
    }
    const HistoryRangeShape& shape = ShapeOf(range);
    const std::vector<std::int64_t> ids = m_db.HostIds(host);
    // Only the year exports hourly sums; its start is floored to the hour so that the first hour
    // is whole.
    const bool hourly = range == HistoryRange::k1Year;
    const std::int64_t from = hourly ? HourStart(now - shape.seconds) : now - shape.seconds;
    return ExportHistoryCsv(m_db, ids, from, now + 1, hourly, path, error);
}

std::vector<Outage> OutagesFromStateChanges(const std::vector<StateChangeRecord>& changes) {
    std::vector<Outage> outages;
    std::map<std::string, std::size_t> open;  // host: its outage under way
    for (const StateChangeRecord& change : changes) {
        const auto current = open.find(change.host);
        // Changes are paired in the order given. A second "down" while one is open is ignored, and
        // any other state ends an open outage. So down, down, up at 10, 20 and 30 gives one outage
        // from 10 to 30.
        if (change.to == kDownState && current == open.end()) {
            open[change.host] = outages.size();
            outages.push_back({change.host, change.time, std::nullopt});
        } else if (change.to != kDownState && current != open.end()) {
            outages[current->second].upAt = change.time;
            open.erase(current);
        }
    }
    // A stable sort keeps the given order among outages that began in the same second.
    std::stable_sort(outages.begin(), outages.end(),
                     [](const Outage& a, const Outage& b) { return a.downAt > b.downAt; });
    return outages;
}

std::string FormatAvailability(std::optional<double> percent) {
    if (!percent) return "—";
    const double p = std::clamp(*percent, 0.0, 100.0);
    if (p >= 100.0) return "100 %";
    if (p <= 0.0) return "0 %";
    // One decimal, but a part short of all never shows as 100, nor a
    // part above nothing as 0.
    double shown = std::round(p * 10.0) / 10.0;
    shown = std::clamp(shown, 0.1, 99.9);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.1f %%", shown);
    return text;
}

std::string FormatDuration(std::int64_t seconds) {
    // A negative span, as from a clock set back, shows as 0 秒.
    seconds = std::max<std::int64_t>(seconds, 0);
    if (seconds < 60) return std::to_string(seconds) + " 秒";
    const std::int64_t minutes = seconds / 60;
    if (minutes < 60) return std::to_string(minutes) + " 分";
    const std::int64_t hours = minutes / 60;
    // The lower unit is truncated: 7500 seconds gives 2 時間 5 分.
    if (hours < 24) return std::to_string(hours) + " 時間 " + std::to_string(minutes % 60) + " 分";
    return std::to_string(hours / 24) + " 日 " + std::to_string(hours % 24) + " 時間";
}

std::string FormatOutageLine(const Outage& outage, bool withHost, std::int64_t now) {
    std::string line = withHost ? outage.host + "  " : "";
    line += "停止 " + FormatDateTime(LocalTimeOf(outage.downAt));
    // An outage still under way runs to now for its duration.
    const std::int64_t end = outage.upAt.value_or(now);
    line += outage.upAt ? "  復旧 " + FormatDateTime(LocalTimeOf(*outage.upAt)) : "  復旧 -";
    return line + "  (" + FormatDuration(end - outage.downAt) + ")";
}
