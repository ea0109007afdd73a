#pragma once

#include <ostream>
#include <string>

namespace trailmark {

// "trailmark-service admin migrate --from sqlite:PATH --to postgresql://…":
// copies a whole SQLite database into an empty PostgreSQL one in a single
// transaction, and commits only when every table holds as many rows on both
// sides. The SQLite file is first brought to the current schema, as the
// service itself would on start.
class StoreMigration {
public:
    // Throws std::invalid_argument for bad locations, StoreError when the copy fails or the counts differ.
    static void run(const std::string& from, const std::string& to, std::ostream& out);
};

} // namespace trailmark
