// The report's encoding work: a results line through the quoted-printable
// body encoder and dot-stuffing, a whole results list, and a long subject
// folded into encoded words.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mail/MailFormat.h"
#include "mail/QuotedPrintable.h"
#include "mail/SendLogMail.h"
#include "platform/text/Cp932.h"

namespace {

// A results line at its 255-byte limit, half Japanese.
std::string LongResultsLine() {
    std::string line = "127.0.0.1\t32\t0\t128\t";
    while (line.size() < 200) line += "応答なし";
    return CutToCp932Bytes(line, 255);
}

void BM_EncodeBodyLine(benchmark::State& state) {
    const std::string line = Utf8ToCp932(LongResultsLine());
    for (auto _ : state) {
        benchmark::DoNotOptimize(DotStuff(CQuotedPrintable::EncodeBodyLine(line)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_EncodeBodyLine);

// A run over many hosts: six lines per host, as the probe writes them.
void BM_EncodeResultsList(benchmark::State& state) {
    const std::vector<std::string> lines(static_cast<std::size_t>(state.range(0)),
                                         LongResultsLine());
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& line : lines) {
            bytes += DotStuff(CQuotedPrintable::EncodeBodyLine(Utf8ToCp932(line))).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeResultsList)->Range(6, 6 << 10)->Unit(benchmark::kMicrosecond);

void BM_FormatSubjectHeader(benchmark::State& state) {
    std::string subject;
    for (int64_t i = 0; i < state.range(0); ++i) subject += "監視";
    const std::string cp932 = Utf8ToCp932(subject);
    for (auto _ : state) benchmark::DoNotOptimize(FormatSubjectHeader(cp932));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cp932.size()));
}
BENCHMARK(BM_FormatSubjectHeader)->Range(8, 8 << 10);

// A progress bar that only keeps its position.
class QuietBar : public IProgressBar {
public:
    void SetRange(WORD, WORD) override {}
    int SetPos(int pos) override {
        const int old = m_pos;
        m_pos = pos;
        return old;
    }
    int GetPos() const override { return m_pos; }

private:
    int m_pos = 0;
};

// One whole delivery of a 1,000-line results list to the SMTP server on
// 127.0.0.1 at port KELMAR_BENCH_SMTP_PORT (bench/run.sh starts aiosmtpd
// there; bench/smtplib_send.py sends the same list with Python's smtplib).
void BM_DeliverResultsList(benchmark::State& state) {
    const char* port = std::getenv("KELMAR_BENCH_SMTP_PORT");
    if (port == nullptr) return state.SkipWithError("needs KELMAR_BENCH_SMTP_PORT (bench/run.sh)");
    SetSmtpPortForTesting(static_cast<UINT>(std::strtoul(port, nullptr, 10)));
    std::vector<std::string> lines;
    lines.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        lines.push_back("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) +
                        "\t32\t1ms\t64\t");
    }
    QuietBar bar;
    for (auto _ : state) {
        if (SendLogMail("127.0.0.1", "kelmar@example.jp", "kanri@example.jp", "bench", 1, bar,
                        [&] { return lines; }) != 1) {
            return state.SkipWithError("the server refused the mail");
        }
    }
    SetSmtpPortForTesting(0);
}
BENCHMARK(BM_DeliverResultsList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
