#pragma once

#include "http/ServiceHttpServer.h"
#include "ops/TrailmarkOperations.h"
#include "security/PasswordHasher.h"

#include <string>
#include <vector>

namespace trailmark {

// Settings of "trailmark-service serve", read from the command line.
struct ServiceOptions {
    ServiceHttpServer::Options http;
    TrailmarkOperations::Settings operations;
    std::string database;
    PasswordHasher::Cost hashCost = PasswordHasher::Cost::interactive();
    int maxConcurrentHashes = 4;
    bool quiet = false;
    bool flushEveryCommit = false;
    int databaseConnections = 16;

    // Throws std::invalid_argument with a message fit for the user.
    static ServiceOptions parse(const std::vector<std::string>& arguments);
    static std::string help();
    // Event threads when --event-threads is not given: on PostgreSQL most
    // calls wait out a network round trip (an upload, its batch's commit), so
    // more threads than processors keep the processors busy meanwhile; 0
    // leaves the choice to the HTTP server (one a processor, at most 8).
    static int defaultEventThreads(const std::string& database);
};

} // namespace trailmark
