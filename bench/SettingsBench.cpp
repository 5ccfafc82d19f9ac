// Reading the host list from a settings file whose COUNT is 3 or 1,000,000
// with the same three entries: the load costs in proportion to the keys
// present, not to COUNT.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "settings/SettingsFile.h"

namespace {

void BM_LoadHostEntries(benchmark::State& state) {
    char pattern[] = "/tmp/kelmar-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    char previous[4096] = {};
    if (dir == nullptr || getcwd(previous, sizeof previous) == nullptr || chdir(dir) != 0) {
        return state.SkipWithError("no temporary directory");
    }
    std::ofstream("KELMAR32.INI", std::ios::binary)
        << "[KELMAR32]\r\nCOUNT=" << state.range(0)
        << "\r\nKELMAR1=127.0.0.1\r\nKELMAR2=127.0.0.2\r\nKELMAR3=127.0.0.3\r\nTIMER=5\r\n";
    ResetSettingsPathForTesting();
    FormSettingsPath();
    for (auto _ : state) benchmark::DoNotOptimize(LoadHostEntries());
    ResetSettingsPathForTesting();
    unlink("KELMAR32.INI");
    if (chdir(previous) != 0) state.SkipWithError("could not go back");
    rmdir(dir);
}
BENCHMARK(BM_LoadHostEntries)
    ->ArgName("COUNT")
    ->Arg(3)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
