/*
 * Runs the first-play screens without drawing and keeps the host calls and log lines for the tests
 * to check. SetUp() replaces process-wide settings, namely the host bridge, log sink, service
 * variables and HTTP timeouts, and TearDown() undoes them so that later tests are not affected.
 * The real service is a separate process shared by a suite: realService() starts it on first need
 * and TearDownTestSuite() stops it.
 */
#include "AccountScreenFixture.h"

#include "support/ScriptedService.h"

#include "data/GameData.h"
#include "online/ServiceSettings.h"
#include "shell/MenuGameScene.h"

#include "core/Log.h"
#include "director/Director.h"
#include "net/HttpClient.h"
#include "resources/FileUtils.h"

#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifndef TRAILMARK_SERVICE_BIN
#define TRAILMARK_SERVICE_BIN ""
#endif

namespace {
constexpr const char* kNamespace = "http://trailmark.marbleglen.local/";
} // namespace

void AccountScreenFixture::SetUp() {
#ifndef MARBLEGLEN_RESOURCE_DIR
    GTEST_SKIP() << "the game's resource pack is not part of this build";
#else
    EngineFixture::SetUp();
    // The screens' logic is under test, not the drawing.
    scene_.reset();
    host_.reset();
    host_ = std::make_unique<glen::HeadlessHost>(false);
    glen::FileUtils::instance().setSearchPaths({dir_.string(), MARBLEGLEN_RESOURCE_DIR});
    auto bridge = std::make_unique<RecordingHostBridge>();
    // HostBridge takes ownership next, so bridge_ is a borrowed pointer that is good until
    // TearDown() uninstalls the bridge.
    bridge_ = bridge.get();
    HostBridge::install(std::move(bridge));
    // The sink captures this fixture, so TearDown() has to replace it before the fixture is gone.
    glen::setLogSink([this](const std::string& line) { logLines_.push_back(line); });
    ::setenv(ServiceSettings::kNamespaceVariable, kNamespace, 1);
    // Until a test chooses an endpoint, requests go to a port where nothing listens and fail
    // without reaching a service.
    useEndpoint(closedLoopbackPort());
    glen::HttpClient::instance().setTimeouts(5s, 10s);
    srand48(7);
    GameData* d = GameData::shareGameData();
    d->g_nextPlay = false;
    d->g_noPopup = true;
    d->g_showBulletin = false;
    // As the title's first play press leaves a fresh installation.
    MenuGameScene::firstRunSetUp();
    title_ = glen::Layer::create();
    titleScene_ = glen::Scene::create();
    titleScene_->addChild(title_.get());
    title_->setKeypadEnabled(true);
    glen::Director::getInstance()->runWithScene(titleScene_.get());
    frames(1);
#endif
}

void AccountScreenFixture::TearDown() {
    // host_ is null when SetUp() skipped, and then none of the settings below were changed.
    if (!host_) return;
    frames(2);
    title_.reset();
    titleScene_.reset();
    glen::setLogSink({});
    HostBridge::install(nullptr);
    ::unsetenv(ServiceSettings::kEndpointVariable);
    ::unsetenv(ServiceSettings::kNamespaceVariable);
    glen::HttpClient::instance().setTimeouts(30s, 60s);
    EngineFixture::TearDown();
}

void AccountScreenFixture::useEndpoint(int port) {
    ::setenv(ServiceSettings::kEndpointVariable,
             ("http://127.0.0.1:" + std::to_string(port) + "/Service/TrailmarkService?wsdl").c_str(), 1);
}

int AccountScreenFixture::realService() {
    // A running service is reused; 0 is returned when none could be started, which a caller can
    // take as a reason to skip.
    if (service_.pid <= 0) service_.start(TRAILMARK_SERVICE_BIN, "accounts", {"--allow-unverified-oauth"});
    return service_.pid > 0 ? service_.port : 0;
}

void AccountScreenFixture::TearDownTestSuite() { service_.stop(); }

fs::path AccountScreenFixture::serviceLog() { return service_.log(); }

DengluLayer* AccountScreenFixture::openLogin() {
    auto login = DengluLayer::create();
    if (!login) return nullptr;
    title_->addChild(login.get(), 999);
    frames(1);
    return login.get();
}

glen::Scene* AccountScreenFixture::running() const { return glen::Director::getInstance()->getRunningScene(); }

void AccountScreenFixture::tapNode(glen::Node* node) {
    const glen::Size s = node->getContentSize();
    host().tap(node->convertToWorldSpace({s.width / 2, s.height / 2}));
    frames(1);
}

void AccountScreenFixture::type(glen::EditBox* box, const std::string& text) {
    tapNode(box);
    host().typeText(text);
    frames(1);
}

std::vector<std::string> AccountScreenFixture::toasts() const {
    std::vector<std::string> out;
    for (const auto& call : bridge_->calls())
        if (call.method == "makeTextFun") out.push_back(call.text);
    return out;
}

// Matches a whole line, not a part of one.
bool AccountScreenFixture::logged(const std::string& line) const {
    for (const auto& l : logLines_)
        if (l == line) return true;
    return false;
}

void AccountScreenFixture::expectNowhereInLogs(const std::string& secret) const {
    for (const auto& line : logLines_) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    // The service log is read only when the real service was started; otherwise the game's lines
    // alone are checked.
    if (service_.pid > 0) {
        std::ifstream in(serviceLog());
        std::string line;
        int lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        // An empty log would pass the search above without proving anything, so at least one line
        // is required.
        EXPECT_GT(lines, 0) << "the service wrote no log";
    }
}
