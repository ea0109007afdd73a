#pragma once

#include "store/GameStore.h"

#include <memory>
#include <string>

namespace trailmark {

// Opens the store a "--db" setting names: "sqlite:PATH" (or a bare path), or a
// PostgreSQL connection URI ("postgresql://…" or "postgres://…").
// Other schemes are refused with a message naming what is supported.
class StoreFactory {
public:
    struct Settings {
        // SQLite: one disk flush per commit, so commits survive a power cut too.
        bool flushEveryCommit = false;
        // PostgreSQL: connections in the pool (0: the store's default).
        int connections = 0;
    };
    static std::unique_ptr<GameStore> open(const std::string& location, bool flushEveryCommit = false);
    static std::unique_ptr<GameStore> open(const std::string& location, const Settings& settings);
    static bool isPostgres(const std::string& location);
    // $XDG_DATA_HOME/trailmark/trailmark.db when XDG_DATA_HOME is set, else ./trailmark.db.
    static std::string defaultLocation();
    // The file or database a location refers to, for log lines and admin
    // output; a password in a URI is shown as "***".
    static std::string describe(const std::string& location);
};

} // namespace trailmark
