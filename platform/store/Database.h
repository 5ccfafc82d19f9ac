// A database file of SQLite (libsqlite3), used by one thread at a time: its
// connection, prepared statements, and results that say what went wrong in
// the terms a caller acts on (busy, disk full, damaged) rather than SQLite's
// numbers. No SQLite header reaches the includer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

enum class DbStatus {
    kOk,
    kRow,       // a statement stepped onto a row
    kDone,      // a statement ran to its end
    kBusy,      // another connection holds the lock past the busy time-out
    kFull,      // the disk or the quota is full
    kCorrupt,   // the file is damaged or not a database at all
    kReadOnly,  // the file or its directory can't be written
    kCantOpen,  // the file can't be opened or created
    kError,     // anything else: a fault of ours (SQL), memory, input/output
};

// Whether the status is a failure (neither kOk, kRow nor kDone).
bool IsDbFailure(DbStatus status);

class CStatement {
public:
    CStatement() = default;
    ~CStatement();
    CStatement(CStatement&& other) noexcept;
    CStatement& operator=(CStatement&& other) noexcept;
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    bool IsValid() const { return m_stmt != nullptr; }

    // Parameters count from 1, as in the SQL text's "?" order.
    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);
    void Bind(int index, std::string_view text);
    void BindNull(int index);

    // kRow, kDone or the failure; after kDone or a failure, Reset before the
    // next run.
    DbStatus Step();
    // Ready to run again; bindings are kept.
    void Reset();

    // Columns count from 0.
    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    friend class CDatabase;
    explicit CStatement(sqlite3_stmt* stmt) : m_stmt(stmt) {}

    sqlite3_stmt* m_stmt = nullptr;
};

class CDatabase {
public:
    enum class Mode { kReadWriteCreate, kReadOnly };

    CDatabase() = default;
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens the file (":memory:" for a database in memory). Opening reads
    // nothing yet: a damaged file shows on its first use.
    DbStatus Open(const std::string& path, Mode mode);
    // Finishes every statement first; any still held become invalid to use.
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    // Runs SQL that returns no rows (one or more statements).
    DbStatus Exec(std::string_view sql);
    // Prepares one statement; an invalid one and the failure in status when
    // it can't be.
    CStatement Prepare(std::string_view sql, DbStatus* status = nullptr);
    // The first column of the first row of a query, or none.
    DbStatus QueryInt(std::string_view sql, std::int64_t& value);

    // How long a statement waits for another connection's lock.
    void SetBusyTimeout(int milliseconds);
    std::int64_t LastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t Changes() const;
    // SQLite's own text of the last failure, for logs.
    std::string LastErrorText() const;

private:
    sqlite3* m_db = nullptr;
};
