#include "support/ServiceFixture.h"

#include <random>

namespace trailmark::test {

RunningService::RunningService(const TestDatabase& database, Setup setup) {
    store_ = database.open();
    hasher_ = std::make_unique<PasswordHasher>(
        setup.cost, setup.maxHashes, PasswordHasher::Admission::forWorkers(setup.maxHashes, setup.http.threads));
    throttle_ = std::make_unique<LoginThrottle>(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    if (store_->sharesThrottleState()) throttle_->shareThrough(*store_);
    TrailmarkOperations::Settings settings;
    settings.allowUnverifiedOauth = setup.allowOauth;
    settings.serviceNamespace = setup.serviceNamespace;
    settings.registrationsBurst = setup.registrationsBurst;
    operations_ = std::make_unique<TrailmarkOperations>(*store_, *hasher_, *throttle_, clock, settings);
    ServiceHttpServer::Options httpOptions = setup.http;
    httpOptions.tlsCertificate = setup.tlsCertificate;
    httpOptions.tlsKey = setup.tlsKey;
    server_ = std::make_unique<ServiceHttpServer>(*operations_, logger_, httpOptions);
    port_ = server_->bind();
    thread_ = std::thread([this] { server_->serve(); });
}

RunningService::~RunningService() {
    server_->stop();
    thread_.join();
}

std::vector<std::string> RunningService::logLines() {
    std::lock_guard lock(logMutex_);
    return logLines_;
}

void ServiceTest::SetUp() {
    SKIP_WITHOUT_STORE(storeKind());
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("trailmark-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    databaseFile_ = folder_ / "service.db";
    database_ = std::make_unique<TestDatabase>(storeKind(), folder_);
    service_ = std::make_unique<RunningService>(*database_, setup());
    client_ = newClient();
}

void ServiceTest::TearDown() {
    client_.reset();
    service_.reset();
    database_.reset();
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ServiceTest::restart() {
    client_.reset();
    service_.reset();
    service_ = std::make_unique<RunningService>(*database_, setup());
    client_ = newClient();
}

std::unique_ptr<SoapTestClient> ServiceTest::newClient() const {
    return std::make_unique<SoapTestClient>(service_->port());
}

ServiceTest::Session ServiceTest::signUp(const std::string& email, const std::string& password) {
    const auto registered = client().call("Register", el("email", email) + el("password", password));
    EXPECT_EQ(registered.json()["status"].asInt(), 1) << registered.body;
    return logIn(email, password);
}

ServiceTest::Session ServiceTest::logIn(const std::string& email, const std::string& password) {
    const auto answer = client().call("login", el("email", email) + el("password", password));
    const auto json = answer.json();
    EXPECT_EQ(json["status"].asInt(), 1) << answer.body;
    return {std::to_string(json["userID"].asInt64()), json["token"].asString(), email, json["devicetoken"].asString()};
}

std::string ServiceTest::withSession(const Session& session, const std::string& fields) {
    return el("id", session.id) + fields + el("token", session.token);
}

} // namespace trailmark::test
