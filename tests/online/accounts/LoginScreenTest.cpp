// The login screen against scripted services: its pages and boxes, guest
// play, the remember toggle, a refused login, a failing download, a sign-in
// that finishes after the screen is gone, and where a finished sign-in leads.
#include "AccountScreenFixture.h"

#include "support/ScriptedService.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/ComicScene.h"
#include "map/LevelScene.h"
#include "online/AccountForm.h"
#include "online/ServiceOperations.h"
#include "squad/JueseLayer.h"
#include "widgets/ScreenHelpers.h"

#include "storage/KeyValueStore.h"

#include <thread>

using namespace std::chrono_literals;

namespace {
// Drives the login layer as a player would, by typing into its boxes and tapping buttons found by
// their picture, while a scripted service answers the requests. A test scripts its answers first,
// then taps, then runs frames so the answers are delivered, and waits where a layer closes or a
// scene changes. Results are read from the layer, the toasts, the log and the shared profile
// store. That store also steers the screen: firstHero, set beforehand or by an earlier sign-in,
// decides where the next one leads.
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
const std::string kToken(64, 'c');
// Twelve characters, so it fits the password boxes' limit of 14 and is typed whole. It is also
// distinctive enough to be searched for in the logs.
const std::string kPassword = "tiger-lily-9";

std::string accepted(int id = 42) {
    return "{\"status\":1,\"userID\":" + std::to_string(id) + ",\"nickname\":\"阿火\",\"token\":\"" + kToken + "\"}";
}

// The button of `page` whose picture is `file`.
glen::MenuItem* button(glen::Node* page, const std::string& file) {
    // Searches depth first and returns the first match, or null if no item shows the picture.
    // Visibility is not looked at, so a button of a hidden page is found too; callers therefore
    // pass the page they mean. The page itself is not tested, just what lies below it.
    for (auto& c : page->getChildren()) {
        if (auto* item = dynamic_cast<glen::MenuItem*>(c.get())) {
            glen::Sprite* face = screens::buttonFace(item);
            // An item without a face is passed over, but its children are still searched.
            if (face && face->textureName() == file) return item;
        }
        if (auto* found = button(c.get(), file)) return found;
    }
    return nullptr;
}
} // namespace

class LoginScreen : public AccountScreenFixture {
protected:
    void SetUp() override {
        AccountScreenFixture::SetUp();
        // The base set-up can return with no host; the rest is then skipped.
        if (!host_) return;
        useEndpoint(service.port());
    }
    // Scripts the login and the three downloads that follow it. userInfo is the part that tells a
    // new player from a known one. A test that wants one call to fail scripts that call again
    // afterwards, as the later script takes its place.
    void scriptSignIn(const std::string& userInfo = ScriptedService::userInfo()) {
        service.script("login", {200, ScriptedService::answer("login", accepted())});
        service.script("GetUserInfo", {200, ScriptedService::answer("GetUserInfo", userInfo)});
        service.script("GetBackpack", {200, ScriptedService::answer("GetBackpack", "")});
        service.script("GetAllPetData", {200, ScriptedService::answer("GetAllPetData", "")});
    }
    // Only starts the sign-in: the caller still has to run frames before it can check a result.
    // The login page must be the visible one.
    void logIn(DengluLayer* login, const std::string& email = "me@x.cn", const std::string& password = kPassword) {
        type(login->emailBox(), email);
        type(login->passwordBox(), password);
        tapNode(button(login->loginPage(), "denglubtn.png"));
    }
    ScriptedService service;
};

TEST_F(LoginScreen, OpensOverTheTitleWithTheLoginPageAndItsFiveBoxes) {
    DengluLayer* login = openLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(GameData::shareGameData()->g_noPopup);
    EXPECT_TRUE(login->loginPage()->isVisible());
    EXPECT_FALSE(login->registerPage()->isVisible());
    EXPECT_EQ(login->registerPage()->getPosition().y, -100);
    struct Box {
        glen::EditBox* box;
        float x, y;
        int maxLength;
        bool password;
    };
    // The password flag of a row decides two checks: the input flag, and the placeholder, which is
    // empty for password boxes and the address hint for the others.
    for (const Box& b :
         {Box{login->emailBox(), 270, 550, 32, false}, Box{login->passwordBox(), 270, 490, 14, true},
          // In their frames' column and rows.
          Box{login->registerEmailBox(), 388, 622, 32, false}, Box{login->registerPasswordBox(), 388, 564, 14, true},
          Box{login->registerConfirmBox(), 388, 506, 14, true}}) {
        EXPECT_EQ(b.box->getPosition(), (glen::Vec2{b.x, b.y}));
        EXPECT_EQ(b.box->getMaxLength(), b.maxLength);
        EXPECT_EQ(b.box->getInputFlag() == glen::EditBox::InputFlag::Password, b.password);
        EXPECT_EQ(b.box->getTouchPriority(), -165);
        EXPECT_EQ(b.box->getPlaceHolder(), b.password ? "" : "输入邮箱地址");
    }

    // The boxes of the hidden page take no touches; the pages switch.
    tapNode(button(login->loginPage(), "denglu_zhucebtn.png"));
    EXPECT_FALSE(login->loginPage()->isVisible());
    EXPECT_TRUE(login->registerPage()->isVisible());
    type(login->registerPasswordBox(), kPassword);
    EXPECT_EQ(login->registerPasswordBox()->getText(), kPassword);
    // The dot takes several bytes in UTF-8, so the string is built by appending one dot per typed
    // character: 12 characters give 12 dots. getText() returns what was typed, text() what is
    // drawn.
    std::string dots;
    for (size_t i = 0; i < kPassword.size(); ++i) dots += "●";
    EXPECT_EQ(login->registerPasswordBox()->text(), dots); // what the window and the dumps show
    tapNode(button(login->registerPage(), "Install/dengluz9_2.png"));
    EXPECT_TRUE(login->loginPage()->isVisible());
    EXPECT_FALSE(login->registerPage()->isVisible());
    EXPECT_TRUE(logged("start edit"));
    EXPECT_TRUE(logged("textchanged"));
    EXPECT_TRUE(logged("end edit"));
    // The edit events above are logged, yet what was typed into a password box must not appear
    // with them.
    expectNowhereInLogs(kPassword);

    // The close button: the title's Back key and g_noPopup come back.
    tapNode(button(login->panel(), "shop_button3.png"));
    // Longer than the 0.2 s the close takes; before that the layer is still a child of the title.
    wait(0.3);
    EXPECT_EQ(childOf<DengluLayer>(title()), nullptr);
    EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
    EXPECT_TRUE(title()->isKeypadEnabled());
}

// The registration page is titled as one; once registered, the login page has
// the new address filled in; 找回密码 says what to do instead of doing nothing.
TEST_F(LoginScreen, RegisteringReturnsToTheLoginPageWithTheAddressAndForgottenPasswordsAreAnswered) {
    DengluLayer* login = openLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->panel()->textureName(), "denglu1.png");
    tapNode(button(login->loginPage(), "denglu_zhmm.png"));
    EXPECT_EQ(toasts().back(), AccountForm::kForgotPassword);

    tapNode(button(login->loginPage(), "denglu_zhucebtn.png"));
    EXPECT_EQ(login->panel()->textureName(), "denglu1_zc.png");
    service.script(ServiceOperations::kRegister,
                   {200, ScriptedService::answer(ServiceOperations::kRegister, "{\"status\":1}")});
    type(login->registerEmailBox(), "new@x.cn");
    type(login->registerPasswordBox(), kPassword);
    type(login->registerConfirmBox(), kPassword);
    tapNode(button(login->registerPage(), "Install/dengluz9.png"));
    frames(2);
    EXPECT_TRUE(login->loginPage()->isVisible());
    EXPECT_EQ(login->panel()->textureName(), "denglu1.png");
    EXPECT_EQ(login->emailBox()->getText(), "new@x.cn");
    // The address is carried over but the password is not, so the player types it again to log in.
    EXPECT_EQ(login->passwordBox()->getText(), "");
}

TEST_F(LoginScreen, RememberToggleStoresOnlyTheFlagUntilALoginSucceeds) {
    DengluLayer* login = openLogin();
    tapNode(button(login->loginPage(), "denglu_jzzh.png"));
    EXPECT_TRUE(store().getBool(profile::markedAccount, false));
    EXPECT_EQ(login->rememberFace()->textureName(), "denglu_jzzh_d.png");
    type(login->emailBox(), "me@x.cn");
    // Leaves the screen with an address typed but no login made, so the address must not have been
    // stored.
    login->resumeCallback();
    wait(0.3);
    EXPECT_EQ(store().getString(profile::userAccount, ""), "");

    login = openLogin();
    // The toggle outlives the closed screen because its flag was stored on the tap; the address
    // was not, so its box starts empty.
    EXPECT_EQ(login->emailBox()->getText(), "");
    EXPECT_EQ(login->rememberFace()->textureName(), "denglu_jzzh_d.png");
    store().setBool(profile::firstHero, true); // the sign-in then goes straight to the map
    scriptSignIn();
    logIn(login);
    frames(3);
    EXPECT_EQ(store().getString(profile::userAccount, ""), "me@x.cn");

    // Back on a title: the remembered account is filled in.
    glen::Director::getInstance()->replaceScene(titleScene_.get());
    frames(2);
    login = openLogin();
    EXPECT_EQ(login->emailBox()->getText(), "me@x.cn");
    EXPECT_TRUE(logged("name:me@x.cn"));
}

TEST_F(LoginScreen, RefusedLoginEmptiesThePasswordBoxAndTheScreenStays) {
    // The refusal is a status of 0 inside an ordinary 200 answer, not a failed request. It gives
    // no reason, so the general wrong-account toast is expected.
    service.script("login", {200, ScriptedService::answer("login", "{\"status\":0}")});
    DengluLayer* login = openLogin();
    logIn(login);
    frames(2);
    EXPECT_EQ(login->passwordBox()->getText(), "");
    EXPECT_EQ(login->emailBox()->getText(), "me@x.cn");
    EXPECT_EQ(toasts().back(), "登陆失败,请检查账号或密码是否有误");
    EXPECT_EQ(childOf<DengluLayer>(title()), login);
    EXPECT_FALSE(bridge().dialogShowing());
    expectNowhereInLogs(kPassword);
}

TEST_F(LoginScreen, FailingDownloadLeavesThePlayerSignedOutAndTheLayerOpen) {
    scriptSignIn();
    // Replaces the good answer scripted just above, so the login is accepted and the sign-in fails
    // in the download after it.
    service.script("GetAllPetData", {500, ScriptedService::fault("storage")});
    DengluLayer* login = openLogin();
    logIn(login);
    frames(3);
    // Longer than the 1.2 s other tests allow for a scene change, so a wrong move to another scene
    // would show by now.
    wait(1.5);
    // The default "x" tells a stored empty string from a key that was never written: the id and
    // token must have been emptied, not merely left unset.
    EXPECT_EQ(store().getString(profile::userID, "x"), "");
    EXPECT_EQ(store().getString(profile::userToken, "x"), "");
    EXPECT_EQ(childOf<DengluLayer>(title()), login);
    EXPECT_TRUE(login->isOpen());
    EXPECT_EQ(running(), titleScene_.get());
    EXPECT_EQ(childOf<JueseLayer>(title()), nullptr);
    EXPECT_FALSE(store().getBool(profile::firstHero, false));
    EXPECT_FALSE(store().getBool(profile::first_denglu, false));
    EXPECT_EQ(toasts().back(), "登陆失败，请重试");
    EXPECT_FALSE(bridge().dialogShowing());
}

TEST_F(LoginScreen, SignInThatFinishesAfterTheScreenIsGoneReachesNobody) {
    scriptSignIn();
    // Keeps the login's answer back until release(), so the layer can be removed while the request
    // is still open.
    service.hold("login");
    DengluLayer* login = openLogin();
    type(login->emailBox(), "me@x.cn");
    type(login->passwordBox(), kPassword);
    // The tap sends the login; the layer goes before any frame delivers it.
    const glen::Vec2 at = button(login->loginPage(), "denglubtn.png")->convertToWorldSpace({10, 10});
    host().touchDown(at);
    frames(1);
    host().touchUp(at);
    login->removeFromParent(true);
    // The release comes from a second thread because this one is busy running frames; the 50 ms
    // let those frames begin first.
    std::thread releaser([this] {
        std::this_thread::sleep_for(50ms);
        service.release("login");
    });
    frames(3);
    // Joined before the checks: destroying a thread that is still joinable ends the program, and
    // the lambda uses the fixture's service.
    releaser.join();
    wait(1.5);

    EXPECT_EQ(store().getString(profile::userID, ""), "");
    EXPECT_FALSE(store().getBool(profile::firstHero, false));
    EXPECT_EQ(running(), titleScene_.get());
    EXPECT_EQ(childOf<JueseLayer>(title()), nullptr);
    EXPECT_EQ(service.received().size(), 1u); // no download
    EXPECT_TRUE(logged("onLoginCallback: the screen that asked is gone; the answer is dropped"));
}

TEST_F(LoginScreen, NewPlayerGoesToTheHeroLookAndAKnownOneToTheComic) {
    scriptSignIn();
    DengluLayer* login = openLogin();
    logIn(login);
    frames(3);
    // The flags are stored as soon as the sign-in finishes, before the login layer has closed and
    // the hero look opens.
    EXPECT_TRUE(store().getBool(profile::firstHero, false));
    EXPECT_TRUE(store().getBool(profile::first_denglu, false));
    wait(0.1);
    EXPECT_EQ(childOf<JueseLayer>(title()), nullptr); // the close takes 0.2 s
    wait(0.2);
    EXPECT_EQ(childOf<DengluLayer>(title()), nullptr);
    ASSERT_NE(childOf<JueseLayer>(title()), nullptr);
    EXPECT_EQ(childOf<JueseLayer>(title())->getZOrder(), 999);
    EXPECT_TRUE(title()->isKeypadEnabled());

    // A player the service knows (progress in the answer) sees the comic.
    store().setBool(profile::firstHero, false);
    // Cleared so that finding it true below proves this second sign-in set it.
    store().setBool(profile::oldUser, false);
    // A HEROLV of 2 is the progress that makes this player a known one; the first sign-in used the
    // plain user info.
    scriptSignIn(ScriptedService::userInfo("\"HEROLV\":2"));
    login = openLogin();
    logIn(login);
    frames(3);
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
    EXPECT_TRUE(store().getBool(profile::Newbie_guide[6], false));
    wait(1.2);
    EXPECT_NE(runningLayer<ComicScene>(), nullptr);
}

TEST_F(LoginScreen, WithFirstHeroSetASignInGoesStraightToTheMap) {
    store().setBool(profile::firstHero, true);
    scriptSignIn();
    DengluLayer* login = openLogin();
    logIn(login);
    frames(3);
    wait(1.2);
    EXPECT_NE(runningLayer<LevelScene>(), nullptr);
    // The sign-in of a new player sets this flag, so finding it unset shows that path was not
    // taken.
    EXPECT_FALSE(store().getBool(profile::first_denglu, false));
}

TEST_F(LoginScreen, GuestPlay) {
    DengluLayer* login = openLogin();
    tapNode(button(login->loginPage(), "denglu_yhzs.png"));
    // Set by the tap itself, with no frames run for an answer: guest play asks the service
    // nothing, as the empty request list below confirms.
    EXPECT_TRUE(store().getBool(profile::firstHero, false));
    EXPECT_TRUE(store().getBool(profile::first_denglu, false));
    wait(0.3);
    ASSERT_NE(childOf<JueseLayer>(title()), nullptr);
    EXPECT_EQ(childOf<DengluLayer>(title()), nullptr);
    EXPECT_TRUE(service.received().empty());

    // Once the first hero is set, guest play opens the map.
    childOf<JueseLayer>(title())->removeFromParent(true);
    login = openLogin();
    // The same button now leads elsewhere because the first tap left firstHero set.
    tapNode(button(login->loginPage(), "denglu_yhzs.png"));
    wait(1.2);
    EXPECT_NE(runningLayer<LevelScene>(), nullptr);
}
