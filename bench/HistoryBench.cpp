// The history's cost beside the checks, and the size and reading speed of
// its file:
//   BM_HistoryCheckHandOver/100  what the user-interface thread spends on a
//                                check of 100 hosts (records made, batch queued)
//   BM_HistoryCheckWrite/100     the writer thread's transaction for that check
//   BM_HistoryFileSize           bytes per host and day of one-minute checks
//   BM_HistoryWindowOpen         the history window opened and painted over a
//                                year of one-minute checks of 100 hosts (30
//                                days of probes, a year of hourly sums)
// The year's file is made once and kept as build/.../history-year.sqlite3;
// making it takes a minute or two.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <algorithm>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "history/HistoryDatabase.h"
#include "history/HistoryRecorder.h"
#include "monitor/HistoryDlg.h"
#include "platform/store/Files.h"
#include "platform/ui/WinApp.h"
#include "res/Resource.h"

namespace {

constexpr int kHosts = 100;
constexpr std::int64_t kYearEnd = 1797120000;  // 2026-12-13T00:00:00Z
constexpr int kRawDays = 30;
constexpr int kYearDays = 365;

std::string HostName(int host) {
    return "host" + std::to_string(host) + ".example.jp";
}

// A probe as a one-minute check of host at time finds it: four answers in
// a few milliseconds, and now and then a silent spell.
ProbeRecord MinuteProbe(int host, std::int64_t time) {
    ProbeRecord probe;
    probe.time = time;
    probe.host = HostName(host);
    probe.address = "192.0.2." + std::to_string(host + 1);
    const bool silent = (time / 60 + std::int64_t{host} * 7) % 997 < 3;
    probe.sent = silent ? 1 : 4;
    probe.received = silent ? 0 : 4;
    if (!silent) {
        probe.rttMinMs = 1 + host % 3;
        probe.rttMaxMs = probe.rttMinMs + 2;
        probe.rttSumMs = 4 * probe.rttMinMs + 4;
        probe.rttAvgMs = static_cast<double>(probe.rttSumMs) / 4;
        probe.hopLimit = 64;
    } else {
        probe.failed = true;
        probe.failureLine = "ERR TimeOut [2000]\t";
    }
    probe.kind = ProbeKind::kScheduled;
    return probe;
}

HistoryBatch MinuteCheck(std::int64_t time) {
    HistoryBatch batch;
    batch.probes.reserve(kHosts);
    for (int host = 0; host < kHosts; ++host) batch.probes.push_back(MinuteProbe(host, time));
    return batch;
}

// An hour of one-minute checks from time on, as one batch: the year's file
// holds what the checks would leave, made in a fraction of the checks' time.
HistoryBatch HourOfChecks(std::int64_t time, int minutes = 60) {
    HistoryBatch batch;
    batch.probes.reserve(static_cast<std::size_t>(minutes) * kHosts);
    for (int minute = 0; minute < minutes; ++minute) {
        for (int host = 0; host < kHosts; ++host)
            batch.probes.push_back(MinuteProbe(host, time + std::int64_t{60} * minute));
    }
    return batch;
}

std::string TempFolder() {
    char pattern[] = "/tmp/kelmar-bench-history-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

void RemoveHistory(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) RemoveFile(path + suffix);
}

void BM_HistoryCheckHandOver(benchmark::State& state) {
    const std::string dir = TempFolder();
    const std::string path = dir + "/history.sqlite3";
    std::int64_t now = kYearEnd;
    CHistoryRecorder recorder(std::make_unique<CHistoryDatabase>(path), RetentionPolicy{},
                              [&now] { return now; });
    ProbeOutcome outcome;
    outcome.address = "192.0.2.1";
    outcome.sent = outcome.received = 4;
    outcome.rttMinMs = outcome.rttMaxMs = 1;
    outcome.rttSumMs = 4;
    outcome.hopLimit = 64;
    for (auto _ : state) {
        for (int host = 0; host < state.range(0); ++host) {
            outcome.host = HostName(host);
            recorder.AddProbe(ProbeKind::kScheduled, outcome);
        }
        recorder.EndCheck();
        state.PauseTiming();
        // The writer keeps up with checks a minute apart; here it must too.
        recorder.WriterForTesting().WaitIdleForTesting(10000);
        now += 60;
        state.ResumeTiming();
    }
    if (recorder.WriterForTesting().DroppedForTesting() != 0) state.SkipWithError("checks dropped");
    RemoveHistory(path);
    rmdir(dir.c_str());
}
// A fixed count: the writer's wait lies outside the timing, so a minimum
// time would run tens of thousands of checks, minutes of them.
BENCHMARK(BM_HistoryCheckHandOver)->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_HistoryCheckWrite(benchmark::State& state) {
    const std::string dir = TempFolder();
    const std::string path = dir + "/history.sqlite3";
    CHistoryDatabase db(path);
    if (db.Open(kYearEnd).status != StoreStatus::kOk) return state.SkipWithError("no history file");
    std::int64_t now = kYearEnd;
    for (auto _ : state) {
        state.PauseTiming();
        const HistoryBatch batch = MinuteCheck(now += 60);
        state.ResumeTiming();
        if (db.Append(batch) != StoreStatus::kOk) return state.SkipWithError("write failed");
    }
    db.Close();
    RemoveHistory(path);
    rmdir(dir.c_str());
}
BENCHMARK(BM_HistoryCheckWrite)->Arg(100)->Unit(benchmark::kMicrosecond);

// Three days of one-minute checks of 100 hosts, then the file's size once
// its log is folded in.
void BM_HistoryFileSize(benchmark::State& state) {
    constexpr int kDays = 3;
    for (auto _ : state) {
        const std::string dir = TempFolder();
        const std::string path = dir + "/history.sqlite3";
        {
            CHistoryDatabase db(path);
            if (db.Open(kYearEnd).status != StoreStatus::kOk)
                return state.SkipWithError("no history file");
            for (int minute = 0; minute < kDays * 1440; ++minute)
                db.Append(MinuteCheck(kYearEnd + std::int64_t{60} * minute));
        }
        const double bytes = static_cast<double>(FileSize(path));
        state.counters["bytes_per_host_day"] = bytes / (kHosts * kDays);
        state.counters["file_MB"] = bytes / 1e6;
        RemoveHistory(path);
        rmdir(dir.c_str());
    }
}
// A size, not a time: once is enough.
BENCHMARK(BM_HistoryFileSize)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// The year: 30 days of one-minute probes through the writer's own path (an
// hour to a batch), and
// the hourly sums of the 335 days before them as the probes would have left
// them (their probes long pruned).
bool MakeYear(const std::string& path) {
    RemoveHistory(path);
    CHistoryDatabase db(path);
    if (db.Open(kYearEnd).status != StoreStatus::kOk) return false;
    const std::int64_t rawStart = kYearEnd - kRawDays * kSecondsPerDay;
    // Host ids in list order.
    HistoryBatch first = MinuteCheck(rawStart);
    if (db.Append(first) != StoreStatus::kOk) return false;
    CDatabase& sql = db.ConnectionForTesting();
    sql.Exec("BEGIN");
    CStatement sums = sql.Prepare(
        "INSERT INTO rollups(host, hour, probes, failed, unsent, sent, received, rtt_min, "
        "rtt_max, rtt_sum) VALUES(?1, ?2, 60, ?3, 0, ?4, ?5, 1, 3, ?6)");
    for (std::int64_t hour = kYearEnd - kYearDays * kSecondsPerDay; hour < rawStart;
         hour += kSecondsPerHour) {
        for (int host = 0; host < kHosts; ++host) {
            const int lost = (hour / 3600 + host) % 50 == 0 ? 5 : 0;
            sums.Bind(1, std::int64_t{host + 1});
            sums.Bind(2, hour);
            sums.Bind(3, std::int64_t{lost});
            sums.Bind(4, std::int64_t{240 - 3 * lost});
            sums.Bind(5, std::int64_t{240 - 4 * lost});
            sums.Bind(6, std::int64_t{240 - 4 * lost} * 2);
            sums.Step();
            sums.Reset();
        }
    }
    sql.Exec("COMMIT");
    for (std::int64_t t = rawStart + 60; t < kYearEnd; t += kSecondsPerHour) {
        const auto minutes = static_cast<int>(std::min<std::int64_t>(60, (kYearEnd - t) / 60));
        if (db.Append(HourOfChecks(t, minutes)) != StoreStatus::kOk) return false;
    }
    db.SetLastPrune(kYearEnd);
    return true;
}

std::string YearFile() {
    const char* dir = std::getenv("KELMAR_BENCH_HISTORY_DIR");
    const std::string base = dir != nullptr ? dir : ".";
    return base + "/history-year.sqlite3";
}

void BM_HistoryWindowOpen(benchmark::State& state) {
    const std::string path = YearFile();
    const std::string ready = path + ".made";
    if (!PathExists(ready)) {
        if (!MakeYear(path)) return state.SkipWithError("could not make the year's file");
        WriteFileAtomically(ready, "1\n", 0644, false);
    }
    const bool allHosts = state.range(0) == 1;
    std::vector<std::string> hosts;
    hosts.reserve(kHosts);
    for (int host = 0; host < kHosts; ++host) hosts.push_back(HostName(host));
    for (auto _ : state) {
        CHistoryDlg dlg(path, hosts, allHosts ? std::nullopt : std::optional(HostName(42)),
                        [] { return kYearEnd - 30; });
        dlg.CreateForTesting();
        // The first paint, the chart's included.
        benchmark::DoNotOptimize(dlg.GetWidget()->grab());
        dlg.DestroyForTesting();
    }
    state.SetLabel(allHosts ? "all hosts" : "one host");
}
BENCHMARK(BM_HistoryWindowOpen)
    ->ArgName("all")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitWindowLayer();
    RegisterResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
