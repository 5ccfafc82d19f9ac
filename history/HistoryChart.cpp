#include "history/HistoryChart.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long kLargestScaleMs = 1000000000L;
constexpr double kHeadroom = 1.2;
constexpr std::int64_t kGapSteps = 3;

int XOf(std::int64_t time, const ChartSeries& series, int left, int right) {
    const double span = static_cast<double>(series.to - series.from);
    const double at = static_cast<double>(time - series.from) / span;
    return left + static_cast<int>(std::lround(at * (right - left)));
}

int YOf(double fraction, int top, int bottom) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    return bottom - static_cast<int>(std::lround(fraction * (bottom - top)));
}

}  // namespace

long NiceScaleMs(double maxMs) {
    for (long decade = 1; decade <= kLargestScaleMs; decade *= 10)
        for (const long step : {1L, 2L, 5L})
            if (static_cast<double>(step * decade) >= maxMs) return step * decade;
    return kLargestScaleMs;
}

// The usual distance between spans with probes: the check interval, seen
// through manual runs between scheduled ones; the bucket length without two.
std::int64_t UsualStep(const ChartSeries& series) {
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < series.buckets.size(); ++i)
        steps.push_back(series.buckets[i].start - series.buckets[i - 1].start);
    if (steps.empty()) return series.bucketSeconds;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                     steps.end());
    return std::max(steps[steps.size() / 2], series.bucketSeconds);
}

ChartGeometry LayOutChart(const ChartSeries& series, int left, int top, int right, int bottom) {
    ChartGeometry chart;
    if (series.to <= series.from || right <= left || bottom <= top) return chart;
    double highest = 0;
    for (const TotalsBucket& bucket : series.buckets)
        highest = std::max(highest, bucket.totals.RttMeanMs().value_or(0.0));
    // Room above the highest mean, so that the line never runs along the top.
    chart.rttScaleMs = NiceScaleMs(highest * kHeadroom);
    // A span stands until the next one unless more than a few usual steps
    // lie between them: then the line breaks and the time between is shaded.
    const std::int64_t step = UsualStep(series);
    const std::int64_t gapLimit = kGapSteps * step;

    int covered = left;  // where the spans with probes have reached
    std::vector<ChartPixel> line;
    std::int64_t previousEnd = series.from;
    const auto endLine = [&] {
        if (line.size() >= 2)
            chart.rttLines.push_back(line);
        else if (line.size() == 1)
            chart.rttDots.push_back(line.front());
        line.clear();
    };
    for (std::size_t i = 0; i < series.buckets.size(); ++i) {
        const TotalsBucket& bucket = series.buckets[i];
        const bool nextIsNear =
            i + 1 < series.buckets.size() && series.buckets[i + 1].start - bucket.start <= gapLimit;
        const std::int64_t end =
            std::min(nextIsNear ? series.buckets[i + 1].start : bucket.start + step, series.to);
        const int x0 = std::max(XOf(bucket.start, series, left, right), left);
        const int x1 = std::max(XOf(end, series, left, right), x0 + 1);
        if (x0 > covered) chart.noData.push_back({covered, x0});
        covered = std::max(covered, x1);
        if (bucket.start > previousEnd) endLine();
        previousEnd = end;
        const std::optional<double> availability = bucket.totals.AvailabilityPercent();
        const double loss = availability ? 1.0 - *availability / 100.0 : 0.0;
        if (loss > 0) chart.lossBars.push_back({x0, x1, YOf(loss, top, bottom)});
        const std::optional<double> mean = bucket.totals.RttMeanMs();
        if (!mean) {
            endLine();
            continue;
        }
        line.push_back(
            {(x0 + x1) / 2, YOf(*mean / static_cast<double>(chart.rttScaleMs), top, bottom)});
    }
    endLine();
    // The part of the range after the last span with probes, up to now.
    const int end = XOf(series.to, series, left, right);
    if (end > covered + 1) chart.noData.push_back({covered, end});
    return chart;
}
