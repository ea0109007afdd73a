/*
 * Runs the game's online screens against a local service process that is started once, seeded by
 * seed() and shared by the suites through static members. SetUpTestSuite has to come before SetUp,
 * which skips the test or fails it unless the service runs and 60 players were seeded. SetUp then
 * points the game at the service's port and puts a recording bridge and a log sink in place. What
 * the screens do comes back through these two: toasts() reads the bridge, logged() and
 * loggedPart() read the collected lines. TearDown undoes this in an order that matters, because
 * late answers still need both.
 */
#include "OnlineScreenFixture.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"
#include "online/ServiceSettings.h"

#include "automation/TreeDump.h"
#include "core/Log.h"
#include "net/HttpClient.h"
#include "storage/KeyValueStore.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef TRAILMARK_SERVICE_BIN
#define TRAILMARK_SERVICE_BIN ""
#endif
#ifndef ONLINE_SCREENS_OUTPUT
#define ONLINE_SCREENS_OUTPUT ""
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNamespace = "http://trailmark.marbleglen.local/";

// One SOAP call straight to the service, outside the game: the seeding.
std::string post(int port, const std::string& method, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    for (const std::string& line : HttpUtils::headerLines(method)) {
        const size_t colon = line.find(':');
        // Content-Type is dropped here because Post() below passes its own; otherwise the request
        // would carry two.
        if (colon == std::string::npos || line.compare(0, colon, "Content-Type") == 0) continue;
        // Splits "Name: value" by skipping the colon and one space: with the colon at index 10,
        // the name is characters 0 to 9 and the value starts at 12. A line that ends at its colon
        // would make substr throw.
        headers.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    auto result = client.Post("/Service/TrailmarkService?wsdl", headers, HttpUtils::buildEnvelope(method, body),
                              "text/xml; charset=utf-8");
    // A failed connection and a status other than 200 both come back as an empty string, so
    // callers can't tell them apart.
    return result && result->status == 200 ? result->body : std::string();
}

// The value goes in unescaped, so it must not contain < or &.
std::string element(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

// Walks the dump depth first, parents before children, and copies matches into out. With
// visibleOnly a hidden node ends its whole branch, so a visible child of a hidden page is not
// found; a node without a "visible" entry counts as visible.
void collect(const Json::Value& node, const std::string& key, const std::string& value, bool visibleOnly,
             std::vector<Json::Value>& out) {
    if (visibleOnly && !node.get("visible", true).asBool()) return;
    if (node.isMember(key) && node[key].isString() && node[key].asString() == value) out.push_back(node);
    for (const auto& child : node["children"]) collect(child, key, value, visibleOnly, out);
}

} // namespace

namespace {
// One seeded service for the whole program: it stops when the last suite is done.
class StopService : public ::testing::Environment {
public:
    explicit StopService(ServiceProcess& service) : service_(service) {}
    void TearDown() override { service_.stop(); }

private:
    ServiceProcess& service_;
};
} // namespace

// Runs once per derived suite, while service_ is shared by them. A positive pid means an earlier
// suite already started and seeded the service, so later suites reuse it.
void OnlineScreenFixture::SetUpTestSuite() {
    if (std::string(TRAILMARK_SERVICE_BIN).empty() || service_.pid > 0) return;
    ::testing::AddGlobalTestEnvironment(new StopService(service_));
    ::setenv(ServiceSettings::kNamespaceVariable, kNamespace, 1);
    service_.start(TRAILMARK_SERVICE_BIN, "online_screens", {});
    if (service_.pid > 0) seed();
}

// Stays empty on purpose: later suites still need the service, and StopService ends it after the
// last one.
void OnlineScreenFixture::TearDownTestSuite() {}

// Registers each player, logs in for the id and token, then sets nickname, score and kills with
// them. A player whose login gives no JSON is left out of players_, which SetUp then reports
// through its size check.
void OnlineScreenFixture::seed() {
    players_.clear();
    for (int i = 0; i < kRankedPlayers; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "player%02d", i + 1);
        // Scores and kills fall with i: player01 gets 10000 and 500, player60 (i = 59) gets 4100
        // and 205.
        SeededPlayer p{std::string(name) + "@seed.cn", kPassword, name, 10000 - 100 * i, 500 - 5 * i};
        post(service_.port, "Register", element("email", p.email) + element("password", p.password));
        const std::string login =
            post(service_.port, "login", element("email", p.email) + element("password", p.password));
        auto json = HttpUtils::jsonObjectFromAnswer(login);
        if (!json) continue;
        const std::string id = std::to_string(HttpUtils::integerOf((*json)["userID"]));
        const std::string token = element("token", (*json)["token"].asString());
        post(service_.port, "SetNickname", element("id", id) + element("nickname", p.nickname) + token);
        post(service_.port, "UpdateUserInfo",
             element("id", id) + element("MYSCORE", std::to_string(p.score)) +
                 element("MYKILL", std::to_string(p.kills)) + token);
        players_.push_back(p);
    }
    // The bulletin: the service's welcome entry replaced by five entries.
    std::istringstream listed(service_.admin({"bulletin", "list"}));
    // A listed line starts with the entry's id, then a tab; the id is what remove takes. Lines
    // without a tab are passed over.
    for (std::string line; std::getline(listed, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            service_.admin({"bulletin", "remove", line.substr(0, tab)});
    bulletin_ = {"新版本上线：无尽模式开放", "周末双倍经验", "每日礼包已更新", "排行榜每周结算", "感谢各位玩家的支持"};
    for (const std::string& text : bulletin_) service_.admin({"bulletin", "add", text});
}

void OnlineScreenFixture::SetUp() {
#ifndef MARBLEGLEN_RESOURCE_DIR
    GTEST_SKIP() << "the game's resource pack is not part of this build";
#else
    if (std::string(TRAILMARK_SERVICE_BIN).empty()) GTEST_SKIP() << "trailmark-service is not part of this build";
    ASSERT_GT(service_.pid, 0) << "trailmark-service did not start; see " << service_.log();
    ASSERT_EQ(players_.size(), static_cast<size_t>(kRankedPlayers)) << "seeding failed; see " << service_.log();
    GameScreenFixture::SetUp();
    // A skip inside the base SetUp returns from that function alone, so it has to be checked again
    // here.
    if (IsSkipped()) return;

    auto bridge = std::make_unique<RecordingHostBridge>();
    // The raw pointer is taken before ownership moves to HostBridge; it is valid until TearDown
    // installs nullptr.
    bridge_ = bridge.get();
    HostBridge::install(std::move(bridge));
    // The sink captures this, so it must be removed before the fixture object goes away.
    glen::setLogSink([this](const std::string& line) { logLines_.push_back(line); });
    ::setenv(ServiceSettings::kEndpointVariable,
             ("http://127.0.0.1:" + std::to_string(service_.port) + "/Service/TrailmarkService?wsdl").c_str(), 1);
    ::setenv(ServiceSettings::kNamespaceVariable, kNamespace, 1);
    glen::HttpClient::instance().setTimeouts(5s, 10s);

    // GameData is shared by the tests of the program; these fields are reset because tests change
    // them, as Logout does with g_area and g_meiriLibao.
    GameData* d = GameData::shareGameData();
    d->g_area = 1;
    d->bulletinStr.clear();
    d->g_meiriLibao = d->g_jieriLibao = d->g_huodongLibao = false;
    // The map's tutorial stays out of the way of these screens.
    glen::KeyValueStore::shared().setBool(profile::Newbie_guide[6], true);
#endif
}

glen::Layer* OnlineScreenFixture::base() {
    if (!base_) {
        base_ = glen::Layer::create();
        show(base_.get());
    }
    return base_.get();
}

void OnlineScreenFixture::TearDown() {
    shown_.reset();
    base_.reset();
    // TearDown also runs after a SetUp that skipped early, when there may be no host to step.
    if (host_) {
        host_->stepFrames(1); // answers still in flight arrive while the log sink is ours
        glen::setLogSink({});
        HostBridge::install(nullptr);
        ::unsetenv(ServiceSettings::kEndpointVariable);
    }
    GameScreenFixture::TearDown();
}

// The callback writes to local variables, so the answer must arrive within the single frame below.
// A failed ASSERT returns from this helper and not from the calling test, which has to check the
// sign-in itself if it depends on it.
void OnlineScreenFixture::signIn(const std::string& email, const std::string& password) {
    std::string answer;
    bool ok = false;
    HttpUtils::getInstance()->sendHttpRequest(ServiceOperations::kLogin, ServiceOperations::loginBody(email, password),
                                              nullptr, [&](glen::HttpClient*, glen::HttpResponse* r) {
                                                  ok = HttpUtils::answerSucceeded("onLoginCallback", r);
                                                  answer = HttpUtils::responseText(r);
                                              });
    frames(1);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(ServiceOperations::applyLogin(answer, email));
}

void OnlineScreenFixture::signUpFresh(const std::string& email) {
    post(service_.port, "Register", element("email", email) + element("password", kPassword));
    signIn(email, kPassword);
}

void OnlineScreenFixture::drag(glen::Vec2 from, glen::Vec2 to, int steps) {
    host().touchDown(from);
    frames(1);
    for (int i = 1; i <= steps; ++i) {
        // With 8 steps from x = 0 to x = 80 the moves land on 10, 20, up to 80, so the last move
        // already sits on the target before the finger lifts.
        const float t = static_cast<float>(i) / steps;
        host().touchMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        frames(1);
    }
    host().touchUp(to);
    frames(1);
}

Json::Value OnlineScreenFixture::snapshot(const std::string& step) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = std::string(ONLINE_SCREENS_OUTPUT).empty() ? dir_ / "out" : fs::path(ONLINE_SCREENS_OUTPUT);
    fs::create_directories(folder);
    std::string name = std::string(info->name()) + "_" + step;
    // Parameterized tests have a slash in their name, which would otherwise be taken as a folder.
    for (char& c : name)
        if (c == '/') c = '_';
    EXPECT_TRUE(host().screenshot((folder / (name + ".png")).string())) << step;
    EXPECT_GT(fs::file_size(folder / (name + ".png")), 0u) << step;
    glen::TreeDump::writeFile((folder / (name + ".json")).string());
    return glen::TreeDump::dumpScene();
}

std::vector<Json::Value> OnlineScreenFixture::nodesWithText(const Json::Value& dump, const std::string& text,
                                                            bool visibleOnly) {
    std::vector<Json::Value> out;
    collect(dump, "text", text, visibleOnly, out);
    return out;
}

std::vector<Json::Value> OnlineScreenFixture::nodesWithTexture(const Json::Value& dump, const std::string& texture,
                                                               bool visibleOnly) {
    std::vector<Json::Value> out;
    collect(dump, "texture", texture, visibleOnly, out);
    return out;
}

// Toasts in call order since the last bridge().clear(), which is why tests clear before a step
// they check.
std::vector<std::string> OnlineScreenFixture::toasts() const {
    std::vector<std::string> out;
    for (const auto& call : bridge_->calls())
        if (call.method == "makeTextFun") out.push_back(call.text);
    return out;
}

// Needs the whole line to match; loggedPart() accepts a piece of it. Both search the lines of the
// entire test so far.
bool OnlineScreenFixture::logged(const std::string& line) const {
    for (const auto& l : logLines_)
        if (l == line) return true;
    return false;
}

bool OnlineScreenFixture::loggedPart(const std::string& part) const {
    for (const auto& l : logLines_)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// A missing file reads as an empty string, the same as an empty file.
std::string OnlineScreenFixture::slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void OnlineScreenFixture::writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}
