// What the address sweep costs beyond its probes' waits: a sweep of 15
// silent addresses on the scripted network (whose waits take no real time),
// the pump between probes with nothing queued, and an answering probe. Then
// the real thing over the test hosts 127.1.5.240 .. 127.1.5.254, beside
// fping -a -g over the same range. Real sockets reach only 127.0.0.0/8.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <string>

#include "address/AddressDlg.h"
#include "platform/ui/WinApp.h"
#include "res/Resource.h"
#include "tests/support/FakeSocketLayer.h"

namespace {

constexpr const char* kFirst = "127.1.5.240";
constexpr const char* kLast = "127.1.5.254";
constexpr int kRangeSize = 15;      // .240 .. .254
constexpr int kRangeAnswering = 3;  // .241, .245, .250

class BenchAddressDlg : public CAddressDlg {
public:
    BenchAddressDlg() { CreateForTesting(); }
    ~BenchAddressDlg() override { DestroyForTesting(); }
    void Search() {
        m_ipRange.SetAddress(MAKEIPADDRESS(127, 1, 5, 240));
        OnSearch();
    }
    int FoundCount() const { return m_listFound.GetCount(); }
    using CAddressDlg::PumpMessages;
};

bool AmongTestHosts() {
    const char* value = getenv("KELMAR_TEST_HOSTS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Our own time: the scripted network's waits cost nothing, so what a sweep
// of 15 silent addresses takes is the dialog's own work (pump, status text,
// bar, socket and request per address). Argument 0 hides the dialog: the
// difference is the synchronous repaints of the status text and the bar.
void BM_SweepOf15SilentOwnTime(benchmark::State& state) {
    FakeSocketLayer net;
    BenchAddressDlg dlg;
    if (state.range(0) == 0) dlg.GetWidget()->hide();
    const DWORD start = net.Now();
    for (auto _ : state) dlg.Search();
    state.counters["fake_wait_ms_per_sweep"] =
        static_cast<double>(net.Now() - start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SweepOf15SilentOwnTime)
    ->ArgName("visible")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

// The pump before each probe, with nothing queued: it must return at once.
void BM_PumpWithEmptyQueue(benchmark::State& state) {
    BenchAddressDlg dlg;
    dlg.PumpMessages();
    for (auto _ : state) dlg.PumpMessages();
}
BENCHMARK(BM_PumpWithEmptyQueue)->Unit(benchmark::kMicrosecond);

// An answering address on the scripted network: the probe's own work.
void BM_AnsweringProbeOwnTime(benchmark::State& state) {
    FakeSocketLayer net;
    net.Answers(kFirst);
    BenchAddressDlg dlg;
    for (auto _ : state) benchmark::DoNotOptimize(dlg.ProbeHost(kFirst));
}
BENCHMARK(BM_AnsweringProbeOwnTime)->Unit(benchmark::kMicrosecond);

// An answering test host on real sockets: its round trip and our work.
void BM_AnsweringProbeReal(benchmark::State& state) {
    if (!AmongTestHosts()) return state.SkipWithError("needs the test hosts (tests/net)");
    BenchAddressDlg dlg;
    for (auto _ : state) {
        if (dlg.ProbeHost("127.1.5.241") != 1) return state.SkipWithError("127.1.5.241 is silent");
    }
}
BENCHMARK(BM_AnsweringProbeReal)->Unit(benchmark::kMicrosecond);

// The whole sweep over the test hosts: 12 silent addresses wait 1 s each.
void BM_SweepTestHostsReal(benchmark::State& state) {
    if (!AmongTestHosts()) return state.SkipWithError("needs the test hosts (tests/net)");
    BenchAddressDlg dlg;
    double beyondWaitsMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dlg.Search();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        beyondWaitsMs += took.count() - (kRangeSize - kRangeAnswering) * 1000.0;
    }
    state.counters["found_per_sweep"] =
        static_cast<double>(dlg.FoundCount()) / static_cast<double>(state.iterations());
    state.counters["ms_beyond_12_waits"] = beyondWaitsMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SweepTestHostsReal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// fping over the same range; the found count is its "alive" lines.
int RunFping(const std::string& options) {
    const std::string command =
        "fping -a -g " + std::string(kFirst) + " " + kLast + " " + options + " 2>/dev/null";
    // NOLINTNEXTLINE(bugprone-command-processor): our own command line, no outside input
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return -1;
    int alive = 0;
    char line[64];
    while (fgets(line, sizeof line, out) != nullptr) ++alive;
    pclose(out);
    return alive;
}

void BM_FpingSameRange(benchmark::State& state, const char* options) {
    if (!AmongTestHosts()) return state.SkipWithError("needs the test hosts (tests/net)");
    int alive = 0;
    for (auto _ : state) alive = RunFping(options);
    if (alive < 0) return state.SkipWithError("fping can't be run");
    state.counters["found"] = alive;
}
// One request and a second per address, as the sweep does; then fping's own
// defaults (three retries, 500 ms growing by half).
BENCHMARK_CAPTURE(BM_FpingSameRange, one_request_1s, "-r 0 -t 1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FpingSameRange, defaults, "")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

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
