#pragma once

#include "common/Clock.h"
#include "common/Logger.h"
#include "http/ServiceHttpServer.h"
#include "ops/TrailmarkOperations.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "store/GameStore.h"
#include "support/SoapTestClient.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trailmark::test {

// A whole service in the test process: a fresh database (a SQLite file in a
// temporary folder, or a PostgreSQL schema of its own), a manual clock, libsodium's minimum hash cost, and the HTTP server on
// a loopback port the system picks.
class RunningService {
public:
    struct Setup {
        bool allowOauth = true;
        PasswordHasher::Cost cost = PasswordHasher::Cost::minimum();
        std::string serviceNamespace = "http://trailmark.marbleglen.local/";
        std::string tlsCertificate, tlsKey; // PEM files: serve HTTPS
        // Tests register many accounts from one address; the budget has its own test.
        int registrationsBurst = 1000;
        int maxHashes = 4;
        // HTTP limits, shortened where a test needs them to pass in a moment.
        ServiceHttpServer::Options http = defaultHttp();
        static ServiceHttpServer::Options defaultHttp() {
            ServiceHttpServer::Options o;
            o.port = 0;
            o.threads = 48;
            return o;
        }
    };

    RunningService(const TestDatabase& database, Setup setup);
    ~RunningService();

    int port() const { return port_; }
    std::vector<std::string> logLines();
    GameStore& store() { return *store_; }
    LoginThrottle& throttle() { return *throttle_; }
    PasswordHasher& hasher() { return *hasher_; }
    ServiceHttpServer& server() { return *server_; }

    ManualClock clock;

private:
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
    Logger logger_{Logger::Level::Info, [this](const std::string& line) {
                       std::lock_guard lock(logMutex_);
                       logLines_.push_back(line);
                   }};
    std::unique_ptr<GameStore> store_;
    std::unique_ptr<PasswordHasher> hasher_;
    std::unique_ptr<LoginThrottle> throttle_;
    std::unique_ptr<TrailmarkOperations> operations_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::thread thread_;
    int port_ = 0;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Stops the service and starts a new one on the same database file.
    void restart();
    virtual RunningService::Setup setup() const { return {}; }
    // The store the service runs on; PostgreSQL tests are skipped, with the
    // reason, when no server was given.
    virtual StoreKind storeKind() const { return StoreKind::Sqlite; }

    std::unique_ptr<SoapTestClient> newClient() const;
    SoapTestClient& client() { return *client_; }
    RunningService& service() { return *service_; }
    // The SQLite file (SQLite tests only).
    const std::filesystem::path& databaseFile() const { return databaseFile_; }
    const TestDatabase& database() const { return *database_; }

    struct Session {
        std::string id;
        std::string token;
        std::string email;
        std::string deviceToken; // the login answer's, for this device's later logins
    };
    // Registers and logs in a fresh e-mail account.
    Session signUp(const std::string& email, const std::string& password = "secret1");
    Session logIn(const std::string& email, const std::string& password);
    // "<id>..</id>" + fields + "<token>..</token>"
    static std::string withSession(const Session& session, const std::string& fields);

    std::filesystem::path folder_;
    std::filesystem::path databaseFile_;
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<RunningService> service_;
    std::unique_ptr<SoapTestClient> client_;
};

} // namespace trailmark::test
