// The service's operations on a real SQLite store in a folder of its own,
// with a manual clock and the minimum hash cost, for the harnesses that
// drive the service (shared so both see the same service).
#pragma once

#include "common/Clock.h"
#include "ops/TrailmarkOperations.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "store/SqliteStore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzz {

struct FuzzService {
    trailmark::ManualClock clock;
    std::filesystem::path folder;
    std::unique_ptr<trailmark::SqliteStore> store;
    std::unique_ptr<trailmark::PasswordHasher> hasher;
    std::unique_ptr<trailmark::LoginThrottle> throttle;
    std::unique_ptr<trailmark::TrailmarkOperations> operations;

    FuzzService(const std::string& name, const trailmark::TrailmarkOperations::Settings& settings) {
        folder = std::filesystem::temp_directory_path() / ("trailmark-" + name + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        trailmark::SqliteStore::Options options;
        options.path = (folder / "service.db").string();
        store = std::make_unique<trailmark::SqliteStore>(options);
        hasher = std::make_unique<trailmark::PasswordHasher>(trailmark::PasswordHasher::Cost::minimum(), 2);
        throttle = std::make_unique<trailmark::LoginThrottle>(clock, trailmark::LoginThrottle::accountPolicy(),
                                                              trailmark::LoginThrottle::addressPolicy());
        operations = std::make_unique<trailmark::TrailmarkOperations>(*store, *hasher, *throttle, clock, settings);
    }
    ~FuzzService() {
        operations.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

} // namespace fuzz
