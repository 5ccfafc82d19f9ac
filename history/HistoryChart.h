// The strip chart of the history window as geometry, apart from drawing:
// each span's loss as a bar up from the bottom (0 to 100 %), the mean round
// trip as a line over a scale of 1, 2 or 5 times a power of ten above the
// highest mean, broken where a span has no answer, and the time without
// probes marked. A span reaches to the next one, so that checks sparser than
// the chart's spans still draw as one band, unless the distance is more than
// three usual check intervals: a gap.
#pragma once

#include <vector>

#include "history/HistoryView.h"

struct ChartPixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const ChartPixel&, const ChartPixel&) = default;
};

struct ChartBar {
    int left = 0;
    int right = 0;  // exclusive
    int top = 0;    // the bar reaches down to the plot's bottom
    friend bool operator==(const ChartBar&, const ChartBar&) = default;
};

struct ChartSpan {
    int left = 0;
    int right = 0;  // exclusive
    friend bool operator==(const ChartSpan&, const ChartSpan&) = default;
};

struct ChartGeometry {
    long rttScaleMs = 1;  // the round trip at the plot's top
    std::vector<ChartBar> lossBars;
    std::vector<std::vector<ChartPixel>> rttLines;  // each a polyline of two points or more
    std::vector<ChartPixel> rttDots;                // a lone answered span between gaps
    std::vector<ChartSpan> noData;
};

// The smallest 1, 2 or 5 times a power of ten at or above maxMs; 1 at least.
long NiceScaleMs(double maxMs);

// The geometry of the series in the plot rectangle [left, right) x [top, bottom).
ChartGeometry LayOutChart(const ChartSeries& series, int left, int top, int right, int bottom);
