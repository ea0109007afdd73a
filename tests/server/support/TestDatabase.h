#pragma once

#include "store/GameStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace trailmark::test {

enum class StoreKind { Sqlite, Postgres };

// "Sqlite" / "Postgres", for parameterised test names.
std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info);

// A fresh, empty database for one test: a file in a temporary folder, or a
// schema of its own on the PostgreSQL server that MARBLEGLEN_TEST_POSTGRES
// names (dropped again at the end), so tests running in parallel never meet.
class TestDatabase {
public:
    // The server's URI, or nothing when the tests run without one.
    static std::optional<std::string> postgresServer();
    static constexpr const char* noServerMessage =
        "MARBLEGLEN_TEST_POSTGRES is not set: no PostgreSQL server for this test "
        "(scripts/test.sh starts one; see scripts/test-postgres.sh)";

    TestDatabase(StoreKind kind, const std::filesystem::path& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    StoreKind kind() const { return kind_; }
    // The --db location of this database.
    const std::string& location() const { return location_; }
    std::unique_ptr<GameStore> open(int connections = 4) const;

    // SQL from outside the store, as another process would send it.
    void exec(const std::string& sql) const;
    // The first column of the first row, as an integer (-1 when there is no row).
    std::int64_t integer(const std::string& sql) const;

private:
    StoreKind kind_;
    std::string location_;
    std::string schema_;
    std::string sqlitePath_;
};

} // namespace trailmark::test

// At the top of a test or SetUp(): skips, saying why, when the store kind needs a server that is missing.
#define SKIP_WITHOUT_STORE(kind)                                                                                       \
    do {                                                                                                               \
        if ((kind) == ::trailmark::test::StoreKind::Postgres && !::trailmark::test::TestDatabase::postgresServer())    \
            GTEST_SKIP() << ::trailmark::test::TestDatabase::noServerMessage;                                          \
    } while (false)
