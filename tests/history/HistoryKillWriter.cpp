// A program that writes checks of 100 hosts into the history file given, one
// after another through the writer thread, and prints the number of each
// check once it is committed; the kill test ends it with SIGKILL. Numbers go
// on from the highest already in the file.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "history/HistoryDatabase.h"
#include "history/HistoryWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string path = argv[1];
    std::int64_t next = 1;
    {
        CHistoryDatabase reader(path);
        if (reader.OpenForReading())
            reader.ConnectionForTesting().QueryInt("SELECT coalesce(max(t), 0) + 1 FROM probes",
                                                   next);
    }
    CHistoryWriter writer(std::make_unique<CHistoryDatabase>(path), RetentionPolicy{},
                          // Early enough that the checks numbered from 1 are never pruned.
                          [] { return std::int64_t{2000000}; });
    for (int round = 0; round < 100000; ++round, ++next) {
        HistoryBatch batch;
        for (int host = 0; host < 100; ++host) {
            ProbeRecord probe;
            probe.time = next;
            probe.host = "host" + std::to_string(host);
            probe.address = "127.0.0." + std::to_string(host + 1);
            probe.sent = probe.received = 4;
            probe.rttSumMs = 4;
            probe.rttAvgMs = 1;
            probe.rttMinMs = probe.rttMaxMs = 1;
            batch.probes.push_back(probe);
        }
        writer.Submit(std::move(batch));
        if (!writer.WaitIdleForTesting(10000) || writer.WrittenForTesting() != round + 1) return 1;
        const std::string line = std::to_string(next) + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 1;
    }
    return 0;
}
