/*
 * Keeps the probe history in a SQLite file: hosts, raw probes, hourly rollups, outages, state
 * changes, deliveries and a meta value. Open checks the schema version, switches to WAL, creates
 * the schema in an empty file, prepares the writing statements and loads the caches of host ids
 * and outages under way. A file found broken is renamed aside once and a fresh one is opened.
 * Append writes a whole batch in one transaction and restores the caches if it fails. PruneStep
 * deletes bounded slices of old rows, also in one transaction. The query methods run one statement
 * per host and merge the results.
 */
#include "history/HistoryDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/base/UtcTime.h"
#include "platform/store/Files.h"

namespace {

// Setting user_version to 1 is the schema's last step, so a created file reads as that version in
// CheckVersion. The rollups key (host, hour) gives one row per host and hour, which the upsert's
// ON CONFLICT relies on. An outage whose up_at is NULL is still under way.
constexpr const char* kSchema = R"sql(
CREATE TABLE hosts(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE);
CREATE TABLE probes(
    id INTEGER PRIMARY KEY,
    t INTEGER NOT NULL,
    host INTEGER NOT NULL,
    address TEXT NOT NULL,
    family INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    received INTEGER NOT NULL,
    rtt_min INTEGER,
    rtt_avg REAL,
    rtt_max INTEGER,
    hop_limit INTEGER,
    failed INTEGER NOT NULL,
    failure TEXT,
    kind INTEGER NOT NULL);
CREATE INDEX probes_by_host ON probes(host, t);
CREATE TABLE rollups(
    host INTEGER NOT NULL,
    hour INTEGER NOT NULL,
    probes INTEGER NOT NULL,
    failed INTEGER NOT NULL,
    unsent INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    received INTEGER NOT NULL,
    rtt_min INTEGER,
    rtt_max INTEGER,
    rtt_sum INTEGER NOT NULL,
    PRIMARY KEY(host, hour)) WITHOUT ROWID;
CREATE TABLE outages(
    id INTEGER PRIMARY KEY,
    host INTEGER NOT NULL,
    down_at INTEGER NOT NULL,
    up_at INTEGER);
CREATE INDEX outages_by_host ON outages(host, down_at);
CREATE TABLE state_changes(
    id INTEGER PRIMARY KEY,
    t INTEGER NOT NULL,
    host INTEGER NOT NULL,
    from_state TEXT NOT NULL,
    to_state TEXT NOT NULL);
CREATE INDEX state_changes_by_host ON state_changes(host, t);
CREATE TABLE deliveries(
    id INTEGER PRIMARY KEY,
    t INTEGER NOT NULL,
    channel TEXT NOT NULL,
    outcome TEXT NOT NULL);
CREATE INDEX deliveries_by_time ON deliveries(t);
CREATE TABLE meta(
    key TEXT PRIMARY KEY,
    value INTEGER) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

// The hourly sums: a new hour's row, or the probe added to the hour's row.
// SQLite's two-argument min() and max() give NULL when either is NULL.
constexpr const char* kUpsertRollup = R"sql(
INSERT INTO rollups(host, hour, probes, failed, unsent, sent, received, rtt_min, rtt_max, rtt_sum)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)
ON CONFLICT(host, hour) DO UPDATE SET
    probes = probes + excluded.probes,
    failed = failed + excluded.failed,
    unsent = unsent + excluded.unsent,
    sent = sent + excluded.sent,
    received = received + excluded.received,
    rtt_min = min(coalesce(rtt_min, excluded.rtt_min), coalesce(excluded.rtt_min, rtt_min)),
    rtt_max = max(coalesce(rtt_max, excluded.rtt_max), coalesce(excluded.rtt_max, rtt_max)),
    rtt_sum = rtt_sum + excluded.rtt_sum
)sql";

// The order fixes the column indexes that ForEachProbe reads: 0 is t, 1 address, and so on up to
// 11 for kind.
constexpr const char* kProbeColumns =
    "t, address, family, sent, received, rtt_min, rtt_avg, rtt_max, hop_limit, failed, failure, "
    "kind";

// Each bucket's sums; ?1 host, ?2 from, ?3 to, ?4 bucket length.
constexpr const char* kProbeBucketsSql = R"sql(
SELECT (t - ?2) / ?4, count(*), sum(failed), sum(sent = 0), sum(sent), sum(received),
       min(rtt_min), max(rtt_max), sum(coalesce(rtt_avg * received, 0))
FROM probes WHERE host = ?1 AND t >= ?2 AND t < ?3 GROUP BY 1
)sql";

// Same column shape as the probe buckets, so TotalsOfRow reads both from column 1; the rollups
// already hold rtt_sum. The bucket index uses integer division: with ?2 = 0 and a length of 21600,
// the hour 7200 falls in bucket 0 and 25200 in bucket 1.
constexpr const char* kRollupBucketsSql = R"sql(
SELECT (hour - ?2) / ?4, sum(probes), sum(failed), sum(unsent), sum(sent), sum(received),
       min(rtt_min), max(rtt_max), sum(rtt_sum)
FROM rollups WHERE host = ?1 AND hour >= ?2 AND hour < ?3 GROUP BY 1
)sql";

// Rows of a prune step per host and table: at most this span of time from the
// host's oldest row, so that each step stays small whatever has piled up.
constexpr std::int64_t kPruneSliceProbes = kSecondsPerHour;
// Rollups, state changes and deliveries are pruned in slices of one day, and the probes in slices
// of one hour.
constexpr std::int64_t kPruneSliceOthers = kSecondsPerDay;

// kRow and kDone both count as success. kCorrupt maps to kBroken, which makes Open move the file
// aside; anything unlisted is kFailed.
StoreStatus StoreStatusOf(DbStatus status) {
    switch (status) {
        case DbStatus::kOk:
        case DbStatus::kRow:
        case DbStatus::kDone:
            return StoreStatus::kOk;
        case DbStatus::kFull:
            return StoreStatus::kFull;
        case DbStatus::kCorrupt:
            return StoreStatus::kBroken;
        default:
            return StoreStatus::kFailed;
    }
}

// A step that should have run to its end, as a store status.
StoreStatus Run(CStatement& statement) {
    // The reset makes the statement reusable with new bindings right away, so callers read
    // LastInsertRowId or Changes from the connection afterwards. A step that yields a row also
    // counts as kOk.
    const DbStatus status = statement.Step();
    statement.Reset();
    return status == DbStatus::kDone ? StoreStatus::kOk : StoreStatusOf(status);
}

// An empty optional binds NULL, which the rollup upsert's coalesce and the SQL min/max aggregates
// then skip.
void BindOptional(CStatement& statement, int index, const std::optional<long>& value) {
    if (value)
        statement.Bind(index, std::int64_t{*value});
    else
        statement.BindNull(index);
}

// Reads eight columns from first on: probes, failed, unsent, sent, received, minimum, maximum and
// the round-trip sum. A NULL minimum or maximum leaves its optional empty. The sum is read as a
// real, so both the probe query's products (12.5 ms times 2 answers gives 25) and the rollups'
// integers fit.
ProbeTotals TotalsOfRow(const CStatement& row, int first) {
    ProbeTotals totals;
    totals.probes = row.Int(first);
    totals.failed = row.Int(first + 1);
    totals.unsent = row.Int(first + 2);
    totals.sent = row.Int(first + 3);
    totals.received = row.Int(first + 4);
    if (!row.IsNull(first + 5)) totals.rttMinMs = static_cast<long>(row.Int(first + 5));
    if (!row.IsNull(first + 6)) totals.rttMaxMs = static_cast<long>(row.Int(first + 6));
    // Means of whole milliseconds times answers: whole again, up to rounding.
    totals.rttSumMs = std::llround(row.Real(first + 7));
    return totals;
}

}  // namespace

// Prepared together in PrepareWriting. A null m_statements means the database cannot write, and
// Append and PruneStep check for that first.
struct CHistoryDatabase::Statements {
    CStatement insertHost;
    CStatement insertProbe;
    CStatement upsertRollup;
    CStatement insertOutage;
    CStatement closeOutage;
    CStatement insertStateChange;
    CStatement insertDelivery;
    CStatement begin;
    CStatement commit;
    CStatement rollback;
};

// Empty when no state directory is known; the caller has to handle an empty path.
std::string DefaultHistoryPath() {
    const std::string state = UserStateDirectory();
    return state.empty() ? std::string() : state + "/kelmar/history.sqlite3";
}

// The UTC stamp has the form YYYYMMDDThhmmssZ and is appended after ".broken-" to the database
// path.
std::string BrokenFileName(const std::string& path, std::int64_t now) {
    const std::tm utc = UtcTimeOf(now);
    char stamp[40] = {};
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return path + ".broken-" + stamp;
}

// Only stores the path; nothing is opened until Open or OpenForReading.
CHistoryDatabase::CHistoryDatabase(std::string path) : m_path(std::move(path)) {}

CHistoryDatabase::~CHistoryDatabase() {
    CloseConnection();
}

void CHistoryDatabase::Close() {
    CloseConnection();
}

// The statements are released before the connection closes, so no prepared statement outlives it.
// The caches are cleared because they mirror this connection's file only.
void CHistoryDatabase::CloseConnection() {
    m_statements.reset();
    m_db.Close();
    m_hostIds.clear();
    m_openOutages.clear();
}

// A broken file is moved aside at most once per call; MoveAsideAndOpen does not retry.
StoreOpening CHistoryDatabase::Open(std::int64_t now) {
    StoreOpening opening = OpenFile();
    if (opening.status == StoreStatus::kBroken) return MoveAsideAndOpen(opening.movedAsideFor, now);
    return opening;
}

// Moves the current file aside as damaged whatever its state, then opens a fresh one.
StoreOpening CHistoryDatabase::Renew(std::int64_t now) {
    return MoveAsideAndOpen(BrokenReason::kDamaged, now);
}

// Moves the file and its write-ahead log aside as a pair that opens together
// again; the shared-memory index is only a cache of the log and goes.
StoreOpening CHistoryDatabase::MoveAsideAndOpen(BrokenReason reason, std::int64_t now) {
    // The connection is closed before the files are renamed underneath it.
    Close();
    StoreOpening opening;
    // An in-memory database has no file to move, so the default opening comes back and the
    // database stays closed.
    if (m_path == ":memory:") return opening;
    std::string aside = BrokenFileName(m_path, now);
    // When a file with the stamped name already exists, the suffixes -2 up to -99 are tried in
    // turn.
    for (int n = 2; PathExists(aside) && n < 100; ++n)
        aside = BrokenFileName(m_path, now) + "-" + std::to_string(n);
    // If the rename fails, the default opening is returned and nothing is reopened.
    if (!RenamePath(m_path, aside)) return opening;
    // The log is moved only when one exists, and its rename result is not checked.
    if (PathExists(m_path + "-wal")) RenamePath(m_path + "-wal", aside + "-wal");
    RemoveFile(m_path + "-shm");
    opening = OpenFile();
    // A fresh file that is broken again is not moved a second time.
    if (opening.status == StoreStatus::kBroken) opening.status = StoreStatus::kFailed;
    // The reason and the new name are reported even when the fresh file failed to open.
    opening.movedAsideFor = reason;
    opening.movedAsideTo = aside;
    return opening;
}

// Opens the file; kBroken (with the reason) when it must be moved aside.
StoreOpening CHistoryDatabase::OpenFile() {
    StoreOpening opening;
    // Creates the containing directories with mode 0700 unless the database is in memory; a
    // failure returns the default opening.
    if (m_path != ":memory:" && !MakeDirectories(DirectoryOf(m_path), 0700)) return opening;
    DbStatus status = m_db.Open(m_path, CDatabase::Mode::kReadWriteCreate);
    if (status != DbStatus::kOk) {
        opening.status = StoreStatusOf(status);
        // A file that cannot even be opened because of corruption counts as damaged.
        if (opening.status == StoreStatus::kBroken) opening.movedAsideFor = BrokenReason::kDamaged;
        m_db.Close();
        return opening;
    }
    // A checkpoint or another kelmar may hold the lock for a moment; only
    // the writer's thread waits for it.
    m_db.SetBusyTimeout(5000);
    BrokenReason reason = BrokenReason::kNone;
    // The order matters: the version is checked before anything is written, the statements need
    // the schema, and the caches need the tables.
    StoreStatus result = CheckVersion(reason);
    if (result == StoreStatus::kOk) result = PrepareWriting();
    if (result == StoreStatus::kOk) result = LoadCaches();
    // Any failure closes the connection. A kBroken without a reason of its own, such as a corrupt
    // page met while loading the caches, is reported as damaged.
    if (result != StoreStatus::kOk) {
        Close();
        opening.status = result;
        opening.movedAsideFor =
            result == StoreStatus::kBroken
                ? (reason == BrokenReason::kNone ? BrokenReason::kDamaged : reason)
                : BrokenReason::kNone;
        return opening;
    }
    opening.status = StoreStatus::kOk;
    return opening;
}

// The version first: a newer file is moved aside before anything of ours
// touches it (not even the journal mode).
StoreStatus CHistoryDatabase::CheckVersion(BrokenReason& reason) {
    std::int64_t version = 0;
    DbStatus status = m_db.QueryInt("PRAGMA user_version", version);
    if (IsDbFailure(status)) return StoreStatusOf(status);
    if (version > kHistorySchemaVersion) {
        reason = BrokenReason::kNewerVersion;
        return StoreStatus::kBroken;
    }
    // Version 0 with no objects is a new empty file that gets our schema. Version 0 with objects
    // is another program's database and is marked foreign. Any other version not above
    // kHistorySchemaVersion is accepted as it is.
    if (version == 0) {
        std::int64_t objects = 0;
        status = m_db.QueryInt("SELECT count(*) FROM sqlite_master", objects);
        if (IsDbFailure(status)) return StoreStatusOf(status);
        if (objects > 0) {
            reason = BrokenReason::kForeign;
            return StoreStatus::kBroken;
        }
    }
    std::int64_t ignored = 0;
    status = m_db.QueryInt("PRAGMA journal_mode = WAL", ignored);
    if (IsDbFailure(status)) return StoreStatusOf(status);
    status = m_db.Exec("PRAGMA synchronous = NORMAL");
    if (IsDbFailure(status)) return StoreStatusOf(status);
    // The schema is created only for a version-0 file that passed the foreign check above.
    return version == 0 ? CreateSchema() : StoreStatus::kOk;
}

StoreStatus CHistoryDatabase::CreateSchema() {
    // The whole schema goes in one transaction. On failure it is rolled back, so the file stays at
    // version 0 and empty, and the next open tries again.
    const std::string sql = std::string("BEGIN IMMEDIATE;") + kSchema + "COMMIT;";
    const DbStatus status = m_db.Exec(sql);
    if (IsDbFailure(status)) {
        m_db.Exec("ROLLBACK");
        return StoreStatusOf(status);
    }
    return StoreStatus::kOk;
}

StoreStatus CHistoryDatabase::PrepareWriting() {
    auto statements = std::make_unique<Statements>();
    DbStatus status = DbStatus::kOk;
    // Once a prepare fails, the lambda skips the rest, so status keeps the first error.
    const auto prepare = [&](CStatement& into, const char* sql) {
        if (status != DbStatus::kOk) return;
        into = m_db.Prepare(sql, &status);
    };
    prepare(statements->insertHost, "INSERT INTO hosts(name) VALUES(?1)");
    prepare(statements->insertProbe,
            "INSERT INTO probes(t, host, address, family, sent, received, rtt_min, rtt_avg, "
            "rtt_max, hop_limit, failed, failure, kind) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    prepare(statements->upsertRollup, kUpsertRollup);
    prepare(statements->insertOutage, "INSERT INTO outages(host, down_at) VALUES(?1, ?2)");
    prepare(statements->closeOutage, "UPDATE outages SET up_at = ?2 WHERE id = ?1");
    prepare(statements->insertStateChange,
            "INSERT INTO state_changes(t, host, from_state, to_state) VALUES(?1, ?2, ?3, ?4)");
    prepare(statements->insertDelivery,
            "INSERT INTO deliveries(t, channel, outcome) VALUES(?1, ?2, ?3)");
    // BEGIN IMMEDIATE takes the write lock at the start, so a busy database shows up at BEGIN,
    // within the busy timeout, rather than in the middle of a batch.
    prepare(statements->begin, "BEGIN IMMEDIATE");
    prepare(statements->commit, "COMMIT");
    prepare(statements->rollback, "ROLLBACK");
    if (status != DbStatus::kOk) return StoreStatusOf(status);
    // The set is published only when every statement was prepared, so a partial set is never
    // visible.
    m_statements = std::move(statements);
    return StoreStatus::kOk;
}

// The host ids and the outages under way, read once: a damaged page among
// them shows here, at the start, rather than in the middle of a check.
StoreStatus CHistoryDatabase::LoadCaches() {
    m_hostIds.clear();
    m_openOutages.clear();
    DbStatus status = DbStatus::kOk;
    CStatement hosts = m_db.Prepare("SELECT id, name FROM hosts", &status);
    // If Prepare failed, IsValid is false and status keeps the prepare error. Otherwise the loop
    // ends with kDone, or with the failure that stopped it.
    while (hosts.IsValid() && (status = hosts.Step()) == DbStatus::kRow)
        m_hostIds[hosts.Text(1)] = hosts.Int(0);
    if (IsDbFailure(status)) return StoreStatusOf(status);
    CStatement open = m_db.Prepare(
        "SELECT host, id, down_at FROM outages WHERE up_at IS NULL ORDER BY down_at", &status);
    // Rows come oldest first, so if a host has several open outages, the newest one's {row id,
    // down_at} is what stays cached.
    while (open.IsValid() && (status = open.Step()) == DbStatus::kRow)
        m_openOutages[open.Int(0)] = {open.Int(1), open.Int(2)};
    return StoreStatusOf(status);
}

StoreStatus CHistoryDatabase::Append(const HistoryBatch& batch) {
    if (m_statements == nullptr) return StoreStatus::kFailed;
    // An empty batch opens no transaction.
    if (batch.Empty()) return StoreStatus::kOk;
    StoreStatus status = Run(m_statements->begin);
    if (status != StoreStatus::kOk) return status;
    // What the transaction adds to the caches is taken back if it fails.
    const auto openBefore = m_openOutages;
    std::vector<std::string> newHosts;
    status = WriteBatch(batch, newHosts);
    if (status == StoreStatus::kOk) status = Run(m_statements->commit);
    if (status != StoreStatus::kOk) {
        // The rollback's own status is ignored; the first failure is what gets reported.
        Run(m_statements->rollback);
        for (const std::string& name : newHosts) m_hostIds.erase(name);
        m_openOutages = openBefore;
    }
    return status;
}

// Writes probes with their outage tracking first, then one rollup upsert per host and hour, then
// the state changes and the deliveries. The first failure returns at once, and Append rolls back
// everything. For example, three probes of host 4 within one hour make a single upsert.
StoreStatus CHistoryDatabase::WriteBatch(const HistoryBatch& batch,
                                         std::vector<std::string>& newHosts) {
    StoreStatus status = StoreStatus::kOk;
    // A check's probes of one host and hour go into its sum at once.
    std::map<std::pair<std::int64_t, std::int64_t>, ProbeTotals> hours;
    for (const ProbeRecord& probe : batch.probes) {
        // On failure HostId has already set status, which is returned as it stands.
        const std::optional<std::int64_t> host = HostId(probe.host, newHosts, status);
        if (!host) return status;
        status = WriteProbe(probe, *host);
        if (status == StoreStatus::kOk) status = TrackOutage(probe, *host);
        if (status != StoreStatus::kOk) return status;
        hours[{*host, HourStart(probe.time)}].Add(probe);
    }
    for (const auto& [key, totals] : hours) {
        status = WriteRollup(key.first, key.second, totals);
        if (status != StoreStatus::kOk) return status;
    }
    for (const StateChangeRecord& change : batch.stateChanges) {
        const std::optional<std::int64_t> host = HostId(change.host, newHosts, status);
        if (!host) return status;
        CStatement& insert = m_statements->insertStateChange;
        insert.Bind(1, change.time);
        insert.Bind(2, *host);
        insert.Bind(3, change.from);
        insert.Bind(4, change.to);
        status = Run(insert);
        if (status != StoreStatus::kOk) return status;
    }
    for (const DeliveryRecord& delivery : batch.deliveries) {
        CStatement& insert = m_statements->insertDelivery;
        insert.Bind(1, delivery.time);
        insert.Bind(2, delivery.channel);
        insert.Bind(3, delivery.outcome);
        status = Run(insert);
        if (status != StoreStatus::kOk) return status;
    }
    return StoreStatus::kOk;
}

// m_hostIds holds every host row once LoadCaches has run, so the insert is only reached for a name
// the table lacks; the UNIQUE constraint would otherwise reject it. The id comes from the
// connection's last insert, which is read after Run has reset the statement.
std::optional<std::int64_t> CHistoryDatabase::HostId(const std::string& name,
                                                     std::vector<std::string>& added,
                                                     StoreStatus& status) {
    if (const auto it = m_hostIds.find(name); it != m_hostIds.end()) return it->second;
    CStatement& insert = m_statements->insertHost;
    insert.Bind(1, name);
    status = Run(insert);
    if (status != StoreStatus::kOk) return std::nullopt;
    const std::int64_t id = m_db.LastInsertRowId();
    m_hostIds[name] = id;
    added.push_back(name);
    return id;
}

// Probes without a reply store NULL round trips, so they stay out of the SQL min, max and average
// sums. A negative hop limit becomes NULL, the failure text is stored only for failed probes, and
// the kind is stored as its integer value.
StoreStatus CHistoryDatabase::WriteProbe(const ProbeRecord& probe, std::int64_t hostId) {
    CStatement& insert = m_statements->insertProbe;
    const bool answered = probe.received > 0;
    insert.Bind(1, probe.time);
    insert.Bind(2, hostId);
    insert.Bind(3, probe.address);
    insert.Bind(4, std::int64_t{probe.family});
    insert.Bind(5, std::int64_t{probe.sent});
    insert.Bind(6, std::int64_t{probe.received});
    BindOptional(insert, 7, answered ? std::optional<long>(probe.rttMinMs) : std::nullopt);
    if (answered)
        insert.Bind(8, probe.rttAvgMs);
    else
        insert.BindNull(8);
    BindOptional(insert, 9, answered ? std::optional<long>(probe.rttMaxMs) : std::nullopt);
    BindOptional(insert, 10,
                 probe.hopLimit >= 0 ? std::optional<long>(probe.hopLimit) : std::nullopt);
    insert.Bind(11, std::int64_t{probe.failed ? 1 : 0});
    if (probe.failed)
        insert.Bind(12, probe.failureLine);
    else
        insert.BindNull(12);
    insert.Bind(13, std::int64_t{static_cast<int>(probe.kind)});
    return Run(insert);
}

// Down from the first failed probe, up again at the next successful one.
StoreStatus CHistoryDatabase::TrackOutage(const ProbeRecord& probe, std::int64_t hostId) {
    // Repeated failures extend the one open outage, and successes with none open change nothing.
    // The cache changes only after its statement has succeeded, so it never runs ahead of the
    // transaction.
    const auto open = m_openOutages.find(hostId);
    if (probe.failed && open == m_openOutages.end()) {
        CStatement& insert = m_statements->insertOutage;
        insert.Bind(1, hostId);
        insert.Bind(2, probe.time);
        const StoreStatus status = Run(insert);
        if (status == StoreStatus::kOk)
            m_openOutages[hostId] = {m_db.LastInsertRowId(), probe.time};
        return status;
    }
    if (!probe.failed && open != m_openOutages.end()) {
        CStatement& update = m_statements->closeOutage;
        update.Bind(1, open->second.row);
        update.Bind(2, probe.time);
        const StoreStatus status = Run(update);
        if (status == StoreStatus::kOk) m_openOutages.erase(open);
        return status;
    }
    return StoreStatus::kOk;
}

// The upsert adds the counts. The coalesce pairs make min and max take whichever side is not NULL,
// so the result is NULL only when both are.
StoreStatus CHistoryDatabase::WriteRollup(std::int64_t hostId, std::int64_t hour,
                                          const ProbeTotals& totals) {
    CStatement& upsert = m_statements->upsertRollup;
    upsert.Bind(1, hostId);
    upsert.Bind(2, hour);
    upsert.Bind(3, totals.probes);
    upsert.Bind(4, totals.failed);
    upsert.Bind(5, totals.unsent);
    upsert.Bind(6, totals.sent);
    upsert.Bind(7, totals.received);
    BindOptional(upsert, 8, totals.rttMinMs);
    BindOptional(upsert, 9, totals.rttMaxMs);
    upsert.Bind(10, totals.rttSumMs);
    return Run(upsert);
}

// Everything runs in one transaction. maxRows is checked before each statement, so one slice can
// take the total past it.
PruneResult CHistoryDatabase::PruneStep(const PruneCutoffs& cutoffs, std::int64_t maxRows) {
    PruneResult result;
    if (m_statements == nullptr) {
        result.status = StoreStatus::kFailed;
        return result;
    }
    result.status = Run(m_statements->begin);
    if (result.status != StoreStatus::kOk) return result;
    struct Table {
        const char* name;
        const char* column;
        std::int64_t cutoff;
        std::int64_t slice;
    };
    // Raw probes are cut against cutoffs.raw in one-hour slices; the other tables are cut against
    // cutoffs.rollup in one-day slices.
    const Table tables[] = {
        {"probes", "t", cutoffs.raw, kPruneSliceProbes},
        {"rollups", "hour", cutoffs.rollup, kPruneSliceOthers},
        {"state_changes", "t", cutoffs.rollup, kPruneSliceOthers},
        {"deliveries", "t", cutoffs.rollup, kPruneSliceOthers},
    };
    for (const Table& table : tables) {
        if (result.removed >= maxRows) break;
        result.status = PruneTable(table.name, table.column, table.cutoff, table.slice,
                                   result.removed, maxRows);
        if (result.status != StoreStatus::kOk) break;
    }
    // Outages that ended before the cut-off; the one under way stays.
    if (result.status == StoreStatus::kOk && result.removed < maxRows) {
        // The subquery's LIMIT keeps the deletion within the remaining budget, and outages still
        // under way (up_at NULL) are never deleted.
        CStatement outages = m_db.Prepare(
            "DELETE FROM outages WHERE id IN (SELECT id FROM outages WHERE up_at IS NOT NULL "
            "AND up_at < ?1 LIMIT ?2)");
        outages.Bind(1, cutoffs.rollup);
        outages.Bind(2, maxRows - result.removed);
        result.status = Run(outages);
        // Changes counts the rows of the last statement, which is this DELETE.
        result.removed += m_db.Changes();
    }
    if (result.status == StoreStatus::kOk) result.status = Run(m_statements->commit);
    if (result.status != StoreStatus::kOk) {
        Run(m_statements->rollback);
        // After a rollback nothing was deleted, so zero is reported.
        result.removed = 0;
    }
    return result;
}

// One slice per host (deliveries have none): the rows from the host's oldest
// up to slice later, never past the cut-off; each found through an index.
StoreStatus CHistoryDatabase::PruneTable(const char* table, const char* column, std::int64_t cutoff,
                                         std::int64_t slice, std::int64_t& removed,
                                         std::int64_t maxRows) {
    // For probes this builds "DELETE FROM probes WHERE host = ?1 AND t < min(?2, (SELECT min(t)
    // FROM probes WHERE host = ?1) + ?3)". With the oldest t at 1000, a slice of 3600 and a
    // cut-off of 10000, it deletes t < 4600. For a host without rows the inner min is NULL, so
    // nothing matches. Deliveries run once, without the host condition.
    const bool perHost = std::string_view(table) != "deliveries";
    const std::string where = perHost ? " WHERE host = ?1" : "";
    const std::string sql = std::string("DELETE FROM ") + table + where +
                            (perHost ? " AND " : " WHERE ") + column + " < min(?2, (SELECT min(" +
                            column + ") FROM " + table + where + ") + ?3)";
    DbStatus status = DbStatus::kOk;
    CStatement remove = m_db.Prepare(sql, &status);
    if (!remove.IsValid()) return StoreStatusOf(status);
    std::vector<std::int64_t> hosts;
    // The hosts come from the cache, so this needs a connection opened by Open; deliveries use a
    // single pass with an unused host value of 0.
    if (perHost)
        for (const auto& [name, id] : m_hostIds) hosts.push_back(id);
    else
        hosts.push_back(0);
    for (const std::int64_t host : hosts) {
        if (removed >= maxRows) break;
        if (perHost) remove.Bind(1, host);
        remove.Bind(2, cutoff);
        remove.Bind(3, slice);
        const StoreStatus result = Run(remove);
        if (result != StoreStatus::kOk) return result;
        removed += m_db.Changes();
    }
    return StoreStatus::kOk;
}

std::optional<std::int64_t> CHistoryDatabase::LastPrune() {
    std::int64_t value = 0;
    const DbStatus status = m_db.QueryInt("SELECT value FROM meta WHERE key = 'last_prune'", value);
    // Any status other than kOk, such as a missing row or a failed query, gives nullopt.
    if (status != DbStatus::kOk) return std::nullopt;
    return value;
}

StoreStatus CHistoryDatabase::SetLastPrune(std::int64_t time) {
    DbStatus status = DbStatus::kOk;
    // The key is the primary key, so INSERT OR REPLACE keeps a single last_prune row; it runs
    // outside any batch transaction.
    CStatement set =
        m_db.Prepare("INSERT OR REPLACE INTO meta(key, value) VALUES('last_prune', ?1)", &status);
    if (!set.IsValid()) return StoreStatusOf(status);
    set.Bind(1, time);
    return Run(set);
}

bool CHistoryDatabase::OpenForReading() {
    Close();
    // A missing or empty file is refused before the read-only open.
    if (m_path != ":memory:" && FileSize(m_path) <= 0) return false;
    if (m_db.Open(m_path, CDatabase::Mode::kReadOnly) != DbStatus::kOk) return false;
    m_db.SetBusyTimeout(1000);
    std::int64_t version = 0;
    // Only the exact schema version is read. No writing statements are prepared, so Append and
    // PruneStep return kFailed on this connection.
    if (m_db.QueryInt("PRAGMA user_version", version) != DbStatus::kOk ||
        version != kHistorySchemaVersion) {
        m_db.Close();
        return false;
    }
    return true;
}

std::vector<std::string> CHistoryDatabase::HostNames() {
    std::vector<std::string> names;
    CStatement query = m_db.Prepare("SELECT name FROM hosts ORDER BY id");
    while (query.IsValid() && query.Step() == DbStatus::kRow) names.push_back(query.Text(0));
    return names;
}

// With a name, at most that host's id, and an empty list for an unknown name; without one, every
// id in id order.
std::vector<std::int64_t> CHistoryDatabase::HostIds(const std::optional<std::string>& host) {
    std::vector<std::int64_t> ids;
    CStatement query = host ? m_db.Prepare("SELECT id FROM hosts WHERE name = ?1")
                            : m_db.Prepare("SELECT id FROM hosts ORDER BY id");
    if (host) query.Bind(1, *host);
    while (query.IsValid() && query.Step() == DbStatus::kRow) ids.push_back(query.Int(0));
    return ids;
}

std::string CHistoryDatabase::HostNameOf(std::int64_t id) {
    CStatement query = m_db.Prepare("SELECT name FROM hosts WHERE id = ?1");
    query.Bind(1, id);
    // An unknown id or a failed query gives the empty string.
    return query.IsValid() && query.Step() == DbStatus::kRow ? query.Text(0) : std::string();
}

ProbeTotals CHistoryDatabase::RollupTotals(const std::vector<std::int64_t>& hosts,
                                           std::int64_t from, std::int64_t to) {
    ProbeTotals totals;
    // A single bucket as long as the whole range collects every row at index 0, and the hosts'
    // rows are summed together.
    for (const TotalsBucket& bucket : RollupBuckets(hosts, from, to, to - from))
        totals.Add(bucket.totals);
    return totals;
}

std::vector<TotalsBucket> CHistoryDatabase::ProbeBuckets(const std::vector<std::int64_t>& hosts,
                                                         std::int64_t from, std::int64_t to,
                                                         std::int64_t bucketSeconds) {
    return Buckets(kProbeBucketsSql, hosts, from, to, bucketSeconds);
}

std::vector<TotalsBucket> CHistoryDatabase::RollupBuckets(const std::vector<std::int64_t>& hosts,
                                                          std::int64_t from, std::int64_t to,
                                                          std::int64_t bucketSeconds) {
    return Buckets(kRollupBucketsSql, hosts, from, to, bucketSeconds);
}

std::vector<TotalsBucket> CHistoryDatabase::Buckets(const char* sql,
                                                    const std::vector<std::int64_t>& hosts,
                                                    std::int64_t from, std::int64_t to,
                                                    std::int64_t bucketSeconds) {
    // Sums are keyed by bucket index across all hosts, so the same span of different hosts merges.
    // The ordered map yields buckets by ascending start, and spans without rows produce no bucket.
    std::map<std::int64_t, ProbeTotals> sums;
    // A non-positive length or an empty range returns no buckets before anything is queried.
    if (bucketSeconds <= 0 || to <= from) return {};
    CStatement query = m_db.Prepare(sql);
    for (const std::int64_t host : hosts) {
        if (!query.IsValid()) break;
        query.Bind(1, host);
        query.Bind(2, from);
        query.Bind(3, to);
        query.Bind(4, bucketSeconds);
        while (query.Step() == DbStatus::kRow) sums[query.Int(0)].Add(TotalsOfRow(query, 1));
        query.Reset();
    }
    std::vector<TotalsBucket> buckets;
    buckets.reserve(sums.size());
    for (const auto& [index, totals] : sums)
        buckets.push_back({from + index * bucketSeconds, totals});
    return buckets;
}

// Selects outages that overlap [from, to): down before to, and either still open or up after from.
// Each host is limited to the newest limit rows; the merged list is then sorted newest first and
// cut to limit again.
std::vector<Outage> CHistoryDatabase::DerivedOutages(const std::vector<std::int64_t>& hosts,
                                                     std::int64_t from, std::int64_t to,
                                                     std::size_t limit) {
    std::vector<Outage> outages;
    CStatement query = m_db.Prepare(
        "SELECT down_at, up_at FROM outages WHERE host = ?1 AND down_at < ?3 AND "
        "(up_at IS NULL OR up_at > ?2) ORDER BY down_at DESC LIMIT ?4");
    for (const std::int64_t host : hosts) {
        if (!query.IsValid()) break;
        const std::string name = HostNameOf(host);
        query.Bind(1, host);
        query.Bind(2, from);
        query.Bind(3, to);
        query.Bind(4, static_cast<std::int64_t>(limit));
        while (query.Step() == DbStatus::kRow) {
            Outage outage{name, query.Int(0), std::nullopt};
            if (!query.IsNull(1)) outage.upAt = query.Int(1);
            outages.push_back(std::move(outage));
        }
        query.Reset();
    }
    // stable_sort keeps the hosts' order for outages that went down at the same moment.
    std::stable_sort(outages.begin(), outages.end(),
                     [](const Outage& a, const Outage& b) { return a.downAt > b.downAt; });
    if (outages.size() > limit) outages.resize(limit);
    return outages;
}

std::vector<StateChangeRecord> CHistoryDatabase::StateChanges(
    const std::vector<std::int64_t>& hosts, std::int64_t from, std::int64_t to) {
    std::vector<StateChangeRecord> changes;
    CStatement query = m_db.Prepare(
        "SELECT t, from_state, to_state FROM state_changes WHERE host = ?1 AND t >= ?2 AND "
        "t < ?3 ORDER BY t");
    for (const std::int64_t host : hosts) {
        if (!query.IsValid()) break;
        const std::string name = HostNameOf(host);
        query.Bind(1, host);
        query.Bind(2, from);
        query.Bind(3, to);
        while (query.Step() == DbStatus::kRow)
            changes.push_back({query.Int(0), name, query.Text(1), query.Text(2)});
        query.Reset();
    }
    // Merges the hosts' lists by time; equal times keep the order of the hosts.
    std::stable_sort(
        changes.begin(), changes.end(),
        [](const StateChangeRecord& a, const StateChangeRecord& b) { return a.time < b.time; });
    return changes;
}

// Deliveries are not tied to hosts, so the range alone selects them.
std::vector<DeliveryRecord> CHistoryDatabase::Deliveries(std::int64_t from, std::int64_t to) {
    std::vector<DeliveryRecord> deliveries;
    CStatement query = m_db.Prepare(
        "SELECT t, channel, outcome FROM deliveries WHERE t >= ?1 AND t < ?2 ORDER BY t");
    query.Bind(1, from);
    query.Bind(2, to);
    while (query.IsValid() && query.Step() == DbStatus::kRow)
        deliveries.push_back({query.Int(0), query.Text(1), query.Text(2)});
    return deliveries;
}

// Each host's probes are visited in order of time, then row id. A visitor returning false stops
// the whole walk and still returns true; only a failed step returns false.
bool CHistoryDatabase::ForEachProbe(const std::vector<std::int64_t>& hosts, std::int64_t from,
                                    std::int64_t to,
                                    const std::function<bool(const ProbeRecord&)>& visit) {
    CStatement query = m_db.Prepare(std::string("SELECT ") + kProbeColumns +
                                    " FROM probes WHERE host = ?1 AND t >= ?2 AND t < ?3 "
                                    "ORDER BY t, id");
    if (!query.IsValid()) return false;
    for (const std::int64_t host : hosts) {
        const std::string name = HostNameOf(host);
        query.Bind(1, host);
        query.Bind(2, from);
        query.Bind(3, to);
        DbStatus status = DbStatus::kOk;
        while ((status = query.Step()) == DbStatus::kRow) {
            ProbeRecord probe;
            probe.time = query.Int(0);
            probe.host = name;
            probe.address = query.Text(1);
            probe.family = static_cast<int>(query.Int(2));
            probe.sent = static_cast<int>(query.Int(3));
            probe.received = static_cast<int>(query.Int(4));
            probe.rttMinMs = static_cast<long>(query.Int(5));
            probe.rttAvgMs = query.Real(6);
            probe.rttMaxMs = static_cast<long>(query.Int(7));
            // A NULL hop limit becomes -1, the same value WriteProbe stores as NULL.
            probe.hopLimit = query.IsNull(8) ? -1 : static_cast<int>(query.Int(8));
            probe.failed = query.Int(9) != 0;
            probe.failureLine = query.Text(10);
            probe.kind = static_cast<ProbeKind>(query.Int(11));
            if (!visit(probe)) return true;
        }
        query.Reset();
        if (IsDbFailure(status)) return false;
    }
    return true;
}

// Same contract as ForEachProbe: false from the visitor ends the walk with true, and a failed step
// returns false. The totals are read from column 1 onward by TotalsOfRow.
bool CHistoryDatabase::ForEachRollup(
    const std::vector<std::int64_t>& hosts, std::int64_t from, std::int64_t to,
    const std::function<bool(const std::string&, std::int64_t, const ProbeTotals&)>& visit) {
    CStatement query = m_db.Prepare(
        "SELECT hour, probes, failed, unsent, sent, received, rtt_min, rtt_max, rtt_sum "
        "FROM rollups WHERE host = ?1 AND hour >= ?2 AND hour < ?3 ORDER BY hour");
    if (!query.IsValid()) return false;
    for (const std::int64_t host : hosts) {
        const std::string name = HostNameOf(host);
        query.Bind(1, host);
        query.Bind(2, from);
        query.Bind(3, to);
        DbStatus status = DbStatus::kOk;
        while ((status = query.Step()) == DbStatus::kRow)
            if (!visit(name, query.Int(0), TotalsOfRow(query, 1))) return true;
        query.Reset();
        if (IsDbFailure(status)) return false;
    }
    return true;
}
