// The hero look choice, and the login screen against the real
// trailmark-service: registration and login from the screen, returning
// accounts, Weibo and WeChat through the host, and the throttle's answer.
// No password reaches a log line of the game or of the service.
#include "AccountScreenFixture.h"

#include "data/ProfileKeys.h"
#include "map/ComicScene.h"
#include "map/LevelScene.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"
#include "squad/JueseLayer.h"
#include "widgets/ScreenHelpers.h"

#include "storage/KeyValueStore.h"

#include <regex>

namespace {
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

// Searches depth first and returns the first item whose face shows the picture, or null. Items
// without a face are passed over, but their children are still searched.
glen::MenuItem* button(glen::Node* page, const std::string& file) {
    for (auto& c : page->getChildren()) {
        if (auto* item = dynamic_cast<glen::MenuItem*>(c.get())) {
            glen::Sprite* face = screens::buttonFace(item);
            if (face && face->textureName() == file) return item;
        }
        if (auto* found = button(c.get(), file)) return found;
    }
    return nullptr;
}
} // namespace

class HeroLook : public AccountScreenFixture {};

TEST_F(HeroLook, ConfirmAppearsWithAChoiceAndTheLastTappedLookCounts) {
    auto choice = JueseLayer::create();
    ASSERT_TRUE(choice);
    title()->addChild(choice.get(), 999);
    wait(0.5);
    EXPECT_FALSE(choice->confirmButton()->isVisible());
    EXPECT_TRUE(choice->greyConfirm()->isVisible());
    EXPECT_FALSE(choice->highlight()->isVisible());
    // The hidden confirm button takes no tap.
    tapNode(choice->greyConfirm());
    // The same wait is enough to reach the comic after a real confirm below, so an unchanged scene
    // here means the tap did nothing.
    wait(1.2);
    EXPECT_EQ(running(), titleScene_.get());
    // Nor does the Back key close the choice.
    host().backKey();
    frames(2);
    EXPECT_EQ(childOf<JueseLayer>(title()), choice.get());

    tapNode(choice->maleButton());
    // ISJUES is true for the male look and false for the female one. Each fallback is the opposite
    // of the expected value, so a missing key fails.
    EXPECT_TRUE(store().getBool(profile::ISJUES, false));
    EXPECT_EQ(choice->highlight()->textureName(), "juese_nan_d.png");
    EXPECT_EQ(choice->highlight()->getPosition(), choice->maleButton()->getPosition());
    EXPECT_TRUE(choice->confirmButton()->isVisible());
    EXPECT_FALSE(choice->greyConfirm()->isVisible());
    // A second tap before confirming replaces the first choice, in the store as well as in the
    // highlight.
    tapNode(choice->femaleButton());
    EXPECT_FALSE(store().getBool(profile::ISJUES, true));
    EXPECT_EQ(choice->highlight()->textureName(), "juese_nv_d.png");
    EXPECT_EQ(choice->highlight()->getPosition(), choice->femaleButton()->getPosition());

    tapNode(choice->confirmButton());
    wait(1.2);
    EXPECT_NE(runningLayer<ComicScene>(), nullptr);
}

class RealService : public AccountScreenFixture {
protected:
    void SetUp() override {
        AccountScreenFixture::SetUp();
        // No host means the base fixture skipped the test; starting the service would then be
        // pointless and the rest has no engine to work with.
        if (!host_) return;
        const int port = realService();
        if (port == 0) GTEST_SKIP() << "trailmark-service is not part of this build";
        useEndpoint(port);
    }
    // Sends one call through the game's client and delivers its answer.
    std::string call(const char* method, const std::string& body) {
        // The callback writes into this local by reference, so the answer has to arrive during the
        // frame below, before the function returns. A failed answer leaves the text empty.
        std::string text;
        HttpUtils::getInstance()->sendHttpRequest(method, body, nullptr,
                                                  [&text](glen::HttpClient*, glen::HttpResponse* response) {
                                                      if (HttpUtils::answerSucceeded("onTestCallback", response))
                                                          text = HttpUtils::responseText(response);
                                                  });
        frames(1);
        return text;
    }
    // An account on the service; with `heroLevel` it has played before.
    void account(const std::string& email, const std::string& password, int heroLevel = 0) {
        // Status 1 is success. An ASSERT in this helper ends only the helper, not the test that
        // called it.
        ASSERT_EQ(ServiceOperations::readStatus(
                      call(ServiceOperations::kRegister, ServiceOperations::registerBody(email, password))),
                  1);
        if (heroLevel == 0) return;
        // The level is saved for the signed-in user, so the login must come first; the update body
        // takes no arguments and is built from the stored profile, so HEROLV must be set before
        // it.
        ASSERT_TRUE(ServiceOperations::applyLogin(
            call(ServiceOperations::kLogin, ServiceOperations::loginBody(email, password)), email));
        store().setInt(profile::HEROLV, heroLevel);
        ASSERT_EQ(ServiceOperations::readStatus(
                      call(ServiceOperations::kUpdateUserInfo, ServiceOperations::updateUserInfoFullBody())),
                  1);
        // Back to this device's fresh state.
        ServiceOperations::signOut();
        // Without this the level and the account name would still be on the device, and a test
        // could not tell them from what its own login brings back.
        store().setInt(profile::HEROLV, 0);
        store().setString(profile::userAccount, "");
        bridge().clear();
    }
    void logIn(DengluLayer* login, const std::string& email, const std::string& password) {
        // Emptied first, so that a second attempt does not depend on what the last one left in the
        // boxes.
        login->emailBox()->setText("");
        login->passwordBox()->setText("");
        type(login->emailBox(), email);
        type(login->passwordBox(), password);
        tapNode(button(login->loginPage(), "denglubtn.png"));
        frames(3);
    }
};

TEST_F(RealService, RegisterThenLogInAsANewPlayer) {
    const std::string email = "newcomer@marbleglen.cn", password = "pw-Newcomer-1";
    DengluLayer* login = openLogin();
    tapNode(button(login->loginPage(), "denglu_zhucebtn.png"));
    type(login->registerEmailBox(), email);
    type(login->registerPasswordBox(), password);
    type(login->registerConfirmBox(), password);
    tapNode(button(login->registerPage(), "Install/dengluz9.png"));
    frames(2);
    EXPECT_EQ(toasts().back(), "注册成功");
    EXPECT_TRUE(login->loginPage()->isVisible());
    // The same address again is refused.
    tapNode(button(login->loginPage(), "denglu_zhucebtn.png"));
    tapNode(button(login->registerPage(), "Install/dengluz9.png"));
    frames(2);
    EXPECT_EQ(toasts().back(), "该用户名已存在");
    // Leaves the registration page, so that the login page can take the taps that follow.
    tapNode(button(login->registerPage(), "Install/dengluz9_2.png"));

    logIn(login, email, password);
    // The service hands out a numeric id and a token of 64 hex digits; matching the whole string
    // also rules out an empty value.
    EXPECT_TRUE(std::regex_match(store().getString(profile::userID, ""), std::regex("[0-9]+")));
    EXPECT_TRUE(std::regex_match(store().getString(profile::userToken, ""), std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(store().getString(profile::userAccount, ""), email);
    EXPECT_FALSE(store().getBool(profile::oldUser, true));
    wait(0.3);
    EXPECT_NE(childOf<JueseLayer>(title()), nullptr);
    expectNowhereInLogs(password);
    expectNowhereInLogs(store().getString(profile::userToken, "-"));
}

TEST_F(RealService, ReturningAccountGoesThroughTheComicToTheMap) {
    const std::string email = "veteran@marbleglen.cn", password = "pw-Veteran-22";
    // Saved on the service at level 2 and then wiped from the device, so the level read after the
    // login can only have come from the service.
    account(email, password, 2);
    DengluLayer* login = openLogin();
    logIn(login, email, password);
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
    EXPECT_EQ(store().getInt(profile::HEROLV, 0), 2);
    EXPECT_TRUE(store().getBool(profile::firstHero, false));
    EXPECT_TRUE(store().getBool(profile::first_denglu, false));
    wait(1.2);
    ASSERT_NE(runningLayer<ComicScene>(), nullptr);
    // Nothing is tapped: the comic runs to its end and moves on to the map by itself.
    wait(8.3);
    EXPECT_NE(runningLayer<LevelScene>(), nullptr);
    expectNowhereInLogs(password);
}

TEST_F(RealService, WithFirstHeroSetAReturningAccountGoesStraightToTheMap) {
    const std::string email = "regular@marbleglen.cn", password = "pw-Regular-3";
    account(email, password, 1);
    // This flag alone separates the two returning paths: set, the comic is left out and
    // first_denglu stays false; unset, as in the test above, the comic plays and both flags end up
    // true.
    store().setBool(profile::firstHero, true);
    DengluLayer* login = openLogin();
    logIn(login, email, password);
    wait(1.2);
    EXPECT_NE(runningLayer<LevelScene>(), nullptr);
    EXPECT_FALSE(store().getBool(profile::first_denglu, false));
    expectNowhereInLogs(password);
}

TEST_F(RealService, WeiboAndWechatSignInThroughTheHost) {
    DengluLayer* login = openLogin();
    // A host sign-in that does not succeed changes nothing.
    tapNode(button(login->loginPage(), "denglu_weibobtn.png"));
    frames(2);
    EXPECT_EQ(store().getString(profile::userID, ""), "");
    // Arms one successful sign-in with this id; the attempt before it had none and so failed.
    bridge().succeedNextSignIn("weibo-uid-5150");
    tapNode(button(login->loginPage(), "denglu_weibobtn.png"));
    frames(3);
    EXPECT_EQ(store().getString(profile::weiboUNIID, ""), "weibo-uid-5150");
    EXPECT_EQ(store().getString(profile::userAccount, ""), "新浪授权登陆");
    // Kept now, because the second sign-in overwrites userID and the two ids are compared at the
    // end.
    const std::string weiboId = store().getString(profile::userID, "");
    EXPECT_FALSE(weiboId.empty());
    wait(0.3);
    EXPECT_NE(childOf<JueseLayer>(title()), nullptr); // a new player

    // WeChat, for a device whose first hero is set: the world map.
    childOf<JueseLayer>(title())->removeFromParent(true);
    // Ends the first session and, with the look choice removed, leaves the device ready for a
    // second login.
    ServiceOperations::signOut();
    login = openLogin();
    bridge().succeedNextSignIn("wechat-uid-7");
    tapNode(button(login->loginPage(), "denglu_weixinbtn.png"));
    frames(3);
    EXPECT_EQ(store().getString(profile::userAccount, ""), "微信授权登陆");
    EXPECT_FALSE(store().getString(profile::userID, "").empty());
    EXPECT_NE(store().getString(profile::userID, ""), weiboId); // one account a provider and key
    EXPECT_TRUE(logged("weixinLoginSucceed"));
    wait(1.2);
    EXPECT_NE(runningLayer<LevelScene>(), nullptr);
    // The provider's ids serve as sign-in keys, so they are kept out of the logs just as passwords
    // are.
    expectNowhereInLogs("weibo-uid-5150");
    expectNowhereInLogs("wechat-uid-7");
}

TEST_F(RealService, ThrottledLoginSaysWhenToTryAgain) {
    const std::string email = "target@marbleglen.cn", password = "pw-Target-44";
    account(email, password);
    DengluLayer* login = openLogin();
    // Three failures are free; the fourth starts a pause.
    for (int i = 0; i < 4; ++i) {
        // The fourth failure still gets the ordinary message; the pause it starts is felt only by
        // the fifth try, below.
        logIn(login, email, "wrong-guess-" + std::to_string(i));
        EXPECT_EQ(toasts().back(), "登陆失败,请检查账号或密码是否有误");
        EXPECT_EQ(login->passwordBox()->getText(), "");
    }
    // The next try comes inside the pause: the player hears when to retry.
    logIn(login, email, password);
    // The seconds left depend on timing, so the pattern accepts any whole number.
    EXPECT_TRUE(std::regex_match(toasts().back(), std::regex("登陆失败次数过多，请[0-9]+秒后再试"))) << toasts().back();
    EXPECT_EQ(login->passwordBox()->getText(), "");
    // The password was right this time, yet no user id is stored: during the pause even a correct
    // login is refused.
    EXPECT_EQ(store().getString(profile::userID, ""), "");
    expectNowhereInLogs(password);
    for (int i = 0; i < 4; ++i) expectNowhereInLogs("wrong-guess-" + std::to_string(i));
}
