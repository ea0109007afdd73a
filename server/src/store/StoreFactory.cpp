#include "store/StoreFactory.h"

#include "store/PostgresStore.h"
#include "store/SqliteStore.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace trailmark {

namespace {
std::string sqlitePath(const std::string& location) {
    if (location.starts_with("sqlite:")) return location.substr(7);
    if (location.find("://") != std::string::npos ||
        (location.find(':') != std::string::npos && location.find('/') == std::string::npos && location.find(':') > 1))
        throw std::invalid_argument("unsupported database location \"" + StoreFactory::describe(location) +
                                    "\": use sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE");
    return location;
}
} // namespace

bool StoreFactory::isPostgres(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string StoreFactory::defaultLocation() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        return "sqlite:" + (std::filesystem::path(dataHome) / "trailmark" / "trailmark.db").string();
    return "sqlite:trailmark.db";
}

std::string StoreFactory::describe(const std::string& location) {
    const auto scheme = location.find("://");
    if (scheme != std::string::npos) {
        // scheme://user:password@host...: the password never reaches a log line.
        const auto start = scheme + 3;
        const auto end = location.find_first_of("/?", start);
        const auto authority = location.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto at = authority.rfind('@');
        std::string masked = location;
        if (at != std::string::npos) {
            const auto colon = authority.find(':');
            if (colon != std::string::npos && colon < at)
                masked = location.substr(0, start + colon + 1) + "***" + location.substr(start + at);
        }
        // A password given as a query parameter is hidden too.
        const auto password = masked.find("password=");
        if (password != std::string::npos) {
            const auto stop = masked.find('&', password);
            masked = masked.substr(0, password + 9) + "***" + (stop == std::string::npos ? "" : masked.substr(stop));
        }
        return masked;
    }
    return std::filesystem::absolute(sqlitePath(location)).lexically_normal().string();
}

std::unique_ptr<GameStore> StoreFactory::open(const std::string& location, bool flushEveryCommit) {
    Settings settings;
    settings.flushEveryCommit = flushEveryCommit;
    return open(location, settings);
}

std::unique_ptr<GameStore> StoreFactory::open(const std::string& location, const Settings& settings) {
    if (isPostgres(location)) {
        PostgresStore::Options options;
        options.uri = location;
        if (settings.connections > 0) options.connections = settings.connections;
        return std::make_unique<PostgresStore>(options);
    }
    const std::string path = sqlitePath(location);
    if (path.empty()) throw std::invalid_argument("the database path is empty");
    const auto parent = std::filesystem::absolute(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) throw std::runtime_error("cannot create " + parent.string() + ": " + error.message());
    SqliteStore::Options options;
    options.path = path;
    options.flushEveryCommit = settings.flushEveryCommit;
    return std::make_unique<SqliteStore>(options);
}

} // namespace trailmark
