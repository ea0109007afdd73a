/*
 * Wraps one SQLite connection, its prepared statements and its transactions, and turns SQLite
 * errors into StoreError. query() prepares a text once and lends the cached statement to a Query,
 * which binds values, steps through rows and resets the statement when it ends. Two live Query
 * objects for the same text would therefore share bindings and position.
 */
#include "store/SqliteConnection.h"

namespace trailmark {

namespace {
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}
} // namespace

// Resetting ends the statement's read or write, and clearing the bindings keeps old values from
// reaching the next user of the cached statement.
SqliteConnection::Query::~Query() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

SqliteConnection::Query& SqliteConnection::Query::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

SqliteConnection::Query& SqliteConnection::Query::bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may die before step().
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

SqliteConnection::Query& SqliteConnection::Query::bindBlob(int index, const void* data, std::size_t size) {
    if (sqlite3_bind_blob(statement_, index, data, static_cast<int>(size), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

SqliteConnection::Query& SqliteConnection::Query::bindNull(int index) {
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

bool SqliteConnection::Query::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "query");
}

void SqliteConnection::Query::run() {
    while (step()) {}
}

std::int64_t SqliteConnection::Query::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteConnection::Query::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

std::vector<unsigned char> SqliteConnection::Query::blob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
    // The size is asked for after the data pointer, since fetching the blob may convert the value.
    // NULL and a zero-length blob both come back empty; isNull() tells them apart.
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
    return data ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
}

int SqliteConnection::Query::columns() const { return sqlite3_column_count(statement_); }

bool SqliteConnection::Query::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

SqliteConnection::Transaction::Transaction(SqliteConnection& connection) : connection_(connection) {
    // Takes the write lock at once, so waiting for another writer happens here and not halfway
    // through, when a read would have to become a write.
    connection_.exec("BEGIN IMMEDIATE");
}

SqliteConnection::Transaction::~Transaction() {
    // Calls SQLite directly because exec() throws on failure, which a destructor must not do.
    if (!done_) sqlite3_exec(connection_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::Transaction::commit() {
    connection_.exec("COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}

SqliteConnection::SqliteConnection(const std::string& path, int busyTimeoutMs, bool mustExist) {
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must
    // not use it at the same time.
    const int flags = SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // A failed open can still leave a handle to close, and the destructor does not run when
        // the constructor throws. The message was copied first because it belongs to the handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open database " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has any.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void SqliteConnection::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw StoreError("database: " + text);
    }
}

SqliteConnection::Query SqliteConnection::query(const char* sql) {
    // Statements are cached by the address of their (static) text.
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        // Reached only after a successful prepare, so a failed text is not cached.
        it = statements_.emplace(sql, statement).first;
    }
    return Query(db_, it->second);
}

std::int64_t SqliteConnection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteConnection::changes() const { return sqlite3_changes(db_); }

std::int64_t SqliteConnection::userVersion() {
    auto q = query("PRAGMA user_version");
    return q.step() ? q.integer(0) : 0;
}

} // namespace trailmark
