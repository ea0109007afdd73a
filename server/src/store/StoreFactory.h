#pragma once

#include "store/GameStore.h"

#include <memory>
#include <string>

namespace trailmark {

// Opens the store a "--db" setting names: "sqlite:PATH" (or a bare path).
// Other schemes are refused with a message naming what is supported.
class StoreFactory {
public:
    // flushEveryCommit: one disk flush per commit, so commits survive a power cut too.
    static std::unique_ptr<GameStore> open(const std::string& location, bool flushEveryCommit = false);
    // $XDG_DATA_HOME/trailmark/trailmark.db when XDG_DATA_HOME is set, else ./trailmark.db.
    static std::string defaultLocation();
    // The file a location refers to, for log lines and admin output.
    static std::string describe(const std::string& location);
};

} // namespace trailmark
