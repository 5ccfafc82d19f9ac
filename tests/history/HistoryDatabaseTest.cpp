// The history file: each probe kept with its sums per host and UTC hour, the
// outages derived from the probes, pruning by age in UTC (month ends and
// daylight saving change nothing), files that are damaged, of a newer version
// or another program's moved aside, and a reader beside the writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "history/HistoryCsv.h"
#include "history/HistoryDatabase.h"
#include "platform/store/Files.h"
#include "tests/history/HistoryTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

struct HourRow {
    std::string host;
    std::int64_t hour;
    ProbeTotals totals;
};

class HistoryDatabaseTest : public testing::Test {
protected:
    std::string Path() const { return dir.File("state/kelmar/history.sqlite3"); }

    void OpenFresh() { ASSERT_EQ(db.Open(kNow).status, StoreStatus::kOk); }

    void Append(std::vector<ProbeRecord> probes) {
        HistoryBatch batch;
        batch.probes = std::move(probes);
        ASSERT_EQ(db.Append(batch), StoreStatus::kOk);
    }

    std::vector<HourRow> Hours() {
        std::vector<HourRow> rows;
        db.ForEachRollup(db.HostIds(std::nullopt), 0, kNow * 2,
                         [&](const std::string& host, std::int64_t hour, const ProbeTotals& t) {
                             rows.push_back({host, hour, t});
                             return true;
                         });
        return rows;
    }

    std::vector<std::int64_t> ProbeTimes() {
        std::vector<std::int64_t> times;
        db.ForEachProbe(db.HostIds(std::nullopt), 0, kNow * 2, [&](const ProbeRecord& p) {
            times.push_back(p.time);
            return true;
        });
        return times;
    }

    std::int64_t Count(const std::string& table) {
        std::int64_t n = -1;
        db.ConnectionForTesting().QueryInt("SELECT count(*) FROM " + table, n);
        return n;
    }

    void PruneAll(const PruneCutoffs& cutoffs) {
        for (int step = 0; step < 1000; ++step) {
            const PruneResult result = db.PruneStep(cutoffs, 100);
            ASSERT_EQ(result.status, StoreStatus::kOk);
            if (result.removed == 0) return;
        }
        FAIL() << "pruning did not end";
    }

    static constexpr std::int64_t kNow = 1797126446;  // 2026-12-13T01:47:26Z
    HistoryTempDir dir;
    CHistoryDatabase db{Path()};
};

TEST_F(HistoryDatabaseTest, OpensCreatingItsFoldersInWriteAheadModeAtVersionOne) {
    OpenFresh();
    std::int64_t version = 0;
    ASSERT_EQ(db.ConnectionForTesting().QueryInt("PRAGMA user_version", version), DbStatus::kOk);
    EXPECT_EQ(version, 1);
    CStatement mode = db.ConnectionForTesting().Prepare("PRAGMA journal_mode");
    ASSERT_EQ(mode.Step(), DbStatus::kRow);
    EXPECT_EQ(mode.Text(0), "wal");
    EXPECT_GT(FileSize(Path()), 0);
}

// Two batches fall into the same hour: the second adds to its sums. A probe
// without an answer leaves the round trips alone; one that sent nothing
// counts as unsent.
TEST_F(HistoryDatabaseTest, ProbesAreSummedPerHostAndUtcHour) {
    OpenFresh();
    const std::int64_t ten = UtcTime(2026, 12, 12, 10, 0, 0);
    Append({Probe("a", ten, 4, 2), UnresolvedProbe("b", ten + 1800)});
    Append({Probe("a", ten + 3599, 0), Probe("a", ten + 3600, 4, 5)});

    const std::vector<HourRow> rows = Hours();
    ASSERT_EQ(rows.size(), 3U);
    const ProbeTotals& a10 = rows[0].totals;
    EXPECT_EQ(std::tie(rows[0].host, rows[0].hour), std::make_tuple(std::string("a"), ten));
    EXPECT_EQ(a10.probes, 2);
    EXPECT_EQ(a10.failed, 1);
    EXPECT_EQ(a10.unsent, 0);
    EXPECT_EQ(a10.sent, 5);
    EXPECT_EQ(a10.received, 4);
    EXPECT_EQ(a10.rttMinMs, 2);
    EXPECT_EQ(a10.rttMaxMs, 2);
    EXPECT_EQ(a10.rttSumMs, 8);
    EXPECT_EQ(rows[1].hour, ten + 3600);
    EXPECT_EQ(rows[1].totals.rttMinMs, 5);
    EXPECT_EQ(rows[1].totals.rttSumMs, 20);
    EXPECT_EQ(rows[2].host, "b");
    EXPECT_EQ(rows[2].totals.unsent, 1);
    EXPECT_EQ(rows[2].totals.Expected(), 1);
    EXPECT_FALSE(rows[2].totals.rttMinMs.has_value());
    EXPECT_EQ(rows[2].totals.AvailabilityPercent(), 0.0);
}

// Europe/Berlin leaves summer time at 01:00 UTC on 25 October 2026: 02:30
// local comes twice. The two are different UTC hours, and the CSV tells them
// apart by their offsets.
TEST_F(HistoryDatabaseTest, RepeatedLocalHourOfTheAutumnChangeStaysTwoHours) {
    const ScopedTimeZone berlin("Europe/Berlin");
    OpenFresh();
    const std::int64_t first = UtcTime(2026, 10, 25, 0, 30, 0);
    Append({Probe("a", first, 4), Probe("a", first + 3600, 4)});
    const std::vector<HourRow> rows = Hours();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(CsvHourLine("a", rows[0].hour, rows[0].totals).substr(0, 25),
              "2026-10-25T02:00:00+02:00");
    EXPECT_EQ(CsvHourLine("a", rows[1].hour, rows[1].totals).substr(0, 25),
              "2026-10-25T02:00:00+01:00");
}

TEST_F(HistoryDatabaseTest, OutageRunsFromTheFirstFailedProbeToTheNextSuccessfulOne) {
    OpenFresh();
    const std::int64_t t = UtcTime(2026, 12, 12, 0, 0, 0);
    Append({Probe("a", t, 4), Probe("b", t, 0)});
    Append({Probe("a", t + 60, 0), Probe("b", t + 60, 4)});
    Append({Probe("a", t + 120, 2)});
    Append({Probe("a", t + 180, 4)});
    // Still down when the program ends, up again after it starts anew.
    Append({Probe("a", t + 240, 0)});
    db.Close();
    ASSERT_EQ(db.Open(kNow).status, StoreStatus::kOk);
    Append({Probe("a", t + 300, 0)});
    Append({Probe("a", t + 360, 4)});

    const std::vector<Outage> outages = db.DerivedOutages(db.HostIds(std::nullopt), 0, kNow, 10);
    ASSERT_EQ(outages.size(), 3U);
    EXPECT_EQ(std::tie(outages[0].host, outages[0].downAt),
              std::make_tuple(std::string("a"), t + 240));
    EXPECT_EQ(outages[0].upAt, t + 360);
    EXPECT_EQ(std::tie(outages[1].host, outages[1].downAt),
              std::make_tuple(std::string("a"), t + 60));
    EXPECT_EQ(outages[1].upAt, t + 180);
    EXPECT_EQ(std::tie(outages[2].host, outages[2].downAt), std::make_tuple(std::string("b"), t));
    EXPECT_EQ(outages[2].upAt, t + 60);
}

TEST_F(HistoryDatabaseTest, OutageUnderWayHasNoEnd) {
    OpenFresh();
    Append({Probe("a", 1000, 4), Probe("a", 1060, 0), Probe("a", 1120, 0)});
    const std::vector<Outage> outages = db.DerivedOutages(db.HostIds("a"), 0, kNow, 10);
    ASSERT_EQ(outages.size(), 1U);
    EXPECT_EQ(outages[0].downAt, 1060);
    EXPECT_FALSE(outages[0].upAt.has_value());
}

struct PruneCase {
    const char* name;
    const char* zone;
    std::int64_t now;
};

// Ages in UTC seconds: thirty days back from 1 March is 30 January, and a
// change of daylight saving time inside the span moves nothing.
const PruneCase kPruneCases[] = {
    {"AfterFebruary", "Asia/Tokyo", UtcTime(2026, 3, 1, 12, 0, 0)},
    {"SpringForward", "Europe/Berlin", UtcTime(2026, 3, 29, 1, 30, 0)},
    {"FallBack", "Europe/Berlin", UtcTime(2026, 10, 25, 1, 30, 0)},
    {"NewYear", "America/New_York", UtcTime(2027, 1, 1, 0, 0, 30)},
};

class PruneTest : public HistoryDatabaseTest, public testing::WithParamInterface<PruneCase> {};

TEST_P(PruneTest, RemovesExactlyWhatIsOlderThanItsRetention) {
    const ScopedTimeZone zone(GetParam().zone);
    OpenFresh();
    const std::int64_t now = GetParam().now;
    const PruneCutoffs cut = CutoffsAt(RetentionPolicy{}, now);
    EXPECT_EQ(now - cut.raw, 30 * 86400);
    // The rows at each cut-off stay; the second before goes.
    Append({Probe("a", cut.rollup - 3600, 4), Probe("a", cut.rollup + 3600, 4),
            Probe("a", cut.raw - 1, 0), Probe("a", cut.raw, 4), Probe("a", now, 4)});
    HistoryBatch events;
    events.stateChanges = {{cut.rollup - 1, "a", "up", "down"}, {cut.rollup, "a", "down", "up"}};
    events.deliveries = {{cut.rollup - 1, "mail", "sent"}, {cut.rollup, "mail", "sent"}};
    ASSERT_EQ(db.Append(events), StoreStatus::kOk);

    PruneAll(cut);

    EXPECT_THAT(ProbeTimes(), ElementsAre(cut.raw, now));
    std::set<std::int64_t> hours;
    for (const HourRow& row : Hours()) hours.insert(row.hour);
    const std::set<std::int64_t> kept = {HourStart(cut.rollup + 3600), HourStart(cut.raw - 1),
                                         HourStart(cut.raw), HourStart(now)};
    EXPECT_EQ(hours, kept);
    ASSERT_EQ(db.StateChanges(db.HostIds("a"), 0, now + 1).size(), 1U);
    EXPECT_EQ(db.StateChanges(db.HostIds("a"), 0, now + 1)[0].time, cut.rollup);
    ASSERT_EQ(db.Deliveries(0, now + 1).size(), 1U);
    EXPECT_EQ(db.Deliveries(0, now + 1)[0].time, cut.rollup);
    // The outage of the probe before the raw cut-off ended after it: kept.
    EXPECT_EQ(Count("outages"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ages, PruneTest, testing::ValuesIn(kPruneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Months of backlog go in steps of about the asked size, each its own
// transaction, until nothing is left.
TEST_F(HistoryDatabaseTest, PruneGoesInSmallStepsUntilNothingIsLeft) {
    OpenFresh();
    std::vector<ProbeRecord> probes;
    for (int minute = 0; minute < 3000; ++minute)
        for (const char* host : {"a", "b", "c"})
            probes.push_back(Probe(host, std::int64_t{60} * minute, 4));
    Append(probes);
    Append({Probe("a", kNow, 4)});
    const PruneCutoffs cut{kNow - 10, 0};
    int steps = 0;
    std::int64_t total = 0;
    for (; steps < 1000; ++steps) {
        const PruneResult result = db.PruneStep(cut, 100);
        ASSERT_EQ(result.status, StoreStatus::kOk);
        // One hour of a host's probes at most beyond the asked size.
        EXPECT_LE(result.removed, 100 + 60);
        total += result.removed;
        if (result.removed == 0) break;
    }
    EXPECT_EQ(total, 9000);
    EXPECT_GT(steps, 9000 / 160);
    EXPECT_EQ(Count("probes"), 1);
}

TEST_F(HistoryDatabaseTest, LastPruneIsKeptInTheFile) {
    OpenFresh();
    EXPECT_FALSE(db.LastPrune().has_value());
    ASSERT_EQ(db.SetLastPrune(12345), StoreStatus::kOk);
    db.Close();
    OpenFresh();
    EXPECT_EQ(db.LastPrune(), 12345);
}

// Files that are not a history we can write are moved aside whole, under a
// name with the time, and a fresh history begins in their place.
struct BrokenCase {
    const char* name;
    std::string (*make)(const std::string& path);  // writes the file, returns its bytes
    BrokenReason reason;
};

std::string MakeWithSql(const std::string& path, const char* sql) {
    CDatabase other;
    other.Open(path, CDatabase::Mode::kReadWriteCreate);
    other.Exec(sql);
    other.Close();
    return ReadFile(path);
}

const BrokenCase kBrokenCases[] = {
    {"Garbage",
     [](const std::string& path) {
         std::string bytes(8192, '\0');
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
         WriteFile(path, bytes);
         return bytes;
     },
     BrokenReason::kDamaged},
    {"NewerVersion",
     [](const std::string& path) {
         return MakeWithSql(path, "CREATE TABLE probes(x); PRAGMA user_version = 2;");
     },
     BrokenReason::kNewerVersion},
    {"AnotherProgramsDatabase",
     [](const std::string& path) { return MakeWithSql(path, "CREATE TABLE notes(text);"); },
     BrokenReason::kForeign},
    // SQLite takes an empty file for a new database: nothing to move.
    {"EmptyFile",
     [](const std::string& path) {
         WriteFile(path, "");
         return std::string();
     },
     BrokenReason::kNone},
};

class BrokenFileTest : public HistoryDatabaseTest,
                       public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFileTest, IsMovedAsideAndAFreshHistoryBegins) {
    ASSERT_TRUE(MakeDirectories(DirectoryOf(Path()), 0700));
    const std::string before = GetParam().make(Path());

    const StoreOpening opening = db.Open(kNow);

    ASSERT_EQ(opening.status, StoreStatus::kOk);
    EXPECT_EQ(opening.movedAsideFor, GetParam().reason);
    if (GetParam().reason == BrokenReason::kNone) {
        EXPECT_EQ(opening.movedAsideTo, "");
    } else {
        EXPECT_EQ(opening.movedAsideTo, Path() + ".broken-20261213T014726Z");
        EXPECT_EQ(ReadFile(opening.movedAsideTo), before);
    }
    Append({Probe("a", kNow, 4)});
    EXPECT_THAT(ProbeTimes(), ElementsAre(kNow));
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest, testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that is damaged where only a write reaches it: the write says so,
// and Renew moves the file aside (its log with it) for a fresh one.
TEST_F(HistoryDatabaseTest, DamageFoundByAWriteIsMovedAsideOnRenew) {
    OpenFresh();
    Append({Probe("a", 100, 4)});
    std::int64_t root = 0;
    ASSERT_EQ(db.ConnectionForTesting().QueryInt(
                  "SELECT rootpage FROM sqlite_master WHERE name = 'probes'", root),
              DbStatus::kOk);
    std::int64_t pageSize = 0;
    ASSERT_EQ(db.ConnectionForTesting().QueryInt("PRAGMA page_size", pageSize), DbStatus::kOk);
    db.Close();
    {
        std::fstream file(Path(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((root - 1) * pageSize);
        const std::string garbage(static_cast<std::size_t>(pageSize), '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ASSERT_EQ(db.Open(kNow).status, StoreStatus::kOk);

    HistoryBatch batch;
    batch.probes = {Probe("a", 200, 4)};
    ASSERT_EQ(db.Append(batch), StoreStatus::kBroken);
    const StoreOpening renewed = db.Renew(kNow);

    EXPECT_EQ(renewed.status, StoreStatus::kOk);
    EXPECT_EQ(renewed.movedAsideFor, BrokenReason::kDamaged);
    EXPECT_TRUE(PathExists(renewed.movedAsideTo));
    ASSERT_EQ(db.Append(batch), StoreStatus::kOk);
    EXPECT_THAT(ProbeTimes(), ElementsAre(200));
}

TEST_F(HistoryDatabaseTest, ReaderBesideTheWriterSeesEachCommittedCheck) {
    OpenFresh();
    Append({Probe("a", 100, 4)});
    CHistoryDatabase reader(Path());
    ASSERT_TRUE(reader.OpenForReading());
    EXPECT_EQ(reader.RollupTotals(reader.HostIds("a"), 0, kNow).probes, 1);
    Append({Probe("a", 160, 0), Probe("b", 160, 4)});
    EXPECT_EQ(reader.RollupTotals(reader.HostIds("a"), 0, kNow).probes, 2);
    EXPECT_THAT(reader.HostNames(), ElementsAre("a", "b"));
}

// The reader never creates, changes or moves a file.
TEST_F(HistoryDatabaseTest, ReaderRefusesAMissingOrNewerFileAndLeavesItAlone) {
    CHistoryDatabase reader(Path());
    EXPECT_FALSE(reader.OpenForReading());
    EXPECT_FALSE(PathExists(Path()));
    ASSERT_TRUE(MakeDirectories(DirectoryOf(Path()), 0700));
    const std::string newer = MakeWithSql(Path(), "CREATE TABLE t(x); PRAGMA user_version = 9;");
    EXPECT_FALSE(reader.OpenForReading());
    EXPECT_EQ(ReadFile(Path()), newer);
}

// Spans of the chart, from the probes and from the hourly sums, over one host
// or all: the same totals either way.
TEST_F(HistoryDatabaseTest, BucketsSumEachSpanOverTheHostsAsked) {
    OpenFresh();
    const std::int64_t t = UtcTime(2026, 12, 12, 0, 0, 0);
    Append({Probe("a", t + 10, 4, 3), Probe("b", t + 10, 0)});
    Append({Probe("a", t + 7300, 4, 7), Probe("b", t + 7300, 4, 1)});

    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const TotalsBucket& b : db.ProbeBuckets(db.HostIds(std::nullopt), t, t + 10800, 3600))
        spans.emplace_back(b.start, b.totals.received);
    EXPECT_THAT(spans, ElementsAre(Pair(t, 4), Pair(t + 7200, 8)));
    const auto fromHours = db.RollupBuckets(db.HostIds("a"), t, t + 10800, 7200);
    ASSERT_EQ(fromHours.size(), 2U);
    EXPECT_EQ(fromHours[1].start, t + 7200);
    EXPECT_EQ(fromHours[1].totals.RttMeanMs(), 7.0);
    const ProbeTotals all = db.RollupTotals(db.HostIds(std::nullopt), t, t + 10800);
    EXPECT_EQ(all.Expected(), 13);
    EXPECT_EQ(all.received, 12);
}

}  // namespace
