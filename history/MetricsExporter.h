// Keeps the metrics file kelmar.prom in METRICSDIR: after each ping run and
// each scheduled check it is replaced whole (a temporary file, then a
// rename), mode 0644, so that node_exporter's textfile collector never reads
// half of it. The file holds the hosts of that check, each with its last
// probe; the echo counters count every probe since kelmar started.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "history/MetricsText.h"
#include "history/UtcClock.h"
#include "ping/ProbeOutcome.h"

inline constexpr const char* kMetricsFileName = "kelmar.prom";

class CMetricsExporter {
public:
    CMetricsExporter(std::string dir, UtcClock clock);

    // A probe of any check; partOfRun: a ping run's or a scheduled check's,
    // whose hosts the next file shows.
    void AddProbe(const ProbeOutcome& outcome, bool partOfRun);
    // Writes the file from the run's probes. False (errno in *error) when it
    // could not be written; the old file then stays as it was.
    bool EndRun(int* error = nullptr);

    std::string Path() const { return m_dir + "/" + kMetricsFileName; }

private:
    using Key = std::pair<std::string, int>;  // target, family

    std::string m_dir;
    UtcClock m_clock;
    std::map<Key, std::pair<std::int64_t, std::int64_t>> m_counters;  // requests, replies
    std::vector<MetricsTarget> m_run;
};
