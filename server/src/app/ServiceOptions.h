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
    bool jsonLog = false;
    // Where the port the service got is written once it listens (useful with
    // --listen HOST:0); empty: only the start line on standard output says it.
    std::string portFile;
    bool flushEveryCommit = false;
    int databaseConnections = 16;

    // Throws std::invalid_argument with a message fit for the user.
    static ServiceOptions parse(const std::vector<std::string>& arguments);
    static std::string help();
    // What the HTTP server needs to know of the database --db names: on
    // PostgreSQL calls wait for the network and go to the network workers, of
    // which there are enough (unless --network-threads says otherwise) for the
    // uploads of the connections HAProxy keeps open to an instance to share
    // commits.
    static void fitToDatabase(ServiceHttpServer::Options& http, const std::string& database, bool networkThreadsGiven);
};

} // namespace trailmark
