// What the history window shows: availability as text that never rounds a
// part to all or nothing, durations, outage lines in local time, outages
// from the alerting's state changes where it recorded any, figures over one
// host or all, and the chart's geometry (gaps, loss bars, the scale).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/HistoryChart.h"
#include "history/HistoryView.h"
#include "tests/history/HistoryTestSupport.h"

namespace {

using ::testing::ElementsAre;

// The name becomes the test's suffix through the lambda given to the instantiation.
struct PercentCase {
    const char* name;
    std::optional<double> percent;
    const char* text;
};

// Exact 100 and 0 show no decimal and a missing figure shows a dash, while 99.96 stays at 99.9 and
// 0.04 rises to 0.1, so a part is never shown as all or nothing.
const PercentCase kPercentCases[] = {
    {"None", std::nullopt, "—"},     {"All", 100.0, "100 %"},
    {"Nothing", 0.0, "0 %"},         {"Half", 50.0, "50.0 %"},
    {"AlmostAll", 99.96, "99.9 %"},  {"AlmostNothing", 0.04, "0.1 %"},
    {"RoundsDown", 99.94, "99.9 %"}, {"RoundsUp", 12.35, "12.4 %"},
};

class AvailabilityTextTest : public testing::TestWithParam<PercentCase> {};

TEST_P(AvailabilityTextTest, ShowsOneDecimalButNeverAllOrNothingForAPart) {
    EXPECT_EQ(FormatAvailability(GetParam().percent), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Figures, AvailabilityTextTest, testing::ValuesIn(kPercentCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DurationCase {
    const char* name;
    std::int64_t seconds;
    const char* text;
};

// Only the two largest units are kept: 3599 s shows 59 minutes without its seconds, 3 days 4 hours
// 59 s drops the seconds, and a negative span shows 0 seconds.
const DurationCase kDurationCases[] = {
    {"Seconds", 59, "59 秒"},       {"Minute", 60, "1 分"},
    {"Minutes", 3599, "59 分"},     {"Hour", 3600, "1 時間 0 分"},
    {"Hours", 7500, "2 時間 5 分"}, {"Days", 3 * 86400 + 4 * 3600 + 59, "3 日 4 時間"},
    {"Negative", -5, "0 秒"},
};

class DurationTextTest : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, ReadsInTheLargestUnits) {
    EXPECT_EQ(FormatDuration(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Spans, DurationTextTest, testing::ValuesIn(kDurationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutageLineTest, SaysDownUpAndHowLongInLocalTime) {
    // Tokyo is UTC+9, so 16:02:03 UTC on the 12th reads as 01:02:03 on the 13th; up at down + 1677
    // s is 01:30:00, and 27 min 57 s shows as 27 minutes.
    const ScopedTimeZone tokyo("Asia/Tokyo");
    const std::int64_t down = UtcTime(2026, 12, 12, 16, 2, 3);
    EXPECT_EQ(FormatOutageLine({"a", down, down + 1677}, false, down + 5000),
              "停止 2026/12/13 01:02:03  復旧 2026/12/13 01:30:00  (27 分)");
    // With no up time the line shows a dash and measures to the given now, 7200 s, and the true
    // flag puts the host name first.
    EXPECT_EQ(FormatOutageLine({"本社", down, std::nullopt}, true, down + 7200),
              "本社  停止 2026/12/13 01:02:03  復旧 -  (2 時間 0 分)");
}

TEST(StateChangeOutageTest, DownFromTheChangeIntoItToTheNextChangeOutOfIt) {
    // Host a goes down at 10; the down-to-down change at 25 starts nothing new, so that outage
    // ends at 30, and the change at 40 stays open; c's change at 50 has no change into down before
    // it and yields no outage.
    const std::vector<StateChangeRecord> changes = {
        {10, "a", "up", "down"}, {20, "b", "unknown", "down"}, {25, "a", "down", "down"},
        {30, "a", "down", "up"}, {40, "a", "up", "down"},      {50, "c", "down", "up"},
    };
    const std::vector<Outage> outages = OutagesFromStateChanges(changes);
    // The expected order lists the two still-open outages, a and then b, before a's closed one.
    ASSERT_EQ(outages.size(), 3U);
    EXPECT_EQ(outages[0].host, "a");
    EXPECT_EQ(outages[0].downAt, 40);
    EXPECT_FALSE(outages[0].upAt.has_value());
    EXPECT_EQ(outages[1].host, "b");
    EXPECT_EQ(outages[2].downAt, 10);
    EXPECT_EQ(outages[2].upAt, 30);
}

class HistoryViewTest : public testing::Test {
protected:
    // One batch holds 49 hourly checks per host, hours 48 down to 0; hour 0 is kNow itself, and
    // flaky answers nothing for hours 0 to 5.
    void SetUp() override {
        CHistoryDatabase writer(path);
        ASSERT_EQ(writer.Open(kNow).status, StoreStatus::kOk);
        HistoryBatch batch;
        // Two days of one check an hour: "up" always answers, "flaky" drops
        // every probe of the last six hours.
        for (int hour = 48; hour >= 0; --hour) {
            const std::int64_t t = kNow - std::int64_t{hour} * 3600;
            batch.probes.push_back(Probe("up", t, 4, 2));
            batch.probes.push_back(Probe("flaky", t, hour < 6 ? 0 : 4, 4));
        }
        ASSERT_EQ(writer.Append(batch), StoreStatus::kOk);
        ASSERT_TRUE(view.Open());
    }

    static constexpr std::int64_t kNow = 1797126446;
    HistoryTempDir dir;
    std::string path = dir.File("history.sqlite3");
    CHistoryView view{path};
};

TEST_F(HistoryViewTest, AvailabilityPerHostAndOverAllHosts) {
    const AvailabilityFigures up = view.Availability("up", kNow);
    EXPECT_EQ(FormatAvailability(up.day), "100 %");
    const AvailabilityFigures flaky = view.Availability("flaky", kNow);
    // Six hours of 24 lost: 18 probes of 4 echoes answered, 6 of one echo not.
    EXPECT_DOUBLE_EQ(*flaky.day, 100.0 * 72 / 78);
    EXPECT_GT(*flaky.month, *flaky.day);
    const AvailabilityFigures all = view.Availability(std::nullopt, kNow);
    // Up adds 24 checks of four answered echoes, 96 of 96, to flaky's 72 of 78.
    EXPECT_DOUBLE_EQ(*all.day, 100.0 * (96 + 72) / (96 + 78));
    // A host with no probes gives no figure at all, which FormatAvailability shows as a dash.
    EXPECT_FALSE(view.Availability("unknown", kNow).day.has_value());
}

TEST_F(HistoryViewTest, OutagesComeFromTheAlertingWhereItRecordedThem) {
    // With no state changes recorded, the outage comes from the probes and starts at the earliest
    // failing check, five hours back.
    EXPECT_THAT(view.Outages("flaky", HistoryRange::k24Hours, kNow),
                ElementsAre(testing::Field(&Outage::downAt, kNow - std::int64_t{5} * 3600)));
    // The view was opened in SetUp and still reads the rows this second connection appends
    // afterwards.
    CHistoryDatabase writer(path);
    ASSERT_EQ(writer.Open(kNow).status, StoreStatus::kOk);
    HistoryBatch events;
    events.stateChanges = {{kNow - std::int64_t{4} * 3600, "flaky", "up", "down"},
                           {kNow - 3600, "flaky", "down", "up"}};
    ASSERT_EQ(writer.Append(events), StoreStatus::kOk);
    const std::vector<Outage> outages = view.Outages("flaky", HistoryRange::k24Hours, kNow);
    ASSERT_EQ(outages.size(), 1U);
    EXPECT_EQ(outages[0].downAt, kNow - std::int64_t{4} * 3600);
    EXPECT_EQ(outages[0].upAt, kNow - 3600);
}

TEST_F(HistoryViewTest, ChartOfADayComesFromTheProbesAndOfAWeekFromTheHours) {
    const ChartSeries day = view.Chart("flaky", HistoryRange::k24Hours, kNow);
    // A day holds 288 spans of 300 s, yet only 25 buckets come back from hourly data, so spans
    // without probes are left out.
    EXPECT_EQ(day.bucketSeconds, 300);
    EXPECT_EQ(day.buckets.size(), 25U);
    const ChartSeries week = view.Chart(std::nullopt, HistoryRange::k7Days, kNow);
    EXPECT_EQ(week.buckets.size(), 49U);
    // With no host given, the last hourly bucket counts one probe of each of the two hosts.
    EXPECT_EQ(week.buckets.back().totals.probes, 2);
}

ChartSeries Series(const std::vector<std::pair<std::int64_t, ProbeTotals>>& buckets) {
    // A series over 0 to 1000 s in spans of 100 s, the frame every layout test below uses.
    ChartSeries series{0, 1000, 100, {}};
    for (const auto& [start, totals] : buckets) series.buckets.push_back({start, totals});
    return series;
}

// Each bucket holds one probe, and its round trip is the sum over received echoes: 16 over 4 is 4
// ms, 32 over 4 is 8 ms.
ProbeTotals Totals(int sent, int received, long rttSum) {
    ProbeTotals totals;
    totals.probes = 1;
    totals.sent = sent;
    totals.received = received;
    totals.rttSumMs = rttSum;
    return totals;
}

// Spans of 100 s over 100 pixels (10 a span); round trips of 4 and 8 ms put
// the scale at 10 ms. 400 s between the second and third span is more than
// three usual steps: a gap.
TEST(ChartLayoutTest, LinesBreakAtGapsAndLossStandsAsBars) {
    const ChartSeries series = Series({{0, Totals(4, 4, 16)},
                                       {100, Totals(4, 4, 32)},
                                       {500, Totals(4, 2, 16)},
                                       {600, Totals(1, 0, 0)},
                                       {700, Totals(4, 4, 16)},
                                       {800, Totals(4, 4, 16)}});
    // A span's point sits at its middle: 0 to 100 s is at 50 s, that is x 5. On a 10 ms scale 4 ms
    // is y 60 and 8 ms is y 20. Bucket 500, 16 ms over 2 echoes, is 8 ms with no answered
    // neighbour, so it stands as a single dot. Its loss of 2 in 4 is a bar up to y 50. Bucket 600
    // lost all, so its bar reaches y 0. No data runs from 200 to 500 s and from 900 s to the end.
    const ChartGeometry chart = LayOutChart(series, 0, 0, 100, 100);
    EXPECT_EQ(chart.rttScaleMs, 10);
    EXPECT_THAT(chart.rttLines, ElementsAre(ElementsAre(ChartPixel{5, 60}, ChartPixel{15, 20}),
                                            ElementsAre(ChartPixel{75, 60}, ChartPixel{85, 60})));
    EXPECT_THAT(chart.rttDots, ElementsAre(ChartPixel{55, 20}));
    EXPECT_THAT(chart.lossBars, ElementsAre(ChartBar{50, 60, 50}, ChartBar{60, 70, 0}));
    EXPECT_THAT(chart.noData, ElementsAre(ChartSpan{20, 50}, ChartSpan{90, 100}));
}

// Checks every 300 s in spans of 100 s: each span reaches to the next check,
// no gap; a manual run between two checks changes nothing. Only the span
// without an answer breaks the line.
TEST(ChartLayoutTest, SparseChecksDrawAsOneBand) {
    const ChartSeries series = Series({{0, Totals(4, 4, 8)},
                                       {300, Totals(4, 4, 8)},
                                       {400, Totals(1, 0, 0)},
                                       {600, Totals(4, 4, 8)},
                                       {900, Totals(4, 4, 8)}});
    // Each span runs to the next check: 0 to 300 s centres at x 15 and 300 to 400 s at x 35, while
    // the last span, 900 to 1000 s, centres at x 95 and leaves no empty end.
    const ChartGeometry chart = LayOutChart(series, 0, 0, 100, 100);
    EXPECT_THAT(chart.rttLines, ElementsAre(ElementsAre(ChartPixel{15, 60}, ChartPixel{35, 60}),
                                            ElementsAre(ChartPixel{75, 60}, ChartPixel{95, 60})));
    EXPECT_TRUE(chart.rttDots.empty());
    EXPECT_THAT(chart.lossBars, ElementsAre(ChartBar{40, 60, 0}));
    EXPECT_TRUE(chart.noData.empty());
}

struct ScaleCase {
    double maxMs;
    long scale;
};

TEST(ChartLayoutTest, ScaleIsOneTwoOrFiveTimesAPowerOfTen) {
    // The result is the smallest of 1, 2 or 5 times a power of ten at or above the maximum, never
    // below 1: 1.01 gives 2, 7 gives 10, 2001 gives 5000.
    for (const ScaleCase c :
         {ScaleCase{0, 1}, ScaleCase{0.4, 1}, ScaleCase{1, 1}, ScaleCase{1.01, 2}, ScaleCase{3, 5},
          ScaleCase{7, 10}, ScaleCase{180, 200}, ScaleCase{2001, 5000}})
        EXPECT_EQ(NiceScaleMs(c.maxMs), c.scale) << c.maxMs;
}

TEST(ChartLayoutTest, EmptySeriesIsAllNoData) {
    // With no buckets the whole width, from x 10 to 110, is marked as having no data.
    const ChartGeometry chart = LayOutChart(Series({}), 10, 0, 110, 50);
    EXPECT_TRUE(chart.rttLines.empty());
    EXPECT_THAT(chart.noData, ElementsAre(ChartSpan{10, 110}));
}

}  // namespace
