// The history in an SQLite file (write-ahead log, synchronous=NORMAL: a
// killed process loses no committed check). Schema version 1 in
// PRAGMA user_version:
//   hosts          id, name (the host entry as probed)
//   probes         one row per probe; index (host, t)
//   rollups        the sums per host and UTC hour, updated with each probe
//   outages        down_at .. up_at per host, derived from the probes as
//                  they are written (down from the first failed probe to the
//                  next successful one)
//   state_changes  the alerting's changes of a host's state
//   deliveries     the alerting's deliveries (channel, outcome)
//   meta           the time of the last prune
// A writer opens it with Open (IHistoryStore); the history window opens
// another connection with OpenForReading and reads while checks are written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/HistoryStore.h"
#include "platform/store/Database.h"

inline constexpr std::int64_t kHistorySchemaVersion = 1;

// The sums of one span of a chart.
struct TotalsBucket {
    std::int64_t start = 0;
    ProbeTotals totals;
};

class CHistoryDatabase : public IHistoryStore {
public:
    // path: the file, or ":memory:".
    explicit CHistoryDatabase(std::string path);
    ~CHistoryDatabase() override;
    CHistoryDatabase(const CHistoryDatabase&) = delete;
    CHistoryDatabase& operator=(const CHistoryDatabase&) = delete;

    StoreOpening Open(std::int64_t now) override;
    StoreOpening Renew(std::int64_t now) override;
    StoreStatus Append(const HistoryBatch& batch) override;
    PruneResult PruneStep(const PruneCutoffs& cutoffs, std::int64_t maxRows) override;
    std::optional<std::int64_t> LastPrune() override;
    StoreStatus SetLastPrune(std::int64_t time) override;
    void Close() override;

    // A reading connection: never creates, changes or moves the file. False
    // when there is no file, or it is not a history of a version we read.
    bool OpenForReading();

    // Host names in the order they were first written; their ids.
    std::vector<std::string> HostNames();
    // The ids of host, or of every host when none.
    std::vector<std::int64_t> HostIds(const std::optional<std::string>& host);

    // The hourly sums of the hours that begin in [from, to).
    ProbeTotals RollupTotals(const std::vector<std::int64_t>& hosts, std::int64_t from,
                             std::int64_t to);
    // Spans of bucketSeconds from from, summed over the hosts: from the
    // probes, or from the hourly sums (buckets of whole hours). Empty spans
    // are left out.
    std::vector<TotalsBucket> ProbeBuckets(const std::vector<std::int64_t>& hosts,
                                           std::int64_t from, std::int64_t to,
                                           std::int64_t bucketSeconds);
    std::vector<TotalsBucket> RollupBuckets(const std::vector<std::int64_t>& hosts,
                                            std::int64_t from, std::int64_t to,
                                            std::int64_t bucketSeconds);
    // Outages that overlap [from, to), latest first, at most limit.
    std::vector<Outage> DerivedOutages(const std::vector<std::int64_t>& hosts, std::int64_t from,
                                       std::int64_t to, std::size_t limit);
    // The alerting's state changes in [from, to), in time order.
    std::vector<StateChangeRecord> StateChanges(const std::vector<std::int64_t>& hosts,
                                                std::int64_t from, std::int64_t to);
    std::vector<DeliveryRecord> Deliveries(std::int64_t from, std::int64_t to);
    // Each probe in [from, to), host by host in the order given, each in time
    // order; stops early when visit returns false. False on a read failure.
    bool ForEachProbe(const std::vector<std::int64_t>& hosts, std::int64_t from, std::int64_t to,
                      const std::function<bool(const ProbeRecord&)>& visit);
    // Each hourly sum of the hours that begin in [from, to), the same way.
    bool ForEachRollup(const std::vector<std::int64_t>& hosts, std::int64_t from, std::int64_t to,
                       const std::function<bool(const std::string& host, std::int64_t hour,
                                                const ProbeTotals&)>& visit);

    // The connection, for tests that look at the file's tables.
    CDatabase& ConnectionForTesting() { return m_db; }

private:
    struct Statements;

    void CloseConnection();
    StoreOpening OpenFile();
    StoreOpening MoveAsideAndOpen(BrokenReason reason, std::int64_t now);
    StoreStatus CheckVersion(BrokenReason& reason);
    StoreStatus CreateSchema();
    StoreStatus PrepareWriting();
    StoreStatus LoadCaches();
    StoreStatus WriteBatch(const HistoryBatch& batch, std::vector<std::string>& newHosts);
    StoreStatus WriteProbe(const ProbeRecord& probe, std::int64_t hostId);
    StoreStatus TrackOutage(const ProbeRecord& probe, std::int64_t hostId);
    StoreStatus WriteRollup(std::int64_t hostId, std::int64_t hour, const ProbeTotals& totals);
    std::optional<std::int64_t> HostId(const std::string& name, std::vector<std::string>& added,
                                       StoreStatus& status);
    StoreStatus PruneTable(const char* table, const char* column, std::int64_t cutoff,
                           std::int64_t slice, std::int64_t& removed, std::int64_t maxRows);
    std::string HostNameOf(std::int64_t id);
    std::vector<TotalsBucket> Buckets(const char* sql, const std::vector<std::int64_t>& hosts,
                                      std::int64_t from, std::int64_t to,
                                      std::int64_t bucketSeconds);

    std::string m_path;
    CDatabase m_db;
    std::unique_ptr<Statements> m_statements;
    std::unordered_map<std::string, std::int64_t> m_hostIds;
    // Each host's outage under way: its row and when it began.
    struct OpenOutage {
        std::int64_t row = 0;
        std::int64_t downAt = 0;
    };
    std::unordered_map<std::int64_t, OpenOutage> m_openOutages;
};

// $XDG_STATE_HOME/kelmar/history.sqlite3 (~/.local/state/kelmar/ without
// it); empty when neither that nor a home folder is known.
std::string DefaultHistoryPath();

// "<path>.broken-20261213T014726Z": where a damaged file is moved at time now.
std::string BrokenFileName(const std::string& path, std::int64_t now);
