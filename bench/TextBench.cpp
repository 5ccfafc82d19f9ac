// CutToCp932Bytes as the results list uses it: once per line on every paint,
// with the line's 255-byte limit.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/text/Cp932.h"

namespace {

constexpr std::size_t kLineLimit = 255;

// A result line of an ASCII host, as most lines are.
std::string AsciiLine() {
    return "Reply from 127.0.0.1: bytes=32 time<10ms TTL=128";
}

// A line naming a Japanese host, within the limit.
std::string JapaneseLine() {
    return "監視サーバ.例え.jp [127.0.0.1] に ping を送信しています 32 バイトのデータ:";
}

// A Japanese line far over the limit: the cut stops at 255 bytes.
std::string OverlongLine() {
    std::string line;
    while (line.size() < 1024) line += "応答なし";
    return line;
}

void CutLine(benchmark::State& state, const std::string& line) {
    for (auto _ : state) benchmark::DoNotOptimize(CutToCp932Bytes(line, kLineLimit));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

void BM_CutAsciiLine(benchmark::State& state) {
    CutLine(state, AsciiLine());
}
void BM_CutJapaneseLine(benchmark::State& state) {
    CutLine(state, JapaneseLine());
}
void BM_CutOverlongLine(benchmark::State& state) {
    CutLine(state, OverlongLine());
}
BENCHMARK(BM_CutAsciiLine);
BENCHMARK(BM_CutJapaneseLine);
BENCHMARK(BM_CutOverlongLine);

}  // namespace

BENCHMARK_MAIN();
