#pragma once

#include "store/SqliteConnection.h" // StoreError

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace trailmark {

// One libpq connection with a cache of prepared statements. Every value goes
// through a bound parameter (text format); no SQL text is ever built from input.
// A connection is used by one thread at a time (the store's pool sees to that).
class PgConnection {
public:
    using Param = std::optional<std::string>;

    // The rows of one statement.
    class Result {
    public:
        explicit Result(PGresult* result) : result_(result, &PQclear) {}
        int rows() const { return PQntuples(result_.get()); }
        bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
        std::string text(int row, int column) const;
        std::int64_t integer(int row, int column) const;
        // A bytea column read in the server's hex output form.
        std::vector<unsigned char> bytes(int row, int column) const;
        // Rows changed by an INSERT, UPDATE or DELETE.
        std::int64_t affected() const;

    private:
        std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
    };

    // applicationName shows in pg_stat_activity (the operator tells the
    // pool's connections from others by it).
    explicit PgConnection(const std::string& uri, const std::string& applicationName = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one or more statements without parameters (migrations, BEGIN, COMMIT).
    void exec(const std::string& sql);
    // Prepares the statement on first use on this connection, then runs it.
    Result query(const std::string& sql, const std::vector<Param>& params = {});
    bool healthy() const { return PQstatus(connection_) == CONNECTION_OK; }
    // Reconnects after the server went away; the prepared statements are gone with it.
    void reset();
    PGconn* native() { return connection_; }
    // True when the last failure was a unique or check violation rather than a broken link.
    static bool isConstraintError(const StoreError& error);
    // True when the server aborted the transaction for a deadlock or a serialization conflict.
    static bool isConflict(const StoreError& error);

    static std::string hex(const unsigned char* data, std::size_t size);

    // BEGIN now; ROLLBACK when the scope ends without commit().
    class Transaction {
    public:
        explicit Transaction(PgConnection& connection);
        ~Transaction();
        void commit();

    private:
        PgConnection& connection_;
        bool done_ = false;
    };

private:
    Result check(PGresult* result, const std::string& what);

    PGconn* connection_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
};

} // namespace trailmark
