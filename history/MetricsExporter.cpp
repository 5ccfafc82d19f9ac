/*
 * Collects probe outcomes for the metrics file. Every probe adds to echo counters kept per host
 * and family for the object's whole life. Probes that belong to a run also go into a list, which
 * EndRun formats, clears and writes whole. Each entry carries the counters as they stood at its
 * own probe, so the run's probes must be added before EndRun.
 */
#include "history/MetricsExporter.h"

#include <algorithm>

#include "platform/store/Files.h"

CMetricsExporter::CMetricsExporter(std::string dir, UtcClock clock)
    : m_dir(std::move(dir)), m_clock(std::move(clock)) {}

void CMetricsExporter::AddProbe(const ProbeOutcome& outcome, bool partOfRun) {
    // The key is host plus family, so a host probed over both IPv4 and IPv6 keeps two counter
    // pairs; operator[] starts a new pair at zero.
    auto& [requests, replies] = m_counters[{outcome.host, outcome.family}];
    requests += outcome.sent;
    replies += outcome.received;
    if (!partOfRun) return;
    MetricsTarget target;
    target.target = outcome.host;
    target.family = outcome.family;
    target.success = !outcome.failed;
    target.durationSeconds = static_cast<double>(outcome.durationMs) / 1000.0;
    if (outcome.received > 0) target.rttSeconds = outcome.RttAvgMs() / 1000.0;
    if (outcome.hopLimit >= 0) target.hopLimit = outcome.hopLimit;
    target.echoRequests = requests;
    target.echoReplies = replies;
    target.lastCheck = m_clock();
    // A host listed twice is one series: its last probe stands.
    const auto same = [&](const MetricsTarget& t) {
        return t.target == target.target && t.family == target.family;
    };
    std::erase_if(m_run, same);
    m_run.push_back(std::move(target));
}

bool CMetricsExporter::EndRun(int* error) {
    const std::string text = FormatMetrics(m_run);
    m_run.clear();
    return WriteFileAtomically(Path(), text, 0644, false, error);
}
