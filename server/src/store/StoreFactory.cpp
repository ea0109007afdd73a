#include "store/StoreFactory.h"

#include "store/SqliteStore.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace trailmark {

namespace {
std::string sqlitePath(const std::string& location)
{
    if (location.starts_with("sqlite:"))
        return location.substr(7);
    if (location.find("://") != std::string::npos ||
        (location.find(':') != std::string::npos && location.find('/') == std::string::npos &&
         location.find(':') > 1))
        throw std::invalid_argument("unsupported database location \"" + location +
                                    "\": use sqlite:PATH");
    return location;
}
} // namespace

std::string StoreFactory::defaultLocation()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        return "sqlite:" + (std::filesystem::path(dataHome) / "trailmark" / "trailmark.db").string();
    return "sqlite:trailmark.db";
}

std::string StoreFactory::describe(const std::string& location)
{
    return std::filesystem::absolute(sqlitePath(location)).lexically_normal().string();
}

std::unique_ptr<GameStore> StoreFactory::open(const std::string& location, bool flushEveryCommit)
{
    const std::string path = sqlitePath(location);
    if (path.empty())
        throw std::invalid_argument("the database path is empty");
    const auto parent = std::filesystem::absolute(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error)
        throw std::runtime_error("cannot create " + parent.string() + ": " + error.message());
    SqliteStore::Options options;
    options.path = path;
    options.flushEveryCommit = flushEveryCommit;
    return std::make_unique<SqliteStore>(options);
}

} // namespace trailmark
