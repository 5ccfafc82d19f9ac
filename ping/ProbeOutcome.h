// What one monitor probe of a host found, beyond the lines it wrote: for what
// judges or keeps the checks over time (a host's state, its history, metrics).
#pragma once

#include <string>

struct ProbeOutcome {
    std::string host;     // the host text as probed
    std::string address;  // the destination as the banner shows it; empty when unresolved
    int family = 4;       // 4 or 6
    int sent = 0;         // echo requests that went out
    int received = 0;     // answers, each one a result line
    long rttMinMs = 0;    // over the answers; 0 when there is none
    long rttMaxMs = 0;
    long rttSumMs = 0;
    int hopLimit = -1;  // the last answer's TTL or hop limit; -1 when there is none
    // An error line was written: the check counts the host as failed, as it
    // clears the run-OK flag.
    bool failed = false;
    std::string failureLine;  // the first error line, as the results list shows it
    long durationMs = 0;      // from the probe's start to its end, the name's resolution included

    // The mean round trip of the answers; 0 when there is none.
    double RttAvgMs() const {
        return received > 0 ? static_cast<double>(rttSumMs) / received : 0.0;
    }
};
