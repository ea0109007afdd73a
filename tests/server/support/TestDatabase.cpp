#include "support/TestDatabase.h"

#include "store/PgConnection.h"
#include "store/SqliteConnection.h"
#include "store/StoreFactory.h"

#include <cstdlib>
#include <random>

namespace trailmark::test {

std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

std::optional<std::string> TestDatabase::postgresServer() {
    const char* uri = std::getenv("MARBLEGLEN_TEST_POSTGRES");
    if (!uri || !*uri) return std::nullopt;
    return std::string(uri);
}

TestDatabase::TestDatabase(StoreKind kind, const std::filesystem::path& folder) : kind_(kind) {
    if (kind == StoreKind::Sqlite) {
        sqlitePath_ = (folder / "service.db").string();
        location_ = "sqlite:" + sqlitePath_;
        return;
    }
    const auto server = postgresServer();
    if (!server) throw std::runtime_error(noServerMessage);
    std::random_device random;
    schema_ = "test_" + std::to_string(random()) + "_" + std::to_string(random());
    PgConnection(*server).exec("CREATE SCHEMA " + schema_);
    location_ = *server + (server->find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
}

TestDatabase::~TestDatabase() {
    if (schema_.empty()) return;
    try {
        PgConnection(*postgresServer()).exec("DROP SCHEMA " + schema_ + " CASCADE");
    } catch (...) {
        // The server is torn down with the test run anyway.
    }
}

std::unique_ptr<GameStore> TestDatabase::open(int connections) const {
    StoreFactory::Settings settings;
    settings.connections = connections;
    return StoreFactory::open(location_, settings);
}

void TestDatabase::exec(const std::string& sql) const {
    if (kind_ == StoreKind::Sqlite) {
        SqliteConnection(sqlitePath_, 5000).exec(sql);
        return;
    }
    PgConnection(location_).exec(sql);
}

std::int64_t TestDatabase::integer(const std::string& sql) const {
    if (kind_ == StoreKind::Sqlite) {
        SqliteConnection connection(sqlitePath_, 5000);
        auto q = connection.query(sql.c_str());
        return q.step() ? q.integer(0) : -1;
    }
    PgConnection connection(location_);
    auto result = connection.query(sql);
    return result.rows() > 0 ? result.integer(0, 0) : -1;
}

} // namespace trailmark::test
