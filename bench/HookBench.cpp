// From a host's change of state to its webhook request answered by a local
// HTTPS sink (hook_sink.py, test CA), against the curl command posting the
// same body to the same sink. Each side opens a new TLS connection per
// request; the sink is the floor for both.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "hook/HookChannel.h"
#include "tests/support/ChildWait.h"
#include "tests/support/HookSink.h"

// Declared so that posix_spawn can hand curl this process's own environment.
extern char** environ;

namespace {

// A function-local static, built on its first call and shared by both benchmarks, so the channel
// and curl post to the same sink and trust the same CA file.
HookSink& Sink() {
    static HookSink sink;
    return sink;
}

// Both benchmarks take their body from this single down event, so they send the same content.
AlertBatch DownBatch() {
    AlertEvent event;
    event.kind = AlertEventKind::kDown;
    event.host = "web-01.example.jp";
    event.address = "192.0.2.7";
    event.failureLine = "ERR TimeOut [10060]\t";
    AlertBatch batch;
    batch.events = {event};
    return batch;
}

// Points the endpoint at the sink's "ok" URL and names the sink's CA file for certificate
// verification.
HookEndpoint SlackEndpoint() {
    HookEndpoint endpoint;
    endpoint.target.kind = HookKind::kSlack;
    endpoint.target.label = "bench";
    endpoint.target.caFile = Sink().CaFile();
    endpoint.url = SecretString(Sink().Url("ok"));
    return endpoint;
}

void BM_HookStateChangeToSink(benchmark::State& state) {
    if (!Sink().Ready()) {
        state.SkipWithError(Sink().Problem().c_str());
        return;
    }
    CHookChannel channel;
    channel.SetTargets({SlackEndpoint()});
    const AlertBatch batch = DownBatch();
    // The loop polls TakeOutcomes every 50 µs until an outcome arrives, so each timed iteration
    // lasts until the channel reports a result. It gives up after 20 s.
    for (auto _ : state) {
        channel.Deliver(batch);
        std::vector<HookOutcome> outcomes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (outcomes.empty() && std::chrono::steady_clock::now() < deadline) {
            outcomes = channel.TakeOutcomes();
            if (outcomes.empty()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        // Only the first outcome is checked. A timeout or an undelivered request ends the
        // benchmark instead of timing a failure.
        if (outcomes.empty() || !outcomes[0].delivered) {
            state.SkipWithError("the sink did not take the request");
            return;
        }
    }
}
// Wall-clock time is used because most of each iteration is spent waiting on the network, not
// computing on this thread.
BENCHMARK(BM_HookStateChangeToSink)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlCommandToSink(benchmark::State& state) {
    if (!Sink().Ready()) {
        state.SkipWithError(Sink().Problem().c_str());
        return;
    }
    // The body is built from the same batch and the same Slack kind, so curl posts what the
    // channel's formatter makes.
    const HookMessage message = HookMessages({HookKind::kSlack, "", ""}, DownBatch())[0];
    // The process id keeps concurrent runs from sharing one body file.
    const std::string bodyFile = "/tmp/kelmar-hook-bench-" + std::to_string(getpid()) + ".json";
    // The body is written once, before timing; curl reads it back byte for byte through "@file".
    std::ofstream(bodyFile, std::ios::binary) << message.body;
    std::vector<std::string> args = {"/usr/bin/curl",
                                     "-s",
                                     "-o",
                                     "/dev/null",
                                     "--cacert",
                                     Sink().CaFile(),
                                     "-H",
                                     "Content-Type: application/json",
                                     "--data-binary",
                                     "@" + bodyFile,
                                     Sink().Url("ok")};
    // argv points into the strings in args, so args must stay alive and unchanged for the whole
    // loop. The trailing nullptr ends the list.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        // posix_spawn does not search PATH, which is why curl is named by absolute path. A spawn
        // error or a nonzero result from WaitForChild stops the loop.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            WaitForChild(pid, 20000) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    // The file is removed after the loop, which also runs after a break.
    std::remove(bodyFile.c_str());
}
BENCHMARK(BM_CurlCommandToSink)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
