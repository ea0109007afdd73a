// Answers that carry numbers or texts outside what the service gives: each is
// refused or brought into range before the profile, the hub or a screen
// computes with it.
#include "support/OnlineFixture.h"
#include "support/ScriptedService.h"

#include <climits>

#include "data/GameData.h"
#include "data/ProfileBounds.h"
#include "data/ProfileKeys.h"
#include "online/HttpUtils.h"
#include "online/RanklistLayer.h"
#include "online/ServiceOperations.h"
#include "storage/KeyValueStore.h"

namespace {
// Hands scripted answers straight to the readers in ServiceOperations and RanklistLayer, with no
// request sent, and checks what each reader leaves behind. For ServiceOperations, ScriptedService
// wraps a JSON result into the answer text; the reader parses it, and the tests then look at the
// profile store, the GameData hub, the toasts and the log. Store and hub are shared objects, so
// tests seed the entries they compare against, and the bridge is cleared before each case whose
// toasts are checked.
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
// 64 characters that pass as a token, so a row with a bad id fails for its id alone.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The fields are raw JSON pasted in behind the nickname, so a text that is not empty must begin
// with its own comma.
std::string loginAnswer(const std::string& fields) {
    return ScriptedService::answer("login", "{\"status\":1,\"nickname\":\"n\"" + fields + "}");
}
} // namespace

class AnswerBounds : public OnlineFixture {};

TEST_F(AnswerBounds, ASignInWithoutAUsableTokenOrIdIsAFailedLogin) {
    // One character past the limit; the sign-in at the end uses exactly the limit, so the two
    // together pin it as inclusive.
    const std::string tooLong(ServiceOperations::kMaxTokenLength + 1, 'a');
    // The first four rows spoil the token beside a good id, the other five spoil the id beside a
    // good token. A number sent as a text, such as "31", is refused rather than converted.
    const struct {
        const char* what;
        std::string fields;
    } refusals[] = {
        {"no token", ",\"userID\":31"},
        {"empty token", ",\"userID\":31,\"token\":\"\""},
        {"token not a text", ",\"userID\":31,\"token\":12345"},
        {"token longer than the service issues", ",\"userID\":31,\"token\":\"" + tooLong + "\""},
        {"id of 0", ",\"userID\":0,\"token\":\"" + kToken + "\""},
        {"id below 0", ",\"userID\":-8,\"token\":\"" + kToken + "\""},
        {"id not whole", ",\"userID\":7.5,\"token\":\"" + kToken + "\""},
        {"id beyond 64 bits", ",\"userID\":1e30,\"token\":\"" + kToken + "\""},
        {"id a text", ",\"userID\":\"31\",\"token\":\"" + kToken + "\""},
    };
    // Seeded so that a refused sign-in which still wrote the new account name would show.
    store().setString(profile::userAccount, "old@x.cn");
    for (const auto& r : refusals) {
        bridge().clear();
        EXPECT_FALSE(ServiceOperations::applyLogin(loginAnswer(r.fields), "new@x.cn")) << r.what;
        EXPECT_EQ(toasts(), std::vector<std::string>{"登陆失败,请检查账号或密码是否有误"}) << r.what;
        bridge().clear();
        // The same fields go through the second way to sign in, which must refuse them too but
        // tells the player so in a different toast.
        EXPECT_FALSE(ServiceOperations::applyOauthLogin(
            ScriptedService::answer("OauthLogin", "{\"status\":1" + r.fields + "}"), OauthProvider::WeChat))
            << r.what;
        EXPECT_EQ(toasts(), std::vector<std::string>{"登陆失败,请重试"}) << r.what;
        // The fallback "none" comes back only if the key was not written; an empty or zero id
        // stored by mistake would differ from it.
        EXPECT_EQ(store().getString(profile::userID, "none"), "none") << r.what;
        EXPECT_EQ(store().getString(profile::userToken, "none"), "none") << r.what;
        EXPECT_EQ(store().getString(profile::userAccount), "old@x.cn") << r.what;
    }
    EXPECT_TRUE(logged("sign-in: the answer carries no usable session token"));
    EXPECT_TRUE(logged("sign-in: the answer carries no usable user id"));
    // A refused answer may be logged, but the token inside it must not be.
    EXPECT_TRUE(linesHolding(kToken).empty());

    // The longest token the service issues, and an id past 32 bits (the
    // service numbers accounts with 64), sign in as they are.
    const std::string longest(ServiceOperations::kMaxTokenLength, 'f');
    EXPECT_TRUE(
        ServiceOperations::applyLogin(loginAnswer(",\"userID\":4294967302,\"token\":\"" + longest + "\""), "new@x.cn"));
    // 4294967302 is 2^32 + 6, so an id cut to 32 bits would be stored as 6, another account's
    // number.
    EXPECT_EQ(store().getString(profile::userID), "4294967302");
    EXPECT_EQ(store().getString(profile::userToken), longest);
}

TEST_F(AnswerBounds, ARetryWaitAsLargeAsAnIntIsToldInMinutes) {
    // Seconds are rounded up to minutes: 2147483647 / 60 is 35791394.1, told as 35791395. Adding
    // 59 before the division would overflow an int. 1e15 is first held to the largest int and so
    // gives the same text.
    const struct {
        const char* retryAfter;
        const char* toast;
    } cases[] = {
        {"2147483647", "登陆失败次数过多，请35791395分钟后再试"},
        {"1e15", "登陆失败次数过多，请35791395分钟后再试"},
        {"-30", "登陆失败,请检查账号或密码是否有误"}, // no wait: the plain refusal
    };
    for (const auto& c : cases) {
        bridge().clear();
        EXPECT_FALSE(ServiceOperations::applyLogin(
            ScriptedService::answer("login", std::string("{\"status\":0,\"retryAfter\":") + c.retryAfter + "}"),
            "me@x.cn"));
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast}) << c.retryAfter;
    }
}

TEST_F(AnswerBounds, DownloadedUserInfoIsBroughtIntoTheProfilesRanges) {
    // Values above 0 to start from, so the 0 expected for these two keys proves a write and not an
    // entry left alone.
    store().setInt(profile::MYZOBEAN, 40);
    store().setInt(profile::DOUBLEEXP, 6);
    const struct {
        const char* field;
        const char* key;
        const char* sent;
        int stored;
    } cases[] = {
        {"HEROLV", profile::HEROLV, "2147483647", 2}, // the hero's bar would overflow
        {"MYEXP", profile::MYEXP, "1e12", ProfileBounds::kCountMax},
        {"MYDIAMOND", profile::MYDIAMOND, "2147483647", ProfileBounds::kCountMax},
        {"PETNUM", profile::PETNUM, "50000", ProfileBounds::kPetNumberMax},
        {"ZOBEAN", profile::MYZOBEAN, "-300", 0}, // below 0 holds none
        {"DOUBLEEXP", profile::DOUBLEEXP, "-2147483648", 0},
        {"DOUBLECOIN", profile::DOUBLECOIN, "25", 25},
        {"LOTTERYNUM", profile::LOTTERYNUM, "1000000000", ProfileBounds::kCountMax},
    };
    // The size is 1 while only the brace is there, so the first field gets no comma.
    std::string json = "{";
    for (const auto& c : cases) json += std::string(json.size() > 1 ? "," : "") + "\"" + c.field + "\":" + c.sent;
    json += "}";
    // The result says whether the answer shows progress: true here, where the level is held to 2,
    // and false for the level of -4 further down.
    EXPECT_EQ(ServiceOperations::applyUserInfo(ScriptedService::answer("GetUserInfo", json)),
              std::optional<bool>(true));
    for (const auto& c : cases) EXPECT_EQ(store().getInt(c.key, -1), c.stored) << c.field;
    EXPECT_TRUE(logged("profile: HEROLV 2147483647 is outside 0..2; 2 is used"));

    // A level below 0 is no progress: the tutorials are not skipped for it.
    store().setInt(profile::HEROLV, 0);
    EXPECT_EQ(ServiceOperations::applyUserInfo(
                  ScriptedService::answer("GetUserInfo", ScriptedService::userInfo("\"HEROLV\":-4"))),
              std::optional<bool>(false));
    EXPECT_EQ(store().getInt(profile::HEROLV, -1), 0);
}

TEST_F(AnswerBounds, GiftPackPrizesOutsideTheBagAreRefused) {
    GameData* hub = GameData::shareGameData();
    // Six prizes: only those of a bag item in an amount the service can hold stay.
    const std::string prizes = "[[\"1\",\"2\"],[\"999\",\"1\"],[\"-3\",\"4\"],[\"20\",\"-298\"],[\"28\",\"0\"],"
                               "[\"26\",\"1000000\"],[\"5\",\"1\"]]";
    EXPECT_TRUE(ServiceOperations::applyGiftPack(
        ScriptedService::answer("GetBulletin", "{\"pid\":\"daily-1\",\"prize\":" + prizes + "}"),
        BulletinKind::DailyPack));
    EXPECT_TRUE(hub->g_meiriLibao);
    // A refused prize leaves 0 in its own slot and the later ones do not move up, so 26 stays in
    // the sixth. The seventh pair, [5, 1], is valid but finds no slot. An amount of exactly
    // 1000000 is still accepted.
    EXPECT_EQ(hub->g_meiriItem, (std::array<int, 6>{1, 0, 0, 0, 0, 26}));
    EXPECT_EQ(hub->g_meiriNum, (std::array<int, 6>{2, 0, 0, 0, 0, 1000000}));
    // Prizes are numbered from 0 in the log, so prize 1 is the second pair.
    EXPECT_TRUE(logged("GetBulletin 3: prize 1 (item 999 x 1) is refused"));
    EXPECT_TRUE(logged("GetBulletin 3: prize 3 (item 20 x -298) is refused"));

    // Packs that cannot be claimed are not offered, and leave the hub as it was.
    const struct {
        const char* what;
        std::string result;
    } refused[] = {
        {"every prize refused", "{\"pid\":\"e1\",\"prize\":[[\"0\",\"5\"],[\"29\",\"1\"],[\"3\",\"1000001\"]]}"},
        {"amounts beyond 32 bits", "{\"pid\":\"e1\",\"prize\":[[\"3\",\"99999999999999\"]]}"},
        {"no prize at all", "{\"pid\":\"e1\",\"prize\":[]}"},
        {"no pack id", "{\"prize\":[[\"1\",\"1\"]]}"},
        {"an empty pack id", "{\"pid\":\"\",\"prize\":[[\"1\",\"1\"]]}"},
        {"a pack id longer than the service gives",
         "{\"pid\":\"" + std::string(ServiceOperations::kMaxPackIdLength + 1, 'p') + "\",\"prize\":[[\"1\",\"1\"]]}"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(
            ServiceOperations::applyGiftPack(ScriptedService::answer("GetBulletin", r.result), BulletinKind::EventPack))
            << r.what;
        EXPECT_FALSE(hub->g_huodongLibao) << r.what;
        // -1 is the hub's value before a pack is taken over; a reader that filled the slots before
        // checking the pack would leave something else.
        EXPECT_EQ(hub->g_huodongItem[0], -1) << r.what;
    }
}

TEST_F(AnswerBounds, WheelWeightsAreHeldSoTheirSumFitsAnInt) {
    GameData* hub = GameData::shareGameData();
    // The hub outlives a single test, so weights from an earlier draw are wiped first.
    hub->g_drawOdds = {};
    EXPECT_TRUE(ServiceOperations::applyDraw(ScriptedService::answer(
        "GetDraw", "{\"0\":{\"probability\":2147483647},\"1\":{\"probability\":-5},\"2\":{\"probability\":1e40},"
                   "\"3\":{\"probability\":7},\"4\":{\"probability\":2147483647},\"5\":{\"probability\":2147483647},"
                   "\"6\":{\"probability\":2147483647},\"7\":{\"probability\":2147483647}}")));
    const int m = GameData::kMaxDrawWeight;
    // Six cells are held to the maximum, one to 0, and the 7 passes unchanged. 1e40 exceeds even
    // 64 bits, so it has to be compared before it is converted to an integer.
    EXPECT_EQ(hub->g_drawOdds, (std::array<int, 8>{m, 0, m, 7, m, m, m, m}));
    // Summed in 64 bits, so the check itself cannot overflow when the weights are too large.
    long long sum = 0;
    for (int w : hub->g_drawOdds) sum += w;
    EXPECT_LE(sum, INT_MAX);
    EXPECT_TRUE(logged("GetDraw: weight -5 of cell 1 is held to 0"));
}

TEST_F(AnswerBounds, LeaderboardNumbersBeyond32BitsAreHeldToThem) {
    // The 20-digit numbers exceed 64 bits and 123456789012 only 32, so both kinds of overflow are
    // covered. Text is read up to the first character that is no digit: "42abc" gives 42 and "x"
    // gives 0.
    const auto list =
        RanklistLayer::readTopList("<top rank=\"1\" myscore=\"5\">"
                                   "<row><n>99999999999999999999</n><name>a</name><v>123456789012</v></row>"
                                   "<row><n>-99999999999999999999</n><name>b</name><v>-7</v></row>"
                                   "<row><n>x</n><name>c</name><v>42abc</v></row></top>");
    // Stops the test here if a row is missing, since the loop below indexes three rows.
    ASSERT_EQ(list.rows.size(), 3u);
    const struct { int number, value; } expected[] = {{INT_MAX, INT_MAX}, {INT_MIN, -7}, {0, 42}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.rows[i]->getNumber(), expected[i].number) << i;
        EXPECT_EQ(list.rows[i]->getValue(), expected[i].value) << i;
    }
}
