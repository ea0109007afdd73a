/*
 * Wraps one libpq session: it connects, runs SQL, turns failures into StoreError and decodes
 * text-format results. Statements from query() are prepared once per session and remembered in
 * prepared_, which has to match what the server session holds, so reset() empties it. exec() and
 * query() both pass their raw results through check(), which takes ownership before looking at the
 * status. Transaction is built on query(), so it shares the same cache and needs its connection to
 * outlive it.
 */
#include "store/PgConnection.h"

#include <charconv>

namespace trailmark {

namespace {
// "(connection lost)" messages from libpq end with a newline; log lines should not.
std::string trimmed(const char* message) {
    // libpq's messages run over several lines (a detail, a hint): one line each
    // in the log, parts joined by "; ".
    std::string text;
    for (const char* c = message ? message : ""; *c; ++c) {
        if (*c != '\n') {
            text.push_back(*c);
            continue;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // "ERROR: a\nDETAIL: b\n" becomes "ERROR: a; DETAIL: b": the last newline has nothing
        // after it, so it adds no separator.
        if (!text.empty() && c[1] != '\0') text += "; ";
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == ';')) text.pop_back();
    return text;
}
} // namespace

// A NULL reads as an empty string here, since libpq returns one for it; call isNull() first where
// the difference matters.
std::string PgConnection::Result::text(int row, int column) const {
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::int64_t PgConnection::Result::integer(int row, int column) const {
    // NULL counts as 0, so the empty text libpq gives for it never reaches the parser, which would
    // reject it.
    if (isNull(row, column)) return 0;
    const char* value = PQgetvalue(result_.get(), row, column);
    const auto length = static_cast<std::size_t>(PQgetlength(result_.get(), row, column));
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value, value + length, number);
    // The whole field must be consumed: "12.5" stops at the dot and throws instead of yielding 12,
    // and a value beyond 64 bits sets the error code.
    if (error != std::errc() || end != value + length)
        throw StoreError("not an integer in column " + std::to_string(column) + ": " + std::string(value, length));
    return number;
}

std::vector<unsigned char> PgConnection::Result::bytes(int row, int column) const {
    std::size_t length = 0;
    unsigned char* decoded =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row, column)), &length);
    if (!decoded) throw StoreError("unreadable bytea value");
    std::vector<unsigned char> out(decoded, decoded + length);
    // libpq allocated this buffer, so it is released with libpq's own function after the copy.
    PQfreemem(decoded);
    return out;
}

std::int64_t PgConnection::Result::affected() const {
    const char* count = PQcmdTuples(result_.get());
    // libpq gives an empty string for commands without a row count, such as BEGIN; std::stoll
    // would throw on that.
    return count && *count ? std::stoll(count) : 0;
}

PgConnection::PgConnection(const std::string& uri, const std::string& applicationName) {
    // The name comes after the URI, so it holds over one the URI gives, and
    // survives reset() (libpq reconnects with the same parameters).
    const char* keywords[] = {"dbname", applicationName.empty() ? nullptr : "application_name", nullptr};
    const char* values[] = {uri.c_str(), applicationName.empty() ? nullptr : applicationName.c_str(), nullptr};
    // The final 1 makes libpq expand the dbname value as a full connection URI.
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (!connection_ || PQstatus(connection_) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that owns it. The destructor
        // does not run when a constructor throws, so the connection is released here.
        const auto message = trimmed(connection_ ? PQerrorMessage(connection_) : "out of memory");
        PQfinish(connection_);
        connection_ = nullptr;
        throw StoreError("cannot connect to PostgreSQL: " + message);
    }
    // Notices (such as "relation already exists, skipping") are not errors; keep them off stderr.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(connection_); }

void PgConnection::reset() {
    // The new session knows no statements, so names can start again at "s0". A failed reconnect
    // does not throw; callers find out through healthy().
    prepared_.clear();
    PQreset(connection_);
}

PgConnection::Result PgConnection::check(PGresult* result, const std::string& what) {
    // Wrapped first so that the result is cleared on the throwing paths too.
    Result wrapped(result);
    const auto status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return wrapped;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const auto message = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_));
    // Without an SQLSTATE the error did not come from the server as a reported SQL error, so it is
    // described as a connection failure.
    if (!state) throw StoreError("PostgreSQL connection failed in " + what + ": " + message);
    throw StoreError("PostgreSQL error " + std::string(state) + " in " + what + ": " + message);
}

void PgConnection::exec(const std::string& sql) { check(PQexec(connection_, sql.c_str()), sql.substr(0, 40)); }

PgConnection::Result PgConnection::query(const std::string& sql, const std::vector<Param>& params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        // Entries are only ever removed all at once, so the size gives an unused name: "s0", then
        // "s1". A failed prepare throws before the insert, leaving the name free.
        const std::string name = "s" + std::to_string(prepared_.size());
        check(PQprepare(connection_, name.c_str(), sql.c_str(), 0, nullptr), "prepare " + sql.substr(0, 40));
        it = prepared_.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    // These pointers borrow from params, which outlives the call; a null pointer sends SQL NULL.
    for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
    return check(PQexecPrepared(connection_, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                nullptr, nullptr, 0),
                 sql.substr(0, 40));
}

bool PgConnection::isConstraintError(const StoreError& error) {
    const std::string text = error.what();
    return text.starts_with("PostgreSQL 23");
}

bool PgConnection::isConflict(const StoreError& error) {
    const std::string text = error.what();
    return text.starts_with("PostgreSQL 40P01") || text.starts_with("PostgreSQL 40001");
}

std::string PgConnection::hex(const unsigned char* data, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out = "\\x";
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: byte 0x0f gives "0f", so the output is always two characters per byte
        // after the \x prefix.
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

PgConnection::Transaction::Transaction(PgConnection& connection) : connection_(connection) {
    connection_.query("BEGIN");
}

PgConnection::Transaction::~Transaction() {
    if (done_) return;
    try {
        connection_.query("ROLLBACK");
    } catch (...) {
        // A broken connection has no transaction left to undo.
    }
}

void PgConnection::Transaction::commit() {
    connection_.query("COMMIT");
    // Set only after COMMIT succeeds; if it throws, the destructor still attempts a ROLLBACK.
    done_ = true;
}

} // namespace trailmark
