// How the serve options fit the HTTP server to the database: on PostgreSQL the
// calls go to network workers, 256 unless the operator sized the pool.
#include "app/ServiceOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace trailmark;

namespace {

TEST(ServiceOptionsTest, TheDatabaseDecidesWhereCallsWaitUnlessTheOperatorSizedThePool) {
    struct Case {
        std::vector<std::string> arguments;
        bool callsWaitOnNetwork;
        int threads;
        int networkThreads;
        int eventThreads;
    };
    // The fourth case names --db last, so the choice cannot depend on reading the database first.
    const Case cases[] = {
        {{"--db", "sqlite:game.db"}, false, 64, 0, 0},
        {{"--db", "postgresql://game@db.example:5432/trailmark"}, true, 64, 256, 0},
        {{"--db", "postgres://game@db.example/trailmark", "--network-threads", "100"}, true, 64, 100, 0},
        {{"--network-threads", "100", "--threads", "8", "--db", "postgresql://game@db/trailmark"}, true, 8, 100, 0},
        {{"--db", "sqlite:game.db", "--event-threads", "3"}, false, 64, 0, 3},
    };
    for (const auto& c : cases) {
        const auto options = ServiceOptions::parse(c.arguments);
        SCOPED_TRACE(c.arguments[1]);
        EXPECT_EQ(options.http.callsWaitOnNetwork, c.callsWaitOnNetwork);
        EXPECT_EQ(options.http.threads, c.threads);
        EXPECT_EQ(options.http.networkThreads, c.networkThreads);
        EXPECT_EQ(options.http.eventThreads, c.eventThreads);
    }
    // A count of zero is refused, and so is an option without its value.
    EXPECT_THROW(ServiceOptions::parse({"--event-threads", "0"}), std::invalid_argument);
    EXPECT_THROW(ServiceOptions::parse({"--event-threads"}), std::invalid_argument);
}

} // namespace
