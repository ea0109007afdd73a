#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace trailmark {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One SQLite connection with a cache of prepared statements. Every value goes
// through a bound parameter; no SQL text is ever built from input.
// A connection is used by one thread at a time (the store's pool sees to that).
class SqliteConnection {
public:
    // A cached statement in use; resets itself when it goes out of scope so no
    // read snapshot is held open between calls.
    class Query {
    public:
        Query(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
        ~Query();
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;

        Query& bind(int index, std::int64_t value);
        Query& bind(int index, const std::string& text);
        Query& bindBlob(int index, const void* data, std::size_t size);
        Query& bindNull(int index);
        // True while a row is available.
        bool step();
        // Runs a statement that returns no rows.
        void run();
        std::int64_t integer(int column) const;
        std::string text(int column) const;
        std::vector<unsigned char> blob(int column) const;
        bool isNull(int column) const;
        int columns() const;

    private:
        sqlite3* db_;
        sqlite3_stmt* statement_;
    };

    // A write transaction taken up front (BEGIN IMMEDIATE), so concurrent
    // writers wait on the busy time-out instead of failing half-way.
    class Transaction {
    public:
        explicit Transaction(SqliteConnection& connection);
        ~Transaction();
        void commit();

    private:
        SqliteConnection& connection_;
        bool done_ = false;
    };

    // mustExist: refuse to create a missing file.
    SqliteConnection(const std::string& path, int busyTimeoutMs, bool mustExist = false);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const std::string& sql);
    sqlite3* handle() const { return db_; }
    Query query(const char* sql);
    std::int64_t lastInsertId() const;
    int changes() const;
    std::int64_t userVersion();

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

} // namespace trailmark
