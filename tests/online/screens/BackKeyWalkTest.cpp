// One Back press closes exactly the top-most screen: every popup of the world
// map, the popups over popups (the rename box over a leaderboard, the shop
// opened from the not-enough-diamonds prompt over the squad screen, the pet
// rename box), the title's login screen; on the map and the title Back opens
// the exit prompt. While a loading dialog shows, Back closes nothing and says
// why, and the answer it waited for still lands.
#include "OnlineScreenFixture.h"

#include "combat/PauseLayer.h"
#include "combat/ZsbzLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "map/ExitLayer.h"
#include "map/LevelScene.h"
#include "map/SearchScene.h"
#include "online/DengluLayer.h"
#include "online/GonggaoLayer.h"
#include "online/HttpUtils.h"
#include "online/InstallLayer_one.h"
#include "online/RanklevelLayer.h"
#include "online/ServiceOperations.h"
#include "shell/MenuGameScene.h"
#include "squad/ConfigScene.h"
#include "squad/CwpzLayer.h"
#include "squad/CwpzLayer_gaiming.h"
#include "squad/JspzLayer.h"
#include "storage/KeyValueStore.h"
#include "store/HuiyuanLayer.h"
#include "store/LibaoLayer.h"
#include "store/ShopLayer.h"

#include "NodeLookup.h"
#include <functional>

namespace {

glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

template <class T>
T* findIn(glen::Node* node) {
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node)) return t;
    for (auto& c : node->getChildren())
        if (auto* t = findIn<T>(c.get())) return t;
    return nullptr;
}

glen::Node* running() { return glen::Director::getInstance()->getRunningScene(); }

} // namespace

class BackKeyWalk : public OnlineScreenFixture {
protected:
    void SetUp() override {
        OnlineScreenFixture::SetUp();
        RecordFiles::copyOnFirstRun();
    }

    LevelScene* showMap() {
        map_ = LevelScene::create();
        show(map_.get());
        frames(2);
        wait(0.5);
        return map_.get();
    }

    // One press, then long enough for any close animation to end: `top` is
    // gone, every node of `stays` is still on stage, and no exit prompt
    // opened on the way.
    void expectOneBackCloses(glen::Node* top, std::initializer_list<glen::Node*> stays, const std::string& what) {
        ASSERT_NE(top, nullptr) << what;
        glen::Ptr<glen::Node> keep(top);
        ASSERT_TRUE(top->isRunning()) << what;
        back();
        wait(0.6);
        EXPECT_FALSE(top->isRunning()) << what << ": one Back did not close it";
        for (glen::Node* n : stays) EXPECT_TRUE(n->isRunning()) << what << ": one Back closed a screen beneath too";
        EXPECT_EQ(findIn<ExitLayer>(running()), nullptr) << what << ": the exit prompt opened as well";
    }

    // On the map and the title the Back key opens the exit prompt, whose own
    // Back closes it and nothing else.
    void expectBackOpensExitPrompt(glen::Layer* screen, const std::string& what) {
        back();
        wait(0.6);
        ExitLayer* prompt = findIn<ExitLayer>(screen);
        ASSERT_NE(prompt, nullptr) << what << ": Back did not open the exit prompt";
        expectOneBackCloses(prompt, {screen}, what + " exit prompt");
        EXPECT_TRUE(screen->isKeypadEnabled()) << what << ": the exit prompt did not hand the Back key back";
    }

    glen::Ptr<LevelScene> map_;
};

TEST_F(BackKeyWalk, EachPopupOfTheMapClosesAloneAndThenTheMapOffersToLeave) {
    struct Case {
        const char* name;
        std::function<void(LevelScene*)> open;
        std::function<glen::Node*(LevelScene*)> top;
    };
    auto tapping = [this](const char* picture) {
        return [this, picture](LevelScene* map) { tapNode(buttonShowing(map, picture)); };
    };
    const Case cases[] = {
        {"settings", tapping("level_shez1.png"), [](LevelScene* m) { return findIn<InstallLayer_one>(m); }},
        {"bulletin", tapping("level_gonggao.png"), [](LevelScene* m) { return findIn<GonggaoLayer>(m); }},
        {"gift packs", tapping("level_libao.png"), [](LevelScene* m) { return findIn<LibaoLayer>(m); }},
        {"leaderboards", tapping("level_bangzhu.png"), [](LevelScene* m) { return findIn<RanklevelLayer>(m); }},
        {"shop", tapping("level_shop.png"), [](LevelScene* m) { return findIn<ShopLayer>(m); }},
        {"shop from the diamonds", tapping("level_diamond.png"), [](LevelScene* m) { return findIn<ShopLayer>(m); }},
        {"VIP cards", [](LevelScene* map) { map->VIPCallback(); },
         [](LevelScene* m) { return findIn<HuiyuanLayer>(m); }},
        {"encounter search",
         [this](LevelScene* map) {
             store().setBool(profile::Newbie_guide[6], true);
             map->ptmsPlayCallback();
         },
         [](LevelScene* m) { return findIn<SearchScene>(m); }},
    };
    LevelScene* map = showMap();
    expectBackOpensExitPrompt(map, "map");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open(map);
        frames(1);
        wait(0.6);
        expectOneBackCloses(c.top(map), {map}, c.name);
        EXPECT_TRUE(GameData::shareGameData()->g_noPopup) << c.name;
        expectBackOpensExitPrompt(map, std::string("map after ") + c.name);
    }
}

TEST_F(BackKeyWalk, RenameBoxOverTheLeaderboardClosesFirst) {
    signIn(players()[3].email, kPassword);
    LevelScene* map = showMap();
    tapNode(buttonShowing(map, "level_bangzhu.png"));
    frames(1);
    wait(0.6);
    auto* board = findIn<RanklevelLayer>(map);
    ASSERT_NE(board, nullptr);
    tapNode(firstItem(named<glen::Menu>(board, "changeNameMenu")));
    wait(0.5);
    ASSERT_NE(board->getOverlay(), nullptr);
    expectOneBackCloses(board->getOverlay(), {board, map}, "rename box");
    // The board answers its own buttons and Back again.
    EXPECT_TRUE(named<glen::Menu>(board, "closeMenu")->isEnabled());
    expectOneBackCloses(board, {map}, "leaderboard");
    expectBackOpensExitPrompt(map, "map");
}

TEST_F(BackKeyWalk, ShopOpenedFromTheNotEnoughDiamondsPromptClosesAloneOverTheSquad) {
    store().setInt(profile::MYDIAMOND, 0);
    GameData::shareGameData()->g_configTab = 1;
    auto scene = ConfigScene::scene();
    glen::Director::getInstance()->replaceScene(scene.get());
    frames(1);
    wait(1.3); // the squad screen takes the Back key after its entrance
    auto* squad = findIn<ConfigScene>(running());
    ASSERT_NE(squad, nullptr);
    auto* hero = dynamic_cast<JspzLayer*>(squad->getPanel());
    ASSERT_NE(hero, nullptr);
    tapNode(named<glen::MenuItem>(hero, "levelUpButton"));
    auto* prompt = findIn<ZsbzLayer>(hero);
    ASSERT_NE(prompt, nullptr);
    expectOneBackCloses(prompt, {hero, squad}, "not-enough-diamonds prompt");

    tapNode(named<glen::MenuItem>(hero, "levelUpButton"));
    prompt = findIn<ZsbzLayer>(hero);
    ASSERT_NE(prompt, nullptr);
    wait(0.5);
    prompt->confirmCallback();
    frames(1);
    wait(0.5);
    auto* shop = findIn<ShopLayer>(squad);
    ASSERT_NE(shop, nullptr);
    expectOneBackCloses(shop, {hero, squad}, "shop over the squad");
    // The next press leaves the squad screen for the map.
    back();
    wait(1.5);
    EXPECT_NE(findIn<LevelScene>(running()), nullptr);
}

TEST_F(BackKeyWalk, PetRenameBoxClosesAloneAndThenTheSquadLeaves) {
    GameData::shareGameData()->g_configTab = 2;
    auto scene = ConfigScene::scene();
    glen::Director::getInstance()->replaceScene(scene.get());
    frames(1);
    wait(1.3);
    auto* squad = findIn<ConfigScene>(running());
    ASSERT_NE(squad, nullptr);
    auto* pets = dynamic_cast<CwpzLayer*>(squad->getPanel());
    ASSERT_NE(pets, nullptr);
    tapNode(named<glen::MenuItem>(pets, "namingButton"));
    wait(0.5);
    expectOneBackCloses(findIn<CwpzLayer_gaiming>(pets), {pets, squad}, "pet rename box");
    back();
    wait(1.5);
    EXPECT_NE(findIn<LevelScene>(running()), nullptr);
}

TEST_F(BackKeyWalk, TitleOffersToLeaveAndItsLoginScreenClosesAlone) {
    store().setBool(profile::first_denglu, false); // no login or guest start yet
    auto title = MenuGameScene::create();
    ASSERT_NE(title, nullptr);
    show(title.get());
    frames(2);
    wait(0.5);
    GameData::shareGameData()->g_noPopup = true;
    expectBackOpensExitPrompt(title.get(), "title");
    title->menuCwlCallback();
    frames(1);
    wait(0.6);
    auto* login = findIn<DengluLayer>(title.get());
    ASSERT_NE(login, nullptr);
    expectOneBackCloses(login, {title.get()}, "login screen over the title");
    expectBackOpensExitPrompt(title.get(), "title after the login screen");
}

// The loading dialog is modal: Back while "玩命登陆中…" shows keeps the settings
// panel (the screen that will take the answer) and says what is going on; the
// sign-in lands, and the next Back closes the panel.
TEST_F(BackKeyWalk, BackDuringTheLoginDialogClosesNothingAndTheSignInLands) {
    const SeededPlayer& me = players()[7];
    LevelScene* map = showMap();
    tapNode(buttonShowing(map, "level_shez1.png"));
    frames(1);
    wait(0.6);
    auto* panel = findIn<InstallLayer_one>(map);
    ASSERT_NE(panel, nullptr);
    tapNode(named<glen::EditBox>(panel, "loginEmail"));
    host().typeText(me.email);
    tapNode(named<glen::EditBox>(panel, "loginPassword"));
    host().typeText(me.password);
    frames(1);
    bridge().clear();

    // The press lands between the tap and the frame that delivers the answer.
    glen::MenuItem* login = buttonShowing(panel, "Install/dengluz9_1.png");
    ASSERT_NE(login, nullptr);
    const glen::Size s = login->getContentSize();
    const glen::Vec2 at = login->convertToWorldSpace({s.width / 2, s.height / 2});
    host().touchDown(at);
    frames(1);
    host().touchUp(at);
    ASSERT_TRUE(bridge().dialogShowing());
    host().backKey();
    host().backKey();
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(bridge().lastToast(), HttpUtils::WStrToUTF8(HttpUtils::kMsgWaitForAnswer));

    frames(3); // the login answer, then the account downloads
    wait(0.6);
    EXPECT_FALSE(bridge().dialogShowing());
    EXPECT_TRUE(panel->isRunning());
    EXPECT_FALSE(ServiceOperations::userId().empty());
    EXPECT_TRUE(named<glen::Node>(panel, "accountPage")->isVisible());
    expectOneBackCloses(panel, {map}, "settings after the sign-in");
    expectBackOpensExitPrompt(map, "map");
}
