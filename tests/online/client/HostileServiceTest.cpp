// The client against a service that answers badly: nesting deep enough to
// exhaust a parser, answers far too large, answers trickled a byte a second,
// and garbage. Whatever comes back, the game goes on, the player's files and
// profile stay exactly as they were, and the log stays small. Also: one map
// entry costs the service one connection.
#include "support/OnlineFixture.h"
#include "support/ScriptedService.h"

#include "online/AccountDownload.h"
#include "online/HttpUtils.h"
#include "online/MapEntrySync.h"
#include "online/ServiceOperations.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "net/HttpClient.h"
#include "storage/KeyValueStore.h"

#include <algorithm>
#include <functional>
#include <numeric>

using namespace std::chrono_literals;

namespace {
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

struct Hostile {
    const char* name;
    ScriptedService::Reply reply;
};

// One of each, as every method's answer. The deep and garbage answers arrive
// whole with status 200, so they reach the readers.
std::vector<Hostile> hostileAnswers() {
    return {
        {"deep JSON", {200, ScriptedService::answer("X", ScriptedService::deepJson(1001))}},
        {"deep XML", {200, ScriptedService::deepXml("X", 1001)}},
        {"deep record file", {200, ScriptedService::answer("X", ScriptedService::deepPlist(1001))}},
        {"10 MB", {200, ScriptedService::hugeAnswer("X", 10u << 20)}},
        {"trickle", {200, ScriptedService::answer("X", "{\"status\":1}"), 1s}},
        {"garbage", {200, ScriptedService::garbage(4096)}},
    };
}

class HostileService : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        // A trickle of one byte a second never looks silent; the deadline ends it.
        glen::HttpClient::instance().setTimeouts(2s, 3s);
        glen::HttpClient::instance().setDeadline(1500ms);
    }
    void TearDown() override {
        glen::HttpClient::instance().setDeadline(120s);
        OnlineFixture::TearDown();
    }

    void signIn() {
        store().setString(profile::userID, "42");
        store().setString(profile::userToken, "t0ken");
    }
    // A player with pets, items and values worth keeping.
    void makePlayer() {
        signIn();
        writeFile(writableFile(RecordFiles::kPetFile), recordFileText("pet", 3));
        writeFile(writableFile(RecordFiles::kItemFile), recordFileText("item", 4));
        store().setInt(profile::MYDIAMOND, 123);
        store().setInt(profile::MYZOBEAN, 45);
        store().setInt(profile::PETNUM, 2);
        store().setInt(profile::HEROLV, 2);
        store().setInt(profile::MYEXP, 77);
        store().setString(profile::nickname, "阿明");
        store().setString(profile::userAccount, "a@b.cn");
    }
    struct Snapshot {
        std::string pets, items, nickname, account;
        std::vector<int> values;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        Snapshot s{slurp(writableFile(RecordFiles::kPetFile)),
                   slurp(writableFile(RecordFiles::kItemFile)),
                   store().getString(profile::nickname, ""),
                   store().getString(profile::userAccount, ""),
                   {}};
        for (const char* key : {profile::MYDIAMOND, profile::MYZOBEAN, profile::PETNUM, profile::HEROLV, profile::MYEXP,
                                profile::DOUBLECOIN, profile::DOUBLEEXP, profile::LOTTERYNUM})
            s.values.push_back(store().getInt(key, -1));
        return s;
    }
    size_t logBytes() const {
        return std::accumulate(logLines().begin(), logLines().end(), size_t{0},
                               [](size_t sum, const std::string& line) { return sum + line.size() + 1; });
    }
    size_t longestLogLine() const {
        size_t longest = 0;
        for (const auto& line : logLines()) longest = std::max(longest, line.size());
        return longest;
    }

    // Every call the game makes whose answer it reads, each answer going
    // through the handler's reader as the screens do.
    void sendEveryCall() {
        auto* http = HttpUtils::getInstance();
        auto read = [](const char* handler, std::function<void(const std::string&)> reader) {
            return [handler, reader](glen::HttpClient*, glen::HttpResponse* response) {
                if (HttpUtils::answerSucceeded(handler, response, true)) reader(HttpUtils::responseText(response));
            };
        };
        http->sendHttpRequest(
            ServiceOperations::kRegister, ServiceOperations::registerBody("a@b.cn", "pw"), nullptr,
            read("onRegisterCallback", [](const std::string& a) { ServiceOperations::applyRegister(a); }));
        http->sendHttpRequest(
            ServiceOperations::kLogin, ServiceOperations::loginBody("c@d.cn", "pw"), nullptr,
            read("onLoginCallback", [](const std::string& a) { ServiceOperations::applyLogin(a, "c@d.cn"); }));
        http->sendHttpRequest(ServiceOperations::kOauthLogin, ServiceOperations::oauthLoginBody(OauthProvider::WeChat),
                              nullptr, read("onOauthLoginCallback", [](const std::string& a) {
                                  ServiceOperations::applyOauthLogin(a, OauthProvider::WeChat);
                              }));
        http->sendHttpRequest(
            ServiceOperations::kSetNickname, ServiceOperations::setNicknameBody("新"), nullptr,
            read("onSetNicknameCallback", [](const std::string& a) { ServiceOperations::applySetNickname(a, "新"); }));
        http->sendHttpRequest(
            ServiceOperations::kGetTop, ServiceOperations::getTopBody("myscore"), nullptr,
            read("onGetTopCallback", [](const std::string& a) { ServiceOperations::topListText(a); }));
        deliverAll();
    }
};

TEST_F(HostileService, EveryReaderSurvivesEveryHostileAnswerAndKeepsThePlayersData) {
    for (const auto& hostile : hostileAnswers()) {
        SCOPED_TRACE(hostile.name);
        // Only the trickle needs the short deadline; the other answers are
        // quick, and a loaded machine must not turn their queue into failures.
        glen::HttpClient::instance().setDeadline(std::string(hostile.name) == "trickle" ? 1500ms : 20s);
        ScriptedService service;
        useEndpoint(service.port());
        service.scriptEveryMethod(hostile.reply);
        makePlayer();
        const Snapshot before = snapshot();
        const size_t logBefore = logBytes();
        const size_t linesBefore = logLines().size();
        GameData* hub = GameData::shareGameData();
        hub->g_showBulletin = true;
        const auto start = std::chrono::steady_clock::now();

        // A map entry (eight calls), the account download (three) and every
        // other call whose answer is read (five).
        MapEntrySync::send(nullptr, {});
        deliverAll();
        bool downloadFinished = false;
        auto download =
            AccountDownload::create(nullptr, {.markReturningPlayer = true}, [&](bool) { downloadFinished = true; });
        ASSERT_TRUE(download->start());
        deliverAll();
        signIn(); // a failed download signs the player out; the others need an id
        sendEveryCall();

        const bool trickle = std::string(hostile.name) == "trickle";
        const bool huge = std::string(hostile.name) == "10 MB";
        // Every handler ran once, with an answer or with a failure.
        const std::string banner(28, '-');
        EXPECT_EQ(std::count_if(logLines().begin() + linesBefore, logLines().end(),
                                [&](const std::string& line) {
                                    return line.compare(0, 28, banner) == 0 && line.size() > 28 && line[28] != '-';
                                }),
                  16);
        // Calls wait for the one connection in turn. A trickle holds it to the
        // deadline, which the calls sent with it share, so one call of each
        // batch reaches the service (the map entry's uploads go one after
        // another, each a batch of its own); refused 10 MB answers cost a
        // connection each, and on a busy machine the last calls of a batch
        // may meet the deadline before they are sent.
        if (trickle)
            EXPECT_EQ(service.received().size(), 5u);
        else if (huge)
            EXPECT_GE(service.received().size(), 3u);
        else
            EXPECT_EQ(service.received().size(), 16u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        // No answer was data: nothing the player owns has changed.
        signIn();
        EXPECT_TRUE(snapshot() == before);
        EXPECT_FALSE(hub->g_meiriLibao || hub->g_jieriLibao || hub->g_huodongLibao);
        EXPECT_EQ(hub->g_drawOdds, (std::array<int, 8>{}));
        // Sixteen answers cost the log a few kilobytes, never an answer's size.
        EXPECT_LT(logBytes() - logBefore, 24u << 10);
        EXPECT_LE(longestLogLine(), HttpUtils::kLogExcerptBytes + 200);
        if (huge || trickle) {
            EXPECT_TRUE(downloadFinished); // as a failed download
            EXPECT_EQ(std::count(logLines().begin() + linesBefore, logLines().end(), "response failed"), 16);
        }
    }

    // The game goes on: the next, sound answers are read as usual.
    ScriptedService service;
    useEndpoint(service.port());
    service.script("GetDraw", {200, ScriptedService::answer("GetDraw", "{\"2\":{\"probability\":9}}")});
    service.scriptEveryMethod({200, ScriptedService::answer("X", "")});
    MapEntrySync::send(nullptr, {});
    deliverAll();
    EXPECT_EQ(GameData::shareGameData()->g_drawOdds[2], 9);
}

TEST_F(HostileService, AnswerReadersTakeDeepTextAsNoData) {
    const std::string deep = ScriptedService::deepJson(1001);
    const std::string shallow = ScriptedService::deepJson(3);
    // The answers' readers.
    EXPECT_EQ(HttpUtils::getValueFromJson(ScriptedService::answer("login", deep), "status"), 0);
    EXPECT_FALSE(HttpUtils::jsonObjectFromAnswer(deep));
    EXPECT_TRUE(HttpUtils::jsonObjectFromAnswer(shallow));
    EXPECT_FALSE(HttpUtils::getNodeFromXML(ScriptedService::deepXml("GetTop", 1001), 2, 0));
}

TEST_F(HostileService, AMapEntryCostsTheServiceOneConnection) {
    ScriptedService service({.keepAlive = true});
    useEndpoint(service.port());
    service.scriptEveryMethod({200, ScriptedService::answer("X", "{\"status\":1}")});
    makePlayer();
    MapEntrySync::send(nullptr, {});
    deliverAll();
    EXPECT_EQ(service.received().size(), 8u);
    EXPECT_EQ(service.connections(), 1u);
}

} // namespace
