/*
 * Wraps SQLite's C interface. CDatabase owns one connection and hands out CStatement objects, each
 * of which owns a prepared statement and finalizes it when destroyed or move-assigned over. Every
 * SQLite result code passes through StatusOf. StatusOf folds an extended code to its primary byte
 * and maps it to a DbStatus, reading the connection's system errno to tell a full disk from other
 * I/O errors. Statements are made only by Prepare; Step, Reset, Bind and the column readers then
 * act on them, and QueryInt joins a Prepare and one Step.
 */
#include "platform/store/Database.h"

#include <sqlite3.h>

#include <cerrno>
#include <utility>

namespace {

// SQLite reports a full disk as SQLITE_FULL on most paths, but as an
// input/output error where the kernel refused a write (ENOSPC, EDQUOT).
DbStatus StatusOf(int code, int systemErrno) {
    // Masking with 0xFF keeps the primary code of an extended one: SQLITE_IOERR_WRITE, which
    // arrives once extended codes are on, has SQLITE_IOERR in its low byte and so lands in that
    // case.
    switch (code & 0xFF) {
        case SQLITE_OK:
            return DbStatus::kOk;
        case SQLITE_ROW:
            return DbStatus::kRow;
        case SQLITE_DONE:
            return DbStatus::kDone;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DbStatus::kBusy;
        case SQLITE_FULL:
            return DbStatus::kFull;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return DbStatus::kCorrupt;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return DbStatus::kReadOnly;
        case SQLITE_CANTOPEN:
            return DbStatus::kCantOpen;
        case SQLITE_IOERR:
            // sqlite3_system_errno is the OS error of the connection's last failing call; any
            // errno other than these two, or 0, gives kError.
            return systemErrno == ENOSPC || systemErrno == EDQUOT ? DbStatus::kFull
                                                                  : DbStatus::kError;
        default:
            return DbStatus::kError;
    }
}

DbStatus StatusOfConnection(sqlite3* db, int code) {
    // With no handle there is no errno to read, so 0 is passed and an I/O error maps to kError.
    return StatusOf(code, db != nullptr ? sqlite3_system_errno(db) : 0);
}

}  // namespace

bool IsDbFailure(DbStatus status) {
    // kRow and kDone are ordinary outcomes of Step, so only the remaining statuses count as
    // failures.
    return status != DbStatus::kOk && status != DbStatus::kRow && status != DbStatus::kDone;
}

CStatement::~CStatement() {
    sqlite3_finalize(m_stmt);
}

CStatement::CStatement(CStatement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)) {}

CStatement& CStatement::operator=(CStatement&& other) noexcept {
    // The self-check keeps a self-move from finalizing the statement it would then keep.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void CStatement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
}

void CStatement::Bind(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
}

void CStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT: SQLite takes its own copy, the view may end first.
    sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void CStatement::BindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
}

DbStatus CStatement::Step() {
    // A default-made statement, or one from a failed Prepare, has no handle; Step reports kError
    // without calling SQLite.
    if (m_stmt == nullptr) return DbStatus::kError;
    const int code = sqlite3_step(m_stmt);
    // The errno is read from the statement's own connection, the one that ran the step.
    return StatusOfConnection(sqlite3_db_handle(m_stmt), code);
}

void CStatement::Reset() {
    sqlite3_reset(m_stmt);
}

bool CStatement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t CStatement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double CStatement::Real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

std::string CStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(m_stmt, column);
    // A NULL column gives a null pointer and so an empty string; only IsNull tells NULL from ''.
    if (text == nullptr) return {};
    // The byte count is read after sqlite3_column_text so that it is the length of the UTF-8 text
    // just produced.
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
}

CDatabase::~CDatabase() {
    Close();
}

DbStatus CDatabase::Open(const std::string& path, Mode mode) {
    // Any earlier connection is closed first, so the object never holds two.
    Close();
    const int flags = (mode == Mode::kReadOnly ? SQLITE_OPEN_READONLY
                                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure; the status is read from it before
        // it is released.
        const DbStatus status = StatusOfConnection(db, code);
        sqlite3_close_v2(db);
        return status;
    }
    m_db = db;
    // Error codes beyond the primary ones, so that I/O errors can be told apart.
    sqlite3_extended_result_codes(m_db, 1);
    return DbStatus::kOk;
}

void CDatabase::Close() {
    // A statement still held keeps the connection until it is finalized.
    sqlite3_close_v2(m_db);
    // Nulling the pointer lets Open and the destructor call Close again without closing the same
    // handle twice.
    m_db = nullptr;
}

DbStatus CDatabase::Exec(std::string_view sql) {
    if (m_db == nullptr) return DbStatus::kError;
    // sqlite3_exec needs a NUL-terminated string, which a string_view need not be.
    const std::string text(sql);
    const int code = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr);
    return StatusOfConnection(m_db, code);
}

CStatement CDatabase::Prepare(std::string_view sql, DbStatus* status) {
    if (m_db == nullptr) {
        if (status) *status = DbStatus::kError;
        return {};
    }
    sqlite3_stmt* stmt = nullptr;
    // Passing the length avoids Exec's copy; with no tail pointer, any text after the first
    // statement is ignored.
    const int code = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // Set on success too, to kOk.
    if (status) *status = StatusOfConnection(m_db, code);
    if (code != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return {};
    }
    return CStatement(stmt);
}

DbStatus CDatabase::QueryInt(std::string_view sql, std::int64_t& value) {
    DbStatus status = DbStatus::kOk;
    CStatement statement = Prepare(sql, &status);
    if (!statement.IsValid()) return status;
    status = statement.Step();
    if (status == DbStatus::kRow) value = statement.Int(0);
    // A query with a row sets value and gives kOk; one with no rows gives kDone and leaves value
    // as it was; a failure passes through unchanged.
    return status == DbStatus::kRow ? DbStatus::kOk : status;
}

void CDatabase::SetBusyTimeout(int milliseconds) {
    if (m_db != nullptr) sqlite3_busy_timeout(m_db, milliseconds);
}

std::int64_t CDatabase::LastInsertRowId() const {
    // Each accessor returns a neutral value when no connection is open instead of calling SQLite.
    return m_db != nullptr ? sqlite3_last_insert_rowid(m_db) : 0;
}

std::int64_t CDatabase::Changes() const {
    return m_db != nullptr ? sqlite3_changes64(m_db) : 0;
}

std::string CDatabase::LastErrorText() const {
    return m_db != nullptr ? sqlite3_errmsg(m_db) : "not open";
}
