// The service's request path without the network: the envelope parser, then
// every operation's argument readers on a real store. Refusals are SOAP faults;
// anything else escaping, a crash or a hang is a fault of the service.
#include "common/Clock.h"
#include "ops/TrailmarkOperations.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "soap/SoapRequest.h"
#include "store/SqliteStore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Service {
    trailmark::ManualClock clock;
    std::filesystem::path folder;
    std::unique_ptr<trailmark::SqliteStore> store;
    std::unique_ptr<trailmark::PasswordHasher> hasher;
    std::unique_ptr<trailmark::LoginThrottle> throttle;
    std::unique_ptr<trailmark::TrailmarkOperations> operations;

    Service() {
        folder = std::filesystem::temp_directory_path() / ("trailmark-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        trailmark::SqliteStore::Options options;
        options.path = (folder / "service.db").string();
        store = std::make_unique<trailmark::SqliteStore>(options);
        hasher = std::make_unique<trailmark::PasswordHasher>(trailmark::PasswordHasher::Cost::minimum(), 2);
        throttle = std::make_unique<trailmark::LoginThrottle>(clock, trailmark::LoginThrottle::accountPolicy(),
                                                              trailmark::LoginThrottle::addressPolicy());
        trailmark::TrailmarkOperations::Settings settings;
        settings.allowUnverifiedOauth = true;
        operations = std::make_unique<trailmark::TrailmarkOperations>(*store, *hasher, *throttle, clock, settings);
    }
    ~Service() {
        operations.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Service service;
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        const auto request = trailmark::SoapRequest::parse(body);
        service.operations->call(request, {"127.0.0.1"});
    } catch (const trailmark::SoapFault&) {
        // refused: the answer a caller gets for a bad call
    }
    // Every call moves the clock on, so throttles and daily packs see time pass.
    service.clock.advance(std::chrono::seconds(7));
    return 0;
}
