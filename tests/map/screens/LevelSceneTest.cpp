/*
 * Drives the world map screen headless: the tests seed the stored profile and the shared game
 * data, open the map, then tap, press Back or let virtual time run, and read the result from the
 * nodes, the data or the store. The seeding has to come before openMap(), because the map settles
 * its areas, clouds and tutorial on entry; counters and crown follow the store frame by frame
 * afterwards. Most tests set Newbie_guide[6] so that the tutorial does not cover the map. Node
 * pointers are raw and belong to the map last opened, so a reopened map needs fresh lookups.
 */
#include "support/GameScreenFixture.h"

#include <climits>

#include "NodeLookup.h"
#include "board/GameLayer.h"
#include "board/GameMain.h"
#include "board/MenuSkillItem.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/ExitLayer.h"
#include "map/HelpLayer.h"
#include "map/LevelScene.h"
#include "map/SearchScene.h"
#include "shell/RecordingHostBridge.h"
#include "squad/ConfigScene.h"
#include "storage/KeyValueStore.h"
#include "widgets/CountUp.h"
#include "widgets/ScreenHelpers.h"

using glen::KeyValueStore;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
GameData* data() { return GameData::shareGameData(); }
} // namespace

class LevelSceneTest : public GameScreenFixture {
protected:
    // Returns a raw pointer that stays valid only while map_ holds the scene, so until the next
    // openMap() or TearDown(). show() runs one frame, which means entry work and the first
    // per-frame update are already done when a test gets the pointer. The check is an EXPECT
    // because gtest's ASSERT macros need a void function.
    LevelScene* openMap() {
        auto map = LevelScene::create();
        EXPECT_TRUE(map);
        map_ = map;
        show(map.get());
        return map.get();
    }
    glen::Ptr<LevelScene> map_;
    // Lets go of the map before the base fixture drops its own scene and tears the engine down, so
    // no screen outlives the engine it was made under.
    void TearDown() override {
        map_.reset();
        GameScreenFixture::TearDown();
    }
};

// One row of the table below: the profile on entry and what the map must then show. partA may be
// true only together with cloudsA, and partB only with cloudsB, since the direction checks look
// the cloud up again without testing it for null.
struct HeroLevelCase {
    int heroLevel;
    bool yun1, yun2; // flags before entry
    bool area2Open, area3Open;
    bool cloudsA, cloudsB; // shown at all
    bool partA, partB;     // parting (moving) rather than still
};

class MapByHeroLevel : public LevelSceneTest, public ::testing::WithParamInterface<HeroLevelCase> {};

TEST_P(MapByHeroLevel, OpensAreasAndPartsCloudsOncePerInstall) {
    const HeroLevelCase c = GetParam();
    // All four values must be stored before the map opens: the level decides which areas are open,
    // the two flags whether their clouds have parted before, and the guide flag keeps the tutorial
    // out.
    store().setInt(profile::HEROLV, c.heroLevel);
    store().setBool(profile::first_yun1, c.yun1);
    store().setBool(profile::first_yun2, c.yun2);
    store().setBool(profile::Newbie_guide[6], true);
    LevelScene* map = openMap();

    EXPECT_TRUE(map->areaButton(1)->isEnabled());
    EXPECT_EQ(map->areaButton(2)->isEnabled(), c.area2Open);
    EXPECT_EQ(map->areaButton(3)->isEnabled(), c.area3Open);
    // ASSERT rather than EXPECT, because the lines below dereference the cloud whenever the row
    // says it is there.
    ASSERT_EQ(map->lockCloud('A', 0) != nullptr, c.cloudsA);
    ASSERT_EQ(map->lockCloud('B', 0) != nullptr, c.cloudsB);
    // Taken after the map's first frame and before the wait, so a parting cloud still has way to
    // go. A missing cloud gets a dummy position that no later check reads.
    const glen::Vec2 a0 = c.cloudsA ? map->lockCloud('A', 0)->getPosition() : glen::Vec2{};
    const glen::Vec2 b0 = c.cloudsB ? map->lockCloud('B', 0)->getPosition() : glen::Vec2{};
    // Long enough for a parting to show. The clouds are looked up again afterwards, so a parted
    // cloud must still be in the tree at this point.
    wait(3);
    if (c.cloudsA) {
        EXPECT_EQ(map->lockCloud('A', 0)->getPosition().x != a0.x, c.partA);
    }
    if (c.cloudsB) {
        EXPECT_EQ(map->lockCloud('B', 0)->getPosition().x != b0.x, c.partB);
    }
    if (c.partA) {
        EXPECT_LT(map->lockCloud('A', 0)->getPosition().x, a0.x);
    } // area 2's first cloud goes left
    if (c.partB) {
        EXPECT_GT(map->lockCloud('B', 0)->getPosition().x, b0.x);
    } // area 3's goes right
    // Each flag is raised by the visit that parts its clouds and otherwise keeps its value. With
    // level 1 and both flags clear, the first becomes true and the second stays false; with level
    // 2 and only the first set, both end up true.
    EXPECT_EQ(store().getBool(profile::first_yun1, false), c.yun1 || c.heroLevel == 1);
    EXPECT_EQ(store().getBool(profile::first_yun2, false), c.yun2 || c.heroLevel >= 2);
}

// Stored level n opens the areas up to n + 1. The rows go through a player's progress: level 0
// with both cloud groups still, level 1 with area 2 parting, level 1 again with those clouds gone,
// level 2 with area 3 parting, and level 2 again with no clouds at all.
INSTANTIATE_TEST_SUITE_P(HeroLevels, MapByHeroLevel,
                         ::testing::Values(HeroLevelCase{0, false, false, false, false, true, true, false, false},
                                           HeroLevelCase{1, false, false, true, false, true, true, true, false},
                                           HeroLevelCase{1, true, false, true, false, false, true, false, false},
                                           HeroLevelCase{2, true, false, true, true, false, true, false, true},
                                           HeroLevelCase{2, true, true, true, true, false, false, false, false}));

TEST_F(LevelSceneTest, RememberedAreaIsClampedToTheOpenAreasAndShownChosen) {
    store().setInt(profile::HEROLV, 1);
    store().setBool(profile::Newbie_guide[6], true);
    // Stored level 1 opens areas 1 and 2, so a remembered 3 comes down to 2, the highest open one.
    data()->g_area = 3;
    LevelScene* map = openMap();
    EXPECT_EQ(data()->g_area, 2);
    EXPECT_TRUE(named<glen::Menu>(map, "modeMenu")->isEnabled());
    // The chosen island's own button is hidden and the highlight picture stands in for it; the
    // other open island keeps its button.
    EXPECT_FALSE(map->areaButton(2)->isVisible());
    EXPECT_TRUE(map->areaButton(1)->isVisible());
    EXPECT_TRUE(named<glen::Sprite>(map, "areaHighlight")->isVisible());
    EXPECT_EQ(named<glen::Sprite>(map, "areaHighlight")->textureName(), "level2_d.png");
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaNameLabel")->getString(), "LV.2  巨木森林");
    // The plaque unfolds and the mode button fades in over time, so their final values can be read
    // only after a wait.
    wait(0.5);
    EXPECT_FLOAT_EQ(named<glen::Sprite>(map, "areaPlaque")->getScaleY(), 1.0f);
    EXPECT_EQ(named<glen::MenuItem>(map, "normalModeButton")->getOpacity(), 255);
}

TEST_F(LevelSceneTest, NoRememberedAreaLeavesModesClosedUntilAnAreaIsPicked) {
    store().setBool(profile::Newbie_guide[6], true);
    // With no area in the game data and none stored in the fresh profile, the map has nothing to
    // restore and must wait for a tap.
    data()->g_area = 0;
    LevelScene* map = openMap();
    EXPECT_FALSE(named<glen::Menu>(map, "modeMenu")->isEnabled());
    EXPECT_FALSE(named<glen::Sprite>(map, "areaHighlight")->isVisible());
    EXPECT_FLOAT_EQ(named<glen::Sprite>(map, "areaPlaque")->getScaleY(), 0.0f);
    wait(1);
    tapNode(named<glen::MenuItem>(map, "normalModeButton")); // closed: nothing opens
    // Gives a search that was wrongly opened time to join the tree before its absence is checked.
    frames(2);
    EXPECT_EQ(childOf<SearchScene>(map), nullptr);

    wait(3); // a locked area does not react either
    // HEROLV was not set, so area 2 is still locked and the tap must leave g_area at 0.
    tapNode(map->areaButton(2));
    EXPECT_EQ(data()->g_area, 0);
    tapNode(map->areaButton(1));
    EXPECT_EQ(data()->g_area, 1);
    EXPECT_TRUE(named<glen::Menu>(map, "modeMenu")->isEnabled());
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaNameLabel")->getString(), "LV.1  红岩荒野");
    // The mode button is tapped once the plaque has had time to unfold.
    wait(0.5);
    tapNode(named<glen::MenuItem>(map, "normalModeButton"));
    frames(1);
    EXPECT_NE(childOf<SearchScene>(map), nullptr);
}

TEST_F(LevelSceneTest, FreshPlayerGetsTheTutorialWhichAnyTapFinishes) {
    // Neither the guide flag nor a hero level is stored, so only area 1 is open and the tutorial
    // is still due.
    data()->g_area = 3; // clamped to 1, which starts the tutorial
    LevelScene* map = openMap();
    EXPECT_EQ(data()->g_area, 1);
    ASSERT_NE(named<glen::Menu>(map, "tutorialMenu"), nullptr);
    // The point lies on no particular button: the first tutorial page closes on a tap anywhere,
    // and closing it is what stores the guide flag.
    host().tap({600, 600});
    EXPECT_EQ(named<glen::Menu>(map, "tutorialMenu"), nullptr);
    EXPECT_TRUE(store().getBool(profile::Newbie_guide[6], false));
    // The second page keeps its tap: the mode button under it only reacts to the next one.
    HelpLayer* page = childOf<HelpLayer>(map);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->swallows);
    wait(0.5);
    tapNode(named<glen::MenuItem>(map, "normalModeButton"));
    // The first tap closed the page and went no further. Only the second one, with nothing above
    // the button, opens the search.
    EXPECT_EQ(childOf<HelpLayer>(map), nullptr);
    EXPECT_EQ(childOf<SearchScene>(map), nullptr);
    tapNode(named<glen::MenuItem>(map, "normalModeButton"));
    EXPECT_NE(childOf<SearchScene>(map), nullptr);
}

TEST_F(LevelSceneTest, EndlessModeGoesStraightIntoBattleWithAnEnemyOfTheArea) {
    store().setBool(profile::Newbie_guide[6], true);
    store().setInt(profile::HEROLV, 1);
    store().setBool(profile::first_yun1, true);
    store().setBool(profile::ISCATCH, true);
    // A returning player: the scripted first battle is behind them.
    store().setInt(profile::STARTNUM, 3);
    data()->g_area = 2;
    // What an earlier normal battle left behind: its mode, enemy and odds.
    data()->g_wjms = false;
    // Both leftovers lie outside what this run may produce, an id from 36 to 70 and a rate of 100,
    // so a value that was not refreshed fails the checks.
    data()->g_enemyId = 0;
    data()->g_catchRate = 1;
    LevelScene* map = openMap();
    wait(0.5);
    tapNode(named<glen::MenuItem>(map, "endlessModeButton"));
    EXPECT_TRUE(data()->g_wjms);
    // Area 2 draws from (2 - 1) * 36 = 36 up to 36 + 34 = 70. These checks come straight after the
    // tap, before the scene changes, because the battle has to be built from values already drawn.
    EXPECT_GE(data()->g_enemyId, 36);
    EXPECT_LE(data()->g_enemyId, 70);
    EXPECT_EQ(data()->g_catchRate, 100);
    EXPECT_EQ(childOf<SearchScene>(map), nullptr);
    // Covers the scene transition; before it ends the running scene need not be the battle's.
    wait(1.2);
    auto* running = glen::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    auto* main = childOf<GameMain>(running);
    ASSERT_NE(main, nullptr);
    // The battle was built for the endless run with the enemy just drawn: its
    // level is the area's, and the capture button shows the odds of this run.
    GameLayer* battle = main->battleLayer();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(data()->enemydata.level, 2);
    ASSERT_NE(battle->catchItem, nullptr);
    // The odds are visible only as a picture on the button, so its children are searched for one
    // whose texture name contains the guaranteed capture icon.
    bool guaranteedIcon = false;
    for (const auto& c : battle->catchItem->getChildren())
        guaranteedIcon = guaranteedIcon || c->textureName().find("catch_s_100.png") != std::string::npos;
    EXPECT_TRUE(guaranteedIcon);
}

TEST_F(LevelSceneTest, NextPlayReopensTheSearchWithoutTheTutorial) {
    data()->g_area = 1;
    // The guide flag is left unset on purpose. Entry through g_nextPlay must pass the tutorial
    // over without marking it as read, so the flag is still false at the end.
    data()->g_nextPlay = true;
    LevelScene* map = openMap();
    EXPECT_NE(childOf<SearchScene>(map), nullptr);
    EXPECT_EQ(named<glen::Menu>(map, "tutorialMenu"), nullptr);
    EXPECT_FALSE(store().getBool(profile::Newbie_guide[6], false));
}

TEST_F(LevelSceneTest, CountersRollTowardTheStoredBalances) {
    store().setBool(profile::Newbie_guide[6], true);
    store().setInt(profile::MYZOBEAN, -3);
    LevelScene* map = openMap();                        // one frame has run
    // The fallback of 7 tells a written 0 apart from a missing key, which would read back as 7.
    EXPECT_EQ(store().getInt(profile::MYZOBEAN, 7), 0); // a negative balance is written back as 0
    // Stored after the map's first frame, so the label still stands at 0 and the three frames
    // below are its first three steps.
    store().setInt(profile::MYDIAMOND, 5000);
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        frames(1);
        shown.push_back(std::stoi(named<glen::LabelAtlas>(map, "diamondLabel")->getString()));
    }
    // Each frame adds a tenth of what is left: 5000 / 10 = 500, then 4500 / 10 = 450 gives 950,
    // then 4050 / 10 = 405 gives 1355.
    EXPECT_EQ(shown, (std::vector<int>{500, 950, 1355}));
    // A gap of 15 gives 15 / 10 = 1. Below a gap of 10 the tenth would be 0 and the counter would
    // stall, so a step is at least one unit: 5003 moves to 5002. At the target it stays put, and
    // going down from 100 to 0 takes off 10.
    EXPECT_EQ(countup::step(4985, 5000), 4986);
    EXPECT_EQ(countup::step(5003, 5000), 5002);
    EXPECT_EQ(countup::step(5000, 5000), 5000);
    EXPECT_EQ(countup::step(100, 0), 90);
    // Ends a whole int range apart still step a tenth of the way.
    EXPECT_EQ(countup::step(INT_MIN, INT_MAX), INT_MIN + 429496729);
    // The gap is 4294967295, which does not fit an int, so the step must work in a wider type; a
    // tenth of it is 429496729.
    EXPECT_EQ(countup::step(INT_MAX, INT_MIN), INT_MAX - 429496729);
}

TEST_F(LevelSceneTest, SkyStripsDriftHalfAUnitAFrameAndWrap) {
    store().setBool(profile::Newbie_guide[6], true);
    LevelScene* map = openMap();
    glen::Sprite* stripA = named<glen::Sprite>(map, "cloudStrip1");
    glen::Sprite* stripB = named<glen::Sprite>(map, "cloudStrip2");
    const float a0 = stripA->getPositionX(), b0 = stripB->getPositionX();
    // Ten frames at half a unit each move both strips 5 to the left.
    frames(10);
    EXPECT_FLOAT_EQ(stripA->getPositionX(), a0 - 5);
    EXPECT_FLOAT_EQ(stripB->getPositionX(), b0 - 5);
    // Strip A stands 1280 left of its track, which wraps from 0 to 2560;
    // strip B's track wraps from -1280 to 1280.
    frames(static_cast<int>((stripA->getPositionX() + 1280) / 0.5f));
    // The frames just run were the distance left to the end of the track divided by 0.5, so strip
    // A reaches track position 0 exactly and wraps to 2560, which is 1280 on screen.
    EXPECT_FLOAT_EQ(stripA->getPositionX(), 2560.0f - 1280);
    EXPECT_FLOAT_EQ(stripB->getPositionX(), 0.0f);
}

TEST_F(LevelSceneTest, CrownLightsWhileABoostIsLeft) {
    store().setBool(profile::Newbie_guide[6], true);
    LevelScene* map = openMap();
    EXPECT_EQ(named<glen::Sprite>(map, "vipCrown")->textureName(), "vip_huangguan2.png");
    // Changed while the map is open: the crown follows the stored count on the next frame, without
    // reopening the map.
    store().setInt(profile::DOUBLEEXP, 3);
    frames(1);
    EXPECT_EQ(named<glen::Sprite>(map, "vipCrown")->textureName(), "vip_huangguan1.png");
}

TEST_F(LevelSceneTest, EnemyOfTheNextBattleFollowsAreaAndCaptureMode) {
    store().setBool(profile::Newbie_guide[6], true);
    LevelScene* map = openMap();
    // Lowest and highest id an area may draw. Each area spans 36 ids and starts at (area - 1) *
    // 36, but the draw stops at an offset of 34, so 35 and 71 do not come up.
    struct Range {
        int area, low, high;
    };
    for (Range r : {Range{1, 0, 34}, Range{2, 36, 70}, Range{3, 72, 106}}) {
        data()->g_area = r.area;
        // Both start outside every range, so the first draw replaces them. With 35 possible ids,
        // 2000 draws are ample to meet both ends.
        int seenLow = 1000, seenHigh = -1;
        for (int i = 0; i < 2000; ++i) {
            map->findEnemyPet();
            seenLow = std::min(seenLow, data()->g_enemyId);
            seenHigh = std::max(seenHigh, data()->g_enemyId);
        }
        EXPECT_EQ(seenLow, r.low) << "area " << r.area;
        EXPECT_EQ(seenHigh, r.high) << "area " << r.area;
    }
    // An area without a range leaves the enemy id as it was, while the capture rate is still set
    // from ISCATCH: 100 when true, 1 when false.
    data()->g_area = 7;
    data()->g_enemyId = 42;
    store().setBool(profile::ISCATCH, true);
    map->findEnemyPet();
    EXPECT_EQ(data()->g_enemyId, 42);
    EXPECT_EQ(data()->g_catchRate, 100);
    store().setBool(profile::ISCATCH, false);
    map->findEnemyPet();
    EXPECT_EQ(data()->g_catchRate, 1);
}

TEST_F(LevelSceneTest, BackOpensTheExitPromptAndASecondBackClosesIt) {
    store().setBool(profile::Newbie_guide[6], true);
    LevelScene* map = openMap();
    back();
    ExitLayer* prompt = childOf<ExitLayer>(map);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->getZOrder(), 999);
    // The map gives up the Back key while the prompt is up, so that the second Back reaches the
    // prompt and does not open another one.
    EXPECT_FALSE(map->isKeypadEnabled());
    // The prompt fades in to an opacity of 200, not 255, and closes with a short animation of its
    // own, hence the two waits.
    wait(0.6);
    EXPECT_EQ(prompt->getOpacity(), 200);
    back();
    wait(0.3);
    EXPECT_EQ(childOf<ExitLayer>(map), nullptr);
    EXPECT_TRUE(map->isKeypadEnabled());
    EXPECT_FALSE(glen::Director::getInstance()->hasEnded());

    // The fixture also starts with this false, yet the first Back worked, so opening the map must
    // have raised it.
    data()->g_noPopup = false; // a popup is open: Back is the popup's
    back();
    EXPECT_EQ(childOf<ExitLayer>(map), nullptr);
}

TEST_F(LevelSceneTest, ExitPromptConfirmEndsTheGame) {
    store().setBool(profile::Newbie_guide[6], true);
    LevelScene* map = openMap();
    back();
    wait(0.6);
    ExitLayer* prompt = childOf<ExitLayer>(map);
    ASSERT_NE(prompt, nullptr);
    // Taps outside the buttons are swallowed by the prompt.
    host().tap({320, 1100});
    // Checked before confirming, so that the end seen below can come only from the callback.
    EXPECT_FALSE(glen::Director::getInstance()->hasEnded());
    prompt->menuCloseCallback();
    EXPECT_TRUE(glen::Director::getInstance()->hasEnded());
}

TEST_F(LevelSceneTest, EntryWithoutAnAccountSkipsThePackOffersAndKeepsStateOnFailedAnswers) {
    store().setBool(profile::Newbie_guide[6], true);
    data()->g_showBulletin = true;
    // Recognisable values for the bulletin and the odds: a failed answer that overwrote or cleared
    // either would show in the last two checks.
    data()->bulletinStr = "kept";
    data()->g_drawOdds = {1, 2, 3, 4, 5, 6, 7, 8};
    LevelScene* map = openMap();
    frames(2); // the answers (here: no service) arrive between frames
    // The request to show the bulletin is used up on entry, even though no bulletin text arrives.
    EXPECT_FALSE(data()->g_showBulletin);
    EXPECT_FALSE(map->getGiftGlow()->isVisible());
    EXPECT_EQ(data()->bulletinStr, "kept");
    EXPECT_EQ(data()->g_drawOdds, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(LevelSceneTest, HeroPetAndBagButtonsOpenTheSquadScreenOnTheirPanel) {
    store().setBool(profile::Newbie_guide[6], true);
    struct Case {
        // picture finds the button on the map, configTab is the value it leaves in g_configTab,
        // and tab is the number in the name of the squad screen's tab node.
        const char* picture;
        int configTab, tab;
    };
    for (Case c :
         {Case{"level_jues.png", 1, 11}, Case{"level_zhanchong.png", 2, 22}, Case{"level_beibao.png", 3, 44}}) {
        auto recording = std::make_unique<RecordingHostBridge>();
        // Kept before the move, as install() takes ownership. The pointer must not be used once
        // the bridge is uninstalled at the end of the round.
        RecordingHostBridge* bridge = recording.get();
        HostBridge::install(std::move(recording));
        // Reset each round, so a value left by the previous button cannot satisfy the check.
        data()->g_configTab = 0;
        LevelScene* map = openMap();
        wait(1);
        glen::MenuItem* button = buttonShowing(map, c.picture);
        ASSERT_NE(button, nullptr) << c.picture;
        tapNode(button);
        EXPECT_EQ(data()->g_configTab, c.configTab) << c.picture;
        wait(1.2); // the fade
        ConfigScene* squad = childOf<ConfigScene>(glen::Director::getInstance()->getRunningScene());
        ASSERT_NE(squad, nullptr) << c.picture;
        // The open panel's tab is the one raised to z-order 110.
        EXPECT_EQ(named<glen::MenuItem>(squad, "tab" + std::to_string(c.tab))->getZOrder(), 110) << c.picture;
        EXPECT_TRUE(bridge->calls().empty()) << c.picture; // no toast
        HostBridge::install(nullptr);
    }
}

TEST_F(LevelSceneTest, ALockedIslandSaysAtWhichHeroLevelItOpens) {
    store().setBool(profile::Newbie_guide[6], true);
    auto recording = std::make_unique<RecordingHostBridge>();
    RecordingHostBridge* bridge = recording.get();
    HostBridge::install(std::move(recording));
    data()->g_area = 1;
    LevelScene* map = openMap();
    wait(1);
    for (int area : {2, 3}) {
        tapNode(map->areaButton(area));
        frames(1);
        // The level named in the message equals the area's number, one above the stored HEROLV
        // that opens it: area 2 opens at a stored 1, area 3 at a stored 2.
        EXPECT_EQ(bridge->lastToast(), "英雄等级达到 " + std::to_string(area) + " 级时开放") << area;
        EXPECT_EQ(data()->g_area, 1) << area; // still locked: nothing chosen
    }
    HostBridge::install(nullptr);
}

TEST_F(LevelSceneTest, AnOpenIslandHasNoLockAndIsChosenAsBefore) {
    store().setBool(profile::Newbie_guide[6], true);
    // Stored level 2 opens all three areas, so area 3 can be picked and no toast may appear.
    store().setInt(profile::HEROLV, 2);
    auto recording = std::make_unique<RecordingHostBridge>();
    RecordingHostBridge* bridge = recording.get();
    HostBridge::install(std::move(recording));
    data()->g_area = 1;
    LevelScene* map = openMap();
    wait(1);
    tapNode(map->areaButton(3));
    frames(1);
    EXPECT_EQ(data()->g_area, 3);
    EXPECT_EQ(bridge->lastToast(), "");
    HostBridge::install(nullptr);
}

// The tutorial battle puts a new player on the first island: the hint still
// shows on that first visit (over the map, clear of the plaque) and the next
// visit opens on the same island without it.
TEST_F(LevelSceneTest, TheAreaHintShowsOnTheFirstVisitAndNotTheNext) {
    data()->g_area = 1; // as the tutorial battle leaves it
    LevelScene* map = openMap();
    ASSERT_NE(named<glen::LabelTTF>(map, "areaHint"), nullptr);
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaHint")->getString(), "点击岛屿，选择冒险区域");
    EXPECT_TRUE(named<glen::Menu>(map, "modeMenu")->isEnabled());
    // With an area already chosen the plaque is unfolded, so the hint moves to a height clear of
    // it.
    EXPECT_FLOAT_EQ(named<glen::LabelTTF>(map, "areaHint")->getPositionY(), LevelScene::kAreaHintOverPlaqueY);
    host().tap({600, 600}); // both tutorial pages
    wait(0.5);
    host().tap({600, 600});
    wait(0.5);
    EXPECT_EQ(childOf<HelpLayer>(map), nullptr);
    EXPECT_NE(named<glen::LabelTTF>(map, "areaHint"), nullptr); // still there once the tutorial is read

    // No island was tapped, so area 1 can come back only because the first visit stored it in
    // LASTAREA.
    data()->g_area = 0; // a relaunch
    map = openMap();
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaHint"), nullptr);
    EXPECT_EQ(data()->g_area, 1);
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaNameLabel")->getString(), LevelScene::areaName(1));

    // On a first visit, choosing an island takes the hint away.
    store().setInt(profile::LASTAREA, 0);
    store().setInt(profile::HEROLV, 1);
    data()->g_area = 1;
    map = openMap();
    ASSERT_NE(named<glen::LabelTTF>(map, "areaHint"), nullptr);
    wait(1);
    tapNode(map->areaButton(2));
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaHint"), nullptr);
    EXPECT_EQ(store().getInt(profile::LASTAREA, 0), 2);
}

TEST_F(LevelSceneTest, ARelaunchOpensOnTheLastAreaChosenOrAsksForOne) {
    store().setBool(profile::Newbie_guide[6], true);
    store().setInt(profile::HEROLV, 1);
    data()->g_area = 0; // a fresh process
    LevelScene* map = openMap();
    ASSERT_NE(named<glen::LabelTTF>(map, "areaHint"), nullptr);
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaHint")->getString(), "点击岛屿，选择冒险区域");
    wait(1);
    tapNode(map->areaButton(2));
    EXPECT_EQ(named<glen::LabelTTF>(map, "areaHint"), nullptr);
    EXPECT_EQ(store().getInt(profile::LASTAREA, 0), 2);

    // Remembered area, stored level, area expected to open. 2 at level 1 is open and stays; 3 at
    // level 0 is cut to 1; 0 stays 0 even at level 2, because nothing was chosen, so the modes
    // stay closed and the hint appears.
    struct Case {
        int last, heroLevel, opened;
    };
    // The remembered area is kept within the open ones like any other.
    for (Case c : {Case{2, 1, 2}, Case{3, 0, 1}, Case{0, 2, 0}}) {
        SCOPED_TRACE(c.last);
        store().setInt(profile::LASTAREA, c.last);
        store().setInt(profile::HEROLV, c.heroLevel);
        data()->g_area = 0;
        map = openMap();
        EXPECT_EQ(data()->g_area, c.opened);
        EXPECT_EQ(named<glen::Menu>(map, "modeMenu")->isEnabled(), c.opened != 0);
        EXPECT_EQ(named<glen::LabelTTF>(map, "areaHint") != nullptr, c.opened == 0);
        if (c.opened) {
            EXPECT_EQ(named<glen::LabelTTF>(map, "areaNameLabel")->getString(), LevelScene::areaName(c.opened));
        }
    }
}
