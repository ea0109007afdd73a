// Two devices (two data folders) signed in to one account at once, against
// the real trailmark-service: the one that uploads from an older revision is
// refused, reloads the account and goes on from the other's progress.
#include "support/OnlineFixture.h"
#include "support/ServiceProcess.h"

#include "online/AccountDownload.h"
#include "online/AccountRevision.h"
#include "online/HttpUtils.h"
#include "online/MapEntrySync.h"
#include "online/ServiceOperations.h"

#include "data/ProfileKeys.h"

#include "resources/FileUtils.h"
#include "storage/KeyValueStore.h"

#ifndef TRAILMARK_SERVICE_BIN
#define TRAILMARK_SERVICE_BIN ""
#endif

namespace {
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
constexpr const char* kEmail = "two.phones@test.cn";
constexpr const char* kPassword = "two-phones-1";
} // namespace

class TwoDevicesService : public OnlineFixture {
protected:
    static void SetUpTestSuite() {
        if (!std::string(TRAILMARK_SERVICE_BIN).empty()) service_.start(TRAILMARK_SERVICE_BIN, "two_devices", {});
    }
    static void TearDownTestSuite() { service_.stop(); }
    void SetUp() override {
        OnlineFixture::SetUp();
        if (std::string(TRAILMARK_SERVICE_BIN).empty()) GTEST_SKIP() << "trailmark-service is not part of this build";
        ASSERT_GT(service_.pid, 0) << "trailmark-service did not start; see " << service_.log();
        useEndpoint(service_.port);
    }

    void useDevice(const std::string& name) {
        writable = root / name;
        std::filesystem::create_directories(writable);
        glen::FileUtils::instance().setWritablePath(writable.string());
    }
    std::string call(const char* method, const std::string& body) {
        std::string text;
        HttpUtils::getInstance()->sendHttpRequest(method, body, nullptr,
                                                  [&text, method](glen::HttpClient*, glen::HttpResponse* response) {
                                                      if (HttpUtils::answerSucceeded(method, response))
                                                          text = HttpUtils::responseText(response);
                                                  });
        deliverAll();
        return text;
    }
    // The device signs in through the game's login and downloads the account.
    bool signInAndDownload() {
        if (!ServiceOperations::applyLogin(
                call(ServiceOperations::kLogin, ServiceOperations::loginBody(kEmail, kPassword)), kEmail))
            return false;
        std::optional<bool> outcome;
        auto download = AccountDownload::create(nullptr, {}, [&](bool ok) { outcome = ok; });
        if (!download->start()) return false;
        deliverAll();
        return outcome.value_or(false);
    }
    void enterMap() {
        MapEntrySync::send(nullptr, {});
        deliverAll();
    }

    static inline ServiceProcess service_;
};

TEST_F(TwoDevicesService, TheStaleDeviceIsRefusedAndGoesOnFromTheOthersProgress) {
    ASSERT_TRUE(ServiceOperations::applyRegister(
        call(ServiceOperations::kRegister, ServiceOperations::registerBody(kEmail, kPassword))));
    for (const char* device : {"phoneA", "phoneB"}) {
        useDevice(device);
        ASSERT_TRUE(signInAndDownload()) << device;
        EXPECT_EQ(store().getInt(profile::MYDIAMOND, 5000), 0) << device;
    }
    if (!AccountRevision::held())
        GTEST_SKIP() << "this trailmark-service keeps no account revisions: the last upload wins";

    useDevice("phoneA");
    store().setInt(profile::MYDIAMOND, 100);
    enterMap();
    useDevice("phoneB");
    bridge().clear();
    store().setInt(profile::MYDIAMOND, 30); // B's own play, made from the old revision
    enterMap();
    // B was refused, stored nothing, and now holds A's progress.
    EXPECT_EQ(toasts(), std::vector<std::string>{"已载入您在其他设备上的进度"});
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 100);
    // From there B's next upload is accepted, and A, now the stale one, reloads it.
    store().setInt(profile::MYDIAMOND, 130);
    enterMap();
    useDevice("phoneA");
    enterMap();
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 130);
    EXPECT_EQ(toasts(), std::vector<std::string>(2, "已载入您在其他设备上的进度"));
}
