// A check's alert bookkeeping beside the check itself: 1,000 probe outcomes
// through the gate, the check's end, and what the desktop and change-mail
// channels make of its batch (the notifier counts the notifications it is
// handed; the bus call itself is asynchronous and not the user-interface
// thread's time). Steady: no host changes. Changing: all 1,000 change every
// check, the worst case, one grouped notification and a thousand mail lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alert/AlertGate.h"
#include "monitor/DesktopAlertChannel.h"
#include "monitor/MailAlertChannel.h"

namespace {

class CountingNotifier : public IDesktopNotifier {
public:
    void Notify(const DesktopNotification&) override { ++shown; }
    void Close(const std::string&) override { ++closed; }
    void SetActivationHandler(std::function<void()>) override {}
    long shown = 0;
    long closed = 0;
};

class StepClock : public IAlertClock {
public:
    std::time_t Now() const override { return now; }
    std::tm ToLocal(std::time_t wall) const override { return CSystemAlertClock().ToLocal(wall); }
    std::time_t now = 983'776'022;  // 5 March 2001
};

std::vector<ProbeOutcome> Outcomes(int hosts, bool failed) {
    std::vector<ProbeOutcome> outcomes(static_cast<std::size_t>(hosts));
    for (int i = 0; i < hosts; ++i) {
        ProbeOutcome& o = outcomes[static_cast<std::size_t>(i)];
        o.host = "host" + std::to_string(i) + ".example.jp";
        o.address = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        o.sent = failed ? 1 : 4;
        o.received = failed ? 0 : 4;
        o.failed = failed;
        if (failed) o.failureLine = "ERR TimeOut [10060]\t";
    }
    return outcomes;
}

void RunChecks(benchmark::State& state, bool changing) {
    const int hosts = static_cast<int>(state.range(0));
    const std::vector<ProbeOutcome> up = Outcomes(hosts, false);
    const std::vector<ProbeOutcome> down = Outcomes(hosts, true);
    StepClock clock;
    CAlertGate gate(clock);
    CountingNotifier notifier;
    CDesktopAlertChannel desktop(notifier);
    CMailAlertChannel mail;
    gate.AddChannel(&desktop);
    gate.AddChannel(&mail);
    std::vector<std::string> hostList;
    hostList.reserve(up.size());
    for (const ProbeOutcome& o : up) hostList.push_back(o.host);
    gate.SetHosts(hostList);
    bool failing = false;
    for (auto _ : state) {
        if (changing) failing = !failing;
        clock.now += 60;
        for (const ProbeOutcome& o : failing ? down : up) gate.OnProbe(o);
        gate.EndCheck(AlertSource::kScheduled);
        benchmark::DoNotOptimize(mail.Take());
    }
    state.counters["notifications"] =
        benchmark::Counter(static_cast<double>(notifier.shown), benchmark::Counter::kAvgIterations);
}

void BM_AlertCheckSteady(benchmark::State& state) {
    RunChecks(state, false);
}
void BM_AlertCheckChanging(benchmark::State& state) {
    RunChecks(state, true);
}

BENCHMARK(BM_AlertCheckSteady)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlertCheckChanging)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
