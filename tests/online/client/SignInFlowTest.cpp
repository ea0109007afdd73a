// The sign-in piece the login screen and the account panel share: the e-mail
// rule, each screen's check order and messages, the sends and their answers,
// the host sign-in, the account download and a screen that goes away early.
#include "support/OnlineFixture.h"
#include "support/ScriptedService.h"

#include "online/HttpUtils.h"
#include "online/LegalEmail.h"
#include "online/ServiceOperations.h"
#include "online/SignInFlow.h"

#include "data/ProfileKeys.h"
#include "shell/SignInEntryPoints.h"

#include "core/CompletionQueue.h"
#include "net/HttpClient.h"
#include "notify/NotificationCenter.h"
#include "storage/KeyValueStore.h"

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Each test reads the shared store back to see what a sign-in left behind.
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
// The answer built by accepted() carries this value, and the login test searches the log for it,
// so it has to be a string no ordinary log line would contain.
const std::string kToken(64, 'a');

// The checks give their messages as wide strings, while the expected texts in the table are narrow
// literals, so both sides are compared as UTF-8.
std::string utf8(const std::wstring& text) { return HttpUtils::WStrToUTF8(text); }
} // namespace

TEST(LegalEmail, AcceptsAndRefusesByEveryRule) {
    const std::pair<const char*, bool> cases[] = {
        {"me@example.com", true},
        {"first.last@example.com", true},    // the dot before "@" is not counted
        {"a.b.c.d.e@x.cn", true},            // nor are several
        {"9lives@mail.example.co.uk", true}, // three dots after "@"
        {"x_y-z@a-b.cn", true},
        {"A@B.C", true},
        {"me@a.b.c.d.e", false},  // four dots after "@"
        {"me@examplecom", false}, // none after "@"
        {"", false},
        {"_me@example.com", false}, // must start with a letter or digit
        {".me@example.com", false},
        {"-me@example.com", false}, // leading hyphen
        {"me@example.com-", false}, // trailing hyphen
        {"me@example.com.", false}, // trailing dot
        {"me@@example.com", false}, // two at signs
        {"me@ex@ample.com", false},
        {"me.example.com", false},           // no at sign
        {"me..you@example.com", false},      // ".."
        {"me@.example.com", false},          // "@."
        {"me.@example.com", false},          // ".@"
        {"me--you@example.com", false},      // "--"
        {"me-@example.com", false},          // "-@"
        {"me@-example.com", false},          // "@-"
        {"me+tag@example.com", false},       // plus sign
        {"me you@example.com", false},       // space
        {"m\xc3\xa9@example.com", false},    // non-ASCII
        {"\xe7\x81\xab@example.com", false}, // non-ASCII first character
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the address is
    // printed because the row has no other label.
    for (const auto& [text, accepted] : cases) EXPECT_EQ(legalEmail(text), accepted) << text;
}

TEST(SignInChecks, EachScreenHasItsOwnOrderAndMessages) {
    const auto screen = SignInFlow::Script::loginScreen(), panel = SignInFlow::Script::accountPanel();
    // `steps` points into the `screen` and `panel` scripts above, so those must stay alive while
    // the table is in use.
    struct Case {
        const std::vector<SignInFlow::Step>* steps;
        const char *email, *password, *confirmation;
        const char* expected; // empty: all pass
    };
    // Most failing rows break several rules at once, so the message shows which check ran first.
    // With "bad", "a", "b" the login screen complains about the e-mail and the panel about the
    // mismatch. Two empty passwords match each other, so that row gets past the match step and is
    // stopped by the check for empties.
    const Case cases[] = {
        // Login (both screens): the empty password is named before the e-mail is validated.
        {&screen.loginChecks, "", "pw", "pw", "请输入用户邮箱"},
        {&screen.loginChecks, "not-an-address", "", "", "请输入密码"},
        {&screen.loginChecks, "not-an-address", "pw", "pw", "请输入正确的邮箱"},
        {&screen.loginChecks, "me@x.cn", "pw", "pw", ""},
        {&panel.loginChecks, "not-an-address", "", "", "请输入密码"},
        // Registration on the login screen: e-mail, rule, match, empties.
        {&screen.registerChecks, "", "a", "b", "请输入用户邮箱"},
        {&screen.registerChecks, "bad", "a", "b", "请输入正确的邮箱"},
        {&screen.registerChecks, "me@x.cn", "a", "b", "登陆密码不一致"},
        {&screen.registerChecks, "me@x.cn", "", "", "请输入登陆密码"},
        {&screen.registerChecks, "me@x.cn", "a", "a", ""},
        // The account panel: user name, match before the rule, then empties.
        {&panel.registerChecks, "", "a", "b", "请输入用户名"},
        {&panel.registerChecks, "bad", "a", "b", "登陆密码不一致"},
        {&panel.registerChecks, "bad", "a", "a", "请输入正确的邮箱"},
        {&panel.registerChecks, "me@x.cn", "", "", "请输入登陆密码"},
        {&panel.registerChecks, "me@x.cn", "a", "a", ""},
    };
    for (const auto& c : cases) {
        // A null result means every step passed; it is turned into an empty string so that it can
        // be compared with the table's "".
        auto failure = SignInFlow::firstFailure(*c.steps, c.email, c.password, c.confirmation);
        EXPECT_EQ(failure ? utf8(*failure) : std::string(), c.expected) << c.email << " / " << c.password;
    }
}

// Runs real flows against a scripted service. A test scripts the answers, makes a flow, starts a
// request, calls deliverAll() to run the completions, and then compares the events in `seen`, the
// toasts, the dialogs and the store.
class SignIn : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        // The service is a member, so it already exists and has its port by the time SetUp runs.
        useEndpoint(service.port());
    }

    // Every event is appended to `seen` in the order it fires, and two flows made in one test
    // share that list. The handlers capture the fixture, so a flow must not report to it after the
    // test object is gone.
    glen::Ptr<SignInFlow> make(SignInFlow::Script script) {
        SignInFlow::Events events;
        events.registered = [this] { seen.push_back("registered"); };
        events.loginRefused = [this] { seen.push_back("refused"); };
        events.signedIn = [this] { seen.push_back("signedIn"); };
        events.downloadFinished = [this](bool ok) { seen.push_back(ok ? "downloaded" : "downloadFailed"); };
        return SignInFlow::create(std::move(script), std::move(events));
    }
    // Scripts all three requests of the account download as successes; the empty backpack and pet
    // results still count as a complete download. A test that wants one of them to fail scripts
    // that method again afterwards.
    void scriptDownload(const std::string& userInfo = ScriptedService::userInfo("\"MYDIAMOND\":7")) {
        service.script("GetUserInfo", {200, ScriptedService::answer("GetUserInfo", userInfo)});
        service.script("GetBackpack", {200, ScriptedService::answer("GetBackpack", "")});
        service.script("GetAllPetData", {200, ScriptedService::answer("GetAllPetData", "")});
    }
    // The user ID is a JSON number here, yet the store is expected to return it as the string
    // "42".
    static std::string accepted() {
        return "{\"status\":1,\"userID\":42,\"nickname\":\"阿火\",\"token\":\"" + kToken + "\"}";
    }
    // Keeps what follows the last slash of each SOAP action, in order of arrival. Without a slash,
    // rfind gives npos, and npos + 1 wraps to 0, so the whole action is kept.
    std::vector<std::string> methods() {
        std::vector<std::string> out;
        for (const auto& r : service.received()) out.push_back(r.soapAction.substr(r.soapAction.rfind('/') + 1));
        return out;
    }
    // Lists the text of every dialog shown so far, including those already closed. The cast lets
    // this const helper reach the bridge through the fixture's accessor.
    std::vector<std::string> dialogs() const {
        std::vector<std::string> out;
        for (const auto& call : const_cast<SignIn*>(this)->bridge().calls())
            if (call.method == "showDialog") out.push_back(call.text);
        return out;
    }

    ScriptedService service;
    std::vector<std::string> seen;
};

TEST_F(SignIn, AcceptedLoginStoresTheAccountAndDownloadsIt) {
    service.script("login", {200, ScriptedService::answer("login", accepted())});
    scriptDownload();
    auto flow = make(SignInFlow::Script::loginScreen());
    ASSERT_TRUE(flow->login("me@x.cn", "hunter22"));
    // Checked before anything is delivered: the dialog has to be up while the login is still
    // unanswered.
    EXPECT_TRUE(bridge().dialogShowing());
    deliverAll();

    EXPECT_EQ(seen, (std::vector<std::string>{"signedIn", "downloaded"}));
    // The three download requests go out together and may arrive in any order.
    auto sent = methods();
    // An ASSERT, because the sort below starts at begin() + 1 and needs at least one element.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent.front(), "login");
    std::sort(sent.begin() + 1, sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"login", "GetAllPetData", "GetBackpack", "GetUserInfo"}));
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"玩命登陆中....", "读取用户数据...."}));
    EXPECT_FALSE(bridge().dialogShowing());
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆成功"});
    EXPECT_EQ(store().getString(profile::userID, ""), "42");
    EXPECT_EQ(store().getString(profile::userAccount, ""), "me@x.cn");
    EXPECT_EQ(store().getString(profile::nickname, ""), "阿火");
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 7);
    EXPECT_TRUE(logged("ready to login!!!! name:me@x.cn"));
    // The account name may be logged, as the line above expects, but neither the password nor the
    // token may appear in any line.
    EXPECT_TRUE(linesHolding("hunter22").empty());
    EXPECT_TRUE(linesHolding(kToken).empty());
}

TEST_F(SignIn, RefusalsAndTheThrottleAnswer) {
    auto flow = make(SignInFlow::Script::loginScreen());
    service.script("login", {200, ScriptedService::answer("login", "{\"status\":0}")});
    ASSERT_TRUE(flow->login("me@x.cn", "wrong"));
    deliverAll();
    service.script("login", {200, ScriptedService::answer("login", "{\"status\":0,\"retryAfter\":8}")});
    ASSERT_TRUE(flow->login("me@x.cn", "wrong"));
    deliverAll();
    // 900 seconds is announced as 15 minutes (900 / 60), while the 8 above is announced in
    // seconds.
    service.script("login", {200, ScriptedService::answer("login", "{\"status\":0,\"retryAfter\":900}")});
    ASSERT_TRUE(flow->login("me@x.cn", "wrong"));
    deliverAll();
    // A fault is no refusal: the password stays, the player is asked to retry.
    service.script("login", {500, ScriptedService::fault("down")});
    ASSERT_TRUE(flow->login("me@x.cn", "wrong"));
    deliverAll();

    // Four attempts give only three refusals, since the 500 answer raises no event and shows up
    // only as the last toast.
    EXPECT_EQ(seen, (std::vector<std::string>{"refused", "refused", "refused"}));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"登陆失败,请检查账号或密码是否有误", "登陆失败次数过多，请8秒后再试",
                                                  "登陆失败次数过多，请15分钟后再试", "登陆失败，请重试"}));
    EXPECT_EQ(store().getString(profile::userID, ""), "");
    EXPECT_FALSE(bridge().dialogShowing());
    // Four logins and nothing else: neither a refusal nor a fault starts the download.
    EXPECT_EQ(methods(), std::vector<std::string>(4, "login"));
}

TEST_F(SignIn, RegistrationOnEachScreen) {
    service.script("Register", {200, ScriptedService::answer("Register", "{\"status\":1}")});
    auto screen = make(SignInFlow::Script::loginScreen());
    // Stopped by the checks, so the call returns false with a toast, and neither a request nor a
    // dialog follows.
    EXPECT_FALSE(screen->registerAccount("me@x.cn", "", ""));
    EXPECT_TRUE(service.received().empty());
    EXPECT_TRUE(dialogs().empty());
    ASSERT_TRUE(screen->registerAccount("me@x.cn", "pw", "pw"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"暴力注册中...."});
    deliverAll();
    EXPECT_FALSE(bridge().dialogShowing());

    service.script("Register", {200, ScriptedService::answer("Register", "{\"status\":0}")});
    auto panel = make(SignInFlow::Script::accountPanel());
    ASSERT_TRUE(panel->registerAccount("me@x.cn", "pw", "pw"));
    deliverAll();

    EXPECT_EQ(dialogs(), std::vector<std::string>{"暴力注册中...."}); // the panel shows none
    // Only the first registration raises the event; status 0 from the panel's attempt produces
    // just the "name taken" toast.
    EXPECT_EQ(seen, std::vector<std::string>{"registered"});
    EXPECT_EQ(toasts(), (std::vector<std::string>{"请输入登陆密码", "注册成功", "该用户名已存在"}));
    EXPECT_TRUE(logged("ready to register!!!! name:me@x.cn"));
}

TEST_F(SignIn, HostSignInSendsOauthLoginOnTheScreensEntryPoint) {
    service.script("OauthLogin", {200, ScriptedService::answer("OauthLogin", accepted())});
    scriptDownload();
    auto panel = make(SignInFlow::Script::accountPanel());
    // A host sign-in that does not succeed leaves everything as it was.
    panel->signInWith(OauthProvider::WeChat);
    // The observer stays registered, so the panel is still waiting for a success on its own
    // notification.
    EXPECT_TRUE(glen::NotificationCenter::shared().hasObserver(panel.get(), SignInEntryPoints::kWechatSucceeded2));
    // The login screen's notification is not the panel's.
    EXPECT_EQ(glen::NotificationCenter::shared().postNotification(SignInEntryPoints::kWechatSucceeded), 0u);
    bridge().succeedNextSignIn("wx-unique-7");
    panel->signInWith(OauthProvider::WeChat);
    deliverAll();

    EXPECT_EQ(bridge().calls().front().method, "authWeChat");
    // The entry point handed to the host, which pairs with the kWechatSucceeded2 notification
    // observed above.
    EXPECT_EQ(bridge().calls().front().text, "2");
    // Once the success has been handled, the observer is removed.
    EXPECT_FALSE(glen::NotificationCenter::shared().hasObserver(panel.get(), SignInEntryPoints::kWechatSucceeded2));
    ASSERT_FALSE(service.received().empty());
    EXPECT_NE(service.received().front().body.find("<getfrom>wechat</getfrom><key>wx-unique-7</key>"),
              std::string::npos);
    EXPECT_EQ(seen, (std::vector<std::string>{"signedIn", "downloaded"}));
    // There is no typed e-mail in a host sign-in, so a fixed label is stored as the account.
    EXPECT_EQ(store().getString(profile::userAccount, ""), "微信授权登陆");
    EXPECT_TRUE(logged("weixinLoginSucceed"));
    EXPECT_TRUE(linesHolding("wx-unique-7").empty());
}

TEST_F(SignIn, FailedDownloadSignsOutAndSaysSo) {
    service.script("login", {200, ScriptedService::answer("login", accepted())});
    scriptDownload();
    // Takes the place of the good backpack answer that scriptDownload() has just set.
    service.script("GetBackpack", {500, ScriptedService::fault("token")});
    auto flow = make(SignInFlow::Script::loginScreen());
    ASSERT_TRUE(flow->login("me@x.cn", "pw"));
    deliverAll();

    EXPECT_EQ(seen, (std::vector<std::string>{"signedIn", "downloadFailed"}));
    // With "x" as the default, this passes only if the key is present and holds an empty string,
    // so the ID stored at sign-in was blanked.
    EXPECT_EQ(store().getString(profile::userID, "x"), "");
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆失败，请重试"});
    EXPECT_FALSE(bridge().dialogShowing());
}

TEST_F(SignIn, AnswersAfterTheScreenWentAwayReachNobody) {
    service.script("login", {200, ScriptedService::answer("login", accepted())});
    scriptDownload();
    service.hold("login");
    auto flow = make(SignInFlow::Script::loginScreen());
    ASSERT_TRUE(flow->login("me@x.cn", "pw"));
    // Leaves a second thing pending, an observer for the host's answer, so that detach() has both
    // a request and an observer to deal with.
    flow->signInWith(OauthProvider::SinaWeibo);
    flow->detach();
    flow = nullptr; // the request keeps the piece alive, not the screen
    EXPECT_EQ(glen::NotificationCenter::shared().postNotification(SignInEntryPoints::kWeiboSucceeded), 0u);
    service.release("login");
    deliverAll();

    EXPECT_TRUE(seen.empty());
    // The dropped login answer must not start the download either.
    EXPECT_EQ(methods(), std::vector<std::string>{"login"});
    EXPECT_EQ(store().getString(profile::userID, ""), "");
    EXPECT_TRUE(logged("onLoginCallback: the screen that asked is gone; the answer is dropped"));

    // Gone in the middle of the download: the rest of it changes nothing and
    // the player is not left half signed in. The held answer must not hold up
    // the pets behind it, so the download gets a connection per request.
    glen::HttpClient::instance().setConnectionsPerHost(3);
    service.script("GetUserInfo",
                   {200, ScriptedService::answer("GetUserInfo", ScriptedService::userInfo("\"MYDIAMOND\":99"))});
    service.hold("GetUserInfo");
    flow = make(SignInFlow::Script::loginScreen());
    ASSERT_TRUE(flow->login("me@x.cn", "pw"));
    // Delivers whatever has arrived until the pets are done while the user info is still held
    // back. The limit of 2000 rounds with 2 ms sleeps gives up after roughly four seconds or more,
    // and the ASSERT below then ends the test.
    for (int i = 0; i < 2000 && !flow->download().petsDone(); ++i) {
        glen::CompletionQueue::instance().deliverReady();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(flow->download().petsDone());
    flow->detach();
    service.release("GetUserInfo");
    deliverAll();
    // The sign-in was reported before the detach; after it, neither download event may come
    // through.
    EXPECT_EQ(seen, std::vector<std::string>{"signedIn"});
    EXPECT_EQ(store().getString(profile::userID, "x"), "");
    // The late answer carried 99 diamonds, so 0 shows that it was not written to the store.
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 0);
    EXPECT_FALSE(bridge().dialogShowing());
}
