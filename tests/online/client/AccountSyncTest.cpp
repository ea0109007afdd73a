// One account on several devices: a download makes the device hold exactly
// the account, the revision the device holds goes with its uploads, a stale
// upload reloads the account, refusals say why, and names are held to what
// the fonts can draw. Devices are data folders of their own; the service is a
// scripted one, or a small one that keeps an account's revision as the game
// service does.
#include "support/OnlineFixture.h"
#include "support/ScriptedService.h"

#include "online/AccountDownload.h"
#include "online/AccountRevision.h"
#include "online/HttpUtils.h"
#include "online/MapEntrySync.h"
#include "online/PrizeClaims.h"
#include "online/ServiceOperations.h"
#include "online/SignInFlow.h"
#include "widgets/DrawableName.h"

#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "resources/FileUtils.h"
#include "storage/KeyValueStore.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
const std::string kToken(64, 'c');

// The text of the first <name> element of a request body, none without one.
std::optional<std::string> field(const std::string& body, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const auto from = body.find(open);
    if (from == std::string::npos) return std::nullopt;
    const auto to = body.find(close, from);
    return body.substr(from + open.size(), to - from - open.size());
}

std::string method(const ScriptedService::Received& r) { return r.soapAction.substr(r.soapAction.rfind('/') + 1); }

// One account as the game service keeps it: its values, both record files
// and a revision that every accepted write moves on. A write that names
// another revision than the account's is refused as stale, storing nothing.
class KeptAccount {
public:
    static constexpr const char* kValues[] = {"MYDIAMOND", "MYZOBEAN",   "PETNUM", "MYEXP",     "HEROLV",
                                              "MYSCORE",   "DOUBLECOIN", "MYKILL", "DOUBLEEXP", "LOTTERYNUM"};

    explicit KeptAccount(ScriptedService& service) {
        for (const char* key : kValues) values[key] = 0;
        service.respondWith([this](const std::string& m, const ScriptedService::Received& r) { return answer(m, r); });
    }

    int64_t revision = 0;
    std::map<std::string, int64_t> values;
    std::string pets, items;

    int64_t value(const std::string& key) {
        std::lock_guard lock(mutex_);
        return values[key];
    }
    int64_t currentRevision() {
        std::lock_guard lock(mutex_);
        return revision;
    }

private:
    ScriptedService::Reply result(const std::string& m, const std::string& text, const std::string& beside = "") {
        std::string body = ScriptedService::answer(m, text);
        body.insert(body.find("</" + m + "Response>"), beside);
        return {200, body};
    }
    ScriptedService::Reply json(const std::string& m, const std::string& object) { return result(m, object); }

    ScriptedService::Reply answer(const std::string& m, const ScriptedService::Received& r) {
        std::lock_guard lock(mutex_);
        const std::string rev = std::to_string(revision);
        if (m == "GetUserInfo") {
            std::string out = "{\"revision\":" + rev;
            for (const auto& [key, v] : values)
                out += ",\"" + std::string(key == "MYZOBEAN" ? "ZOBEAN" : key) + "\":" + std::to_string(v);
            return json(m, out + "}");
        }
        // The record reads carry the revision beside their document.
        if (m == "GetBackpack") return result(m, items, "<revision>" + rev + "</revision>");
        if (m == "GetAllPetData") return result(m, pets, "<revision>" + rev + "</revision>");
        if (m == "UpdateUserInfo" || m == "UpdatePetData" || m == "UpdateBackpack") {
            if (auto sent = field(r.body, "revision"); sent && *sent != rev)
                return json(m, "{\"status\":0,\"reason\":\"stale\",\"revision\":" + rev + "}");
            if (m == "UpdateUserInfo") {
                for (const char* key : kValues)
                    if (auto v = field(r.body, key)) values[key] = std::stoll(*v);
            } else if (m == "UpdatePetData") {
                pets = HttpUtils::UrlDecode(*field(r.body, "patdata"));
            } else {
                items = HttpUtils::UrlDecode(*field(r.body, "itemdata"));
            }
        } else if (m != "ReceivePrizes" && m != "SetNickname") {
            return result(m, ""); // the map's queries: nothing on offer
        }
        ++revision;
        return json(m, "{\"status\":1,\"revision\":" + std::to_string(revision) + "}");
    }

    std::mutex mutex_;
};

} // namespace

class AccountSync : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        useEndpoint(service.port());
    }

    // Puts the game on the device's data folder (its own profile and files).
    void useDevice(const std::string& name) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        glen::FileUtils::instance().setWritablePath(folder.string());
        writable = folder;
    }
    // An accepted sign-in to `id` followed by the account download.
    bool signInAndDownload(const std::string& id) {
        auto signIn = store().transaction();
        store().setString(profile::userID, id);
        store().setString(profile::userToken, kToken);
        signIn.commit();
        bool finished = false, ok = false;
        auto download = AccountDownload::create(nullptr, {}, [&](bool succeeded) { finished = true, ok = succeeded; });
        if (!download->start()) return false;
        deliverAll();
        return finished && ok;
    }
    void enterMap() {
        MapEntrySync::send(nullptr, {});
        deliverAll();
    }
    std::vector<std::string> uploads() {
        std::vector<std::string> out;
        for (const auto& r : service.received()) {
            const std::string m = method(r);
            if (m.rfind("Update", 0) == 0) out.push_back(m + ":" + field(r.body, "revision").value_or("-"));
        }
        return out;
    }
    std::string pets(int count) { return recordFileText("pet", count); }
    void scriptAccount(const std::string& userInfo, const std::string& items = "", const std::string& pets = "") {
        service.script("GetUserInfo", {200, ScriptedService::answer("GetUserInfo", userInfo)});
        service.script("GetBackpack", {200, ScriptedService::answer("GetBackpack", items)});
        service.script("GetAllPetData", {200, ScriptedService::answer("GetAllPetData", pets)});
    }

    ScriptedService service;
};

TEST_F(AccountSync, AFreshInstallationHoldsTheAccountsZeroDiamonds) {
    KeptAccount account(service);
    account.revision = 4;
    account.values["MYEXP"] = 30;
    useDevice("reinstalled");
    // Never written: the upload would read the first-run 5000.
    ASSERT_EQ(store().getInt(profile::MYDIAMOND, 5000), 5000);
    ASSERT_TRUE(signInAndDownload("7"));
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 5000), 0);
    EXPECT_EQ(store().getInt(profile::MYEXP, 0), 30);
    EXPECT_EQ(AccountRevision::held(), 4);

    enterMap();
    EXPECT_EQ(account.value("MYDIAMOND"), 0);
    EXPECT_EQ(uploads(), (std::vector<std::string>{"UpdateUserInfo:4", "UpdatePetData:5", "UpdateBackpack:6"}));
    EXPECT_EQ(AccountRevision::held(), 7);
}

TEST_F(AccountSync, SigningInToBAfterAHoldsNothingOfA) {
    useDevice("shared");
    // Account A's goods, left behind by a logout that never finished.
    store().setString(profile::userID, "7");
    const std::pair<const char*, int> goodsOfA[] = {
        {profile::MYDIAMOND, 900}, {profile::MYZOBEAN, 40},  {profile::PETNUM, 2}, {profile::PETTYPE, 2},
        {profile::HEROLV, 2},      {profile::MYSCORE, 3000}, {profile::SKILL1, 1}, {profile::DOUBLECOIN, 3}};
    for (const auto& [key, value] : goodsOfA) store().setInt(key, value);
    ASSERT_TRUE(AccountRevision::hold(12));
    writeFile(writableFile(RecordFiles::kPetFile), pets(3));
    writeFile(writableFile(RecordFiles::kItemFile), recordFileText("item", 5));
    ServiceOperations::signOut();

    // B is a new account: all zeros, no record files stored, no revisions kept.
    scriptAccount(ScriptedService::userInfo());
    ASSERT_TRUE(signInAndDownload("8"));
    for (const char* key : {profile::MYDIAMOND, profile::MYZOBEAN, profile::PETNUM, profile::PETTYPE, profile::HEROLV,
                            profile::MYSCORE, profile::DOUBLECOIN})
        EXPECT_EQ(store().getInt(key, -1), 0) << key;
    EXPECT_EQ(store().getInt(profile::SKILL1, 0), 6);
    EXPECT_EQ(store().getInt(profile::SKILL2, 0), 5);
    EXPECT_EQ(store().getInt(profile::SKILL3, 0), 4);
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), slurp(resources / RecordFiles::kPetOriginalFile));
    EXPECT_EQ(slurp(writableFile(RecordFiles::kItemFile)), slurp(resources / RecordFiles::kItemOriginalFile));
    // A's revision is not B's: nothing is sent with B's uploads.
    EXPECT_EQ(AccountRevision::held(), std::nullopt);
    EXPECT_EQ(AccountRevision::element(), "");
}

TEST_F(AccountSync, ADownloadThatCannotBeAppliedLeavesTheDeviceAsItWas) {
    useDevice("kept");
    const std::string full = ScriptedService::userInfo("\"MYDIAMOND\":1,\"revision\":3");
    const struct {
        const char* name;
        std::string userInfo, items, pets;
        int httpStatus;
    } cases[] = {
        {"a value missing", "{\"MYDIAMOND\":1,\"revision\":3}", "", "", 200},
        {"pets not a dictionary", full, "", "<plist><array/></plist>", 200},
        {"items garbage", full, "garbage {]", "", 200},
        {"a fault", full, "", "", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store().setString(profile::userID, "7");
        store().setInt(profile::MYDIAMOND, 640);
        store().setInt(profile::SKILL1, 2);
        ASSERT_TRUE(AccountRevision::hold(2));
        writeFile(writableFile(RecordFiles::kPetFile), pets(3));
        scriptAccount(c.userInfo, c.items, c.pets);
        if (c.httpStatus != 200) service.script("GetAllPetData", {c.httpStatus, ScriptedService::fault("down")});
        EXPECT_FALSE(signInAndDownload("7"));
        EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 640);
        EXPECT_EQ(store().getInt(profile::SKILL1, 0), 2);
        EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), pets(3));
        EXPECT_EQ(store().getString(AccountRevision::kProfileKey, ""), "7:2");
        EXPECT_EQ(ServiceOperations::userId(), ""); // a failed sign-in signs out
    }
}

TEST_F(AccountSync, TheSmallestRevisionReadIsHeldAndEachUploadCarriesTheOneBefore) {
    useDevice("one");
    // A write landed between the reads: the user values are newer than the files.
    scriptAccount(ScriptedService::userInfo("\"revision\":9"));
    std::string itemsAnswer = ScriptedService::answer("GetBackpack", recordFileText("item", 2));
    itemsAnswer.insert(itemsAnswer.find("</GetBackpackResponse>"), "<revision>7</revision>");
    service.script("GetBackpack", {200, itemsAnswer});
    ASSERT_TRUE(signInAndDownload("7"));
    EXPECT_EQ(AccountRevision::held(), 7);

    // The uploads go one after another: the second waits for the first answer.
    service.script("UpdateUserInfo", {200, ScriptedService::answer("UpdateUserInfo", "{\"status\":1,\"revision\":8}")});
    service.script("UpdatePetData", {200, ScriptedService::answer("UpdatePetData", "{\"status\":1,\"revision\":9}")});
    service.script("UpdateBackpack",
                   {200, ScriptedService::answer("UpdateBackpack", "{\"status\":1,\"revision\":10}")});
    service.scriptEveryMethod({200, ScriptedService::answer("X", "")});
    service.hold("UpdateUserInfo");
    MapEntrySync::send(nullptr, {});
    for (int i = 0; i < 50 && uploads().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(uploads(), std::vector<std::string>{"UpdateUserInfo:7"});
    service.release("UpdateUserInfo");
    deliverAll();
    EXPECT_EQ(uploads(), (std::vector<std::string>{"UpdateUserInfo:7", "UpdatePetData:8", "UpdateBackpack:9"}));
    EXPECT_EQ(AccountRevision::held(), 10);
    EXPECT_EQ(store().getString(AccountRevision::kProfileKey, ""), "7:10");
}

TEST_F(AccountSync, AdditionsAreTakenOnlyAsTheNextRevision) {
    useDevice("one");
    store().setString(profile::userID, "7");
    store().setString(profile::userToken, kToken);
    const struct {
        const char* answered;
        int64_t held;
    } cases[] = {
        {"{\"status\":1,\"revision\":6}", 6}, // the claim's own step
        {"{\"status\":1,\"revision\":9}", 6}, // another device wrote in between: the next upload reloads
        {"{\"status\":0,\"revision\":11}", 6},
        {"{\"status\":1}", 6}, // a service without revisions
    };
    ASSERT_TRUE(AccountRevision::hold(5));
    for (const auto& c : cases) {
        service.script("ReceivePrizes", {200, ScriptedService::answer("ReceivePrizes", c.answered)});
        ASSERT_TRUE(PrizeClaims::add(3, "daily-1"));
        PrizeClaims::report(3, "daily-1");
        deliverAll();
        EXPECT_EQ(AccountRevision::held(), c.held) << c.answered;
    }
    // A nickname change follows the same rule.
    ServiceOperations::applySetNickname(ScriptedService::answer("SetNickname", "{\"status\":1,\"revision\":7}"),
                                        "阿火");
    EXPECT_EQ(AccountRevision::held(), 7);
    ServiceOperations::applySetNickname(ScriptedService::answer("SetNickname", "{\"status\":1,\"revision\":12}"),
                                        "阿水");
    EXPECT_EQ(AccountRevision::held(), 7);
}

TEST_F(AccountSync, TwoDevicesRacingLoseNoAcceptedProgress) {
    KeptAccount account(service);
    account.values["MYDIAMOND"] = 100;
    account.pets = pets(1);
    account.items = recordFileText("item", 1);
    for (const char* device : {"phoneA", "phoneB"}) {
        useDevice(device);
        ASSERT_TRUE(signInAndDownload("7")) << device;
        EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 100);
    }
    bridge().clear();

    // A earns 9000 diamonds and a pet, and enters the map: accepted.
    useDevice("phoneA");
    store().setInt(profile::MYDIAMOND, 9100);
    store().setInt(profile::PETNUM, 1);
    writeFile(writableFile(RecordFiles::kPetFile), pets(2));
    enterMap();
    EXPECT_EQ(account.value("MYDIAMOND"), 9100);
    EXPECT_TRUE(toasts().empty());

    // B, still on the old values, enters the map: refused as stale, nothing
    // stored, and B now holds what A uploaded.
    useDevice("phoneB");
    const auto before = service.received().size();
    enterMap();
    EXPECT_EQ(account.value("MYDIAMOND"), 9100);
    // (An upload sends a record file without its closing line break.)
    const std::string petsOfA = pets(2).substr(0, pets(2).size() - 1);
    EXPECT_EQ(account.pets, petsOfA);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 9100);
    EXPECT_EQ(store().getInt(profile::PETNUM, 0), 1);
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), petsOfA);
    EXPECT_EQ(toasts(), std::vector<std::string>{"已载入您在其他设备上的进度"});
    std::vector<std::string> sentByB;
    for (size_t i = before; i < service.received().size(); ++i) sentByB.push_back(method(service.received()[i]));
    // The refused upload stops the other two; the account is read again.
    EXPECT_EQ(std::count(sentByB.begin(), sentByB.end(), "UpdateUserInfo"), 1);
    EXPECT_EQ(std::count(sentByB.begin(), sentByB.end(), "UpdatePetData"), 0);
    EXPECT_EQ(std::count(sentByB.begin(), sentByB.end(), "GetUserInfo"), 1);
    EXPECT_EQ(AccountRevision::held(), account.currentRevision());

    // B goes on from there: its next gain is accepted on top of A's.
    store().setInt(profile::MYDIAMOND, 9150);
    enterMap();
    EXPECT_EQ(account.value("MYDIAMOND"), 9150);

    // A is now the stale one: refused, reloaded, and it holds B's gain.
    useDevice("phoneA");
    store().setInt(profile::MYDIAMOND, 9101);
    enterMap();
    EXPECT_EQ(account.value("MYDIAMOND"), 9150);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 9150);
    EXPECT_EQ(toasts(), std::vector<std::string>(2, "已载入您在其他设备上的进度"));
}

TEST_F(AccountSync, WithoutRevisionsTheUploadsAreSentAsBefore) {
    useDevice("old");
    scriptAccount(ScriptedService::userInfo("\"MYDIAMOND\":5"), "", pets(2));
    ASSERT_TRUE(signInAndDownload("7"));
    EXPECT_EQ(AccountRevision::held(), std::nullopt);
    bridge().clear();
    for (const char* m : {"UpdateUserInfo", "UpdatePetData", "UpdateBackpack"})
        service.script(m, {200, ScriptedService::answer(m, "{\"status\":1}")});
    service.scriptEveryMethod({200, ScriptedService::answer("X", "")});
    enterMap();
    EXPECT_EQ(uploads(), (std::vector<std::string>{"UpdateUserInfo:-", "UpdatePetData:-", "UpdateBackpack:-"}));
    EXPECT_EQ(AccountRevision::held(), std::nullopt);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AccountSync, EveryRefusalReasonHasItsToast) {
    const struct {
        const char* call;
        const char* answer;
        const char* toast;
    } cases[] = {
        {"Register", "{\"status\":0,\"reason\":\"taken\"}", "该用户名已存在"},
        {"Register", "{\"status\":0}", "该用户名已存在"}, // a service that gives no reason
        {"Register", "{\"status\":0,\"reason\":\"password\"}", "密码长度不符合要求"},
        {"Register", "{\"status\":0,\"reason\":\"address\"}", "请输入正确的邮箱"},
        {"Register", "{\"status\":0,\"reason\":\"throttled\",\"retryAfter\":30}", "操作太频繁，请稍后再试"},
        {"Register", "{\"status\":0,\"reason\":\"unheard-of\"}", "注册失败，请重试"},
        {"login", "{\"status\":0,\"reason\":\"wrong\"}", "登陆失败,请检查账号或密码是否有误"},
        {"login", "{\"status\":0}", "登陆失败,请检查账号或密码是否有误"},
        {"login", "{\"status\":0,\"reason\":\"address\"}", "请输入正确的邮箱"},
        // A login throttle that says how long to wait says so.
        {"login", "{\"status\":0,\"reason\":\"throttled\",\"retryAfter\":30}", "登陆失败次数过多，请30秒后再试"},
        {"login", "{\"status\":0,\"reason\":\"throttled\"}", "操作太频繁，请稍后再试"},
        {"OauthLogin", "{\"status\":0,\"reason\":\"throttled\"}", "操作太频繁，请稍后再试"},
        {"OauthLogin", "{\"status\":0}", "登陆失败,请重试"},
        {"SetNickname", "{\"status\":0,\"reason\":\"name\"}", "名字含有无法显示的字符"},
        {"SetNickname", "{\"status\":0}", "修改失败，请重试"},
    };
    for (const auto& c : cases) {
        bridge().clear();
        const std::string answer = ScriptedService::answer(c.call, c.answer);
        const std::string call = c.call;
        bool accepted = true;
        if (call == "Register") accepted = ServiceOperations::applyRegister(answer);
        if (call == "login") accepted = ServiceOperations::applyLogin(answer, "me@x.cn");
        if (call == "OauthLogin") accepted = ServiceOperations::applyOauthLogin(answer, OauthProvider::WeChat);
        if (call == "SetNickname") accepted = ServiceOperations::applySetNickname(answer, "名");
        EXPECT_FALSE(accepted);
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast}) << c.call << " " << c.answer;
    }
}

TEST(DrawableNames, OnlyTheRangesTheFontsCoverAndValidText) {
    const std::pair<const char*, bool> cases[] = {
        {"Hero 7~", true},
        {"阿火", true},
        {"火龙\xe3\x80\x82", true},         // U+3002 ideographic full stop
        {"\xef\xbc\xa1\xef\xbc\x81", true}, // full-width Ａ！
        {"", true},
        {"fire\xf0\x9f\x94\xa5", false}, // U+1F525 emoji
        {"\xe2\x98\x83", false},         // U+2603 snowman
        {"\xe3\x81\x82", false},         // U+3042 hiragana: outside the ranges
        {"tab\there", false},            // a control character
        {"\xe4\xb8", false},             // cut off
        {"\xc0\xaf", false},             // overlong
        {"\xed\xa0\x80", false},         // a surrogate
        {"\xff", false},
    };
    for (const auto& [name, accepted] : cases) EXPECT_EQ(DrawableName::inRanges(name), accepted) << name;
}

TEST_F(AccountSync, BothSignInScreensShowTheReasonOfARefusal) {
    service.script("Register", {200, ScriptedService::answer("Register", "{\"status\":0,\"reason\":\"password\"}")});
    service.script("login", {200, ScriptedService::answer("login", "{\"status\":0,\"reason\":\"address\"}")});
    for (auto script : {SignInFlow::Script::loginScreen(), SignInFlow::Script::accountPanel()}) {
        bridge().clear();
        auto flow = SignInFlow::create(std::move(script), {});
        ASSERT_TRUE(flow->registerAccount("me@x.cn", "pw", "pw"));
        deliverAll();
        ASSERT_TRUE(flow->login("me@x.cn", "pw"));
        deliverAll();
        EXPECT_EQ(toasts(), (std::vector<std::string>{"密码长度不符合要求", "请输入正确的邮箱"}));
        EXPECT_EQ(ServiceOperations::userId(), "");
    }
}
