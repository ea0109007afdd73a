/*
 * Exercises the enemy search that opens over the map: the timed reveal, the capture mode choice,
 * the Back key, touch blocking and the random reseed. openSearch() sets the area, opens a map and
 * starts the search through the map's own callback, so both screens are live and share the game
 * data and the store. Virtual time then decides the state: the reveal falls between 1.0 and 1.6
 * seconds after opening.
 */
#include "support/GameScreenFixture.h"

#include "NodeLookup.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Engine.h"
#include "map/ExitLayer.h"
#include "map/LevelScene.h"
#include "map/SearchScene.h"
#include "storage/KeyValueStore.h"

using glen::KeyValueStore;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
GameData* data() { return GameData::shareGameData(); }
} // namespace

class SearchSceneTest : public GameScreenFixture {
protected:
    void SetUp() override {
        GameScreenFixture::SetUp();
        // GTEST_SKIP in the base SetUp() returns from that function only, so without this check
        // the code below would go on without an engine.
        if (IsSkipped()) return;
        store().setBool(profile::Newbie_guide[6], true);
        // Level 2 opens all three areas, and the cloud flag marks their clouds as already parted.
        store().setInt(profile::HEROLV, 2);
        store().setBool(profile::first_yun2, true);
    }
    void TearDown() override {
        map_.reset();
        GameScreenFixture::TearDown();
    }
    // The map with the search opened over it, as the normal-mode button does.
    SearchScene* openSearch(int area) {
        // Set before the map is created, since entry reads it and would cut it down to the open
        // areas.
        data()->g_area = area;
        map_ = LevelScene::create();
        show(map_.get());
        map_->ptmsPlayCallback();
        frames(1);
        return childOf<SearchScene>(map_.get());
    }
    glen::Ptr<LevelScene> map_;
};

TEST_F(SearchSceneTest, RevealsAnEnemyOfTheAreaWithItsStarsAfterTheSearch) {
    for (int area : {1, 2, 3}) {
        SearchScene* search = openSearch(area);
        ASSERT_NE(search, nullptr);
        EXPECT_FALSE(search->revealed());
        wait(1.0);
        EXPECT_FALSE(search->revealed());
        wait(0.6);
        ASSERT_TRUE(search->revealed());
        const int id = data()->g_enemyId;
        // Area 3, for instance, gives 72, and so ids from 72 to 106.
        const int low = (area - 1) * 36;
        EXPECT_GE(id, low);
        EXPECT_LE(id, low + 34);
        const EnemyRecord& enemy = data()->enemydata;
        EXPECT_GE(enemy.type, 1);
        EXPECT_EQ(search->goldStars(), enemy.type);
        EXPECT_EQ(named<glen::Sprite>(search, "enemySprite")->textureName(),
                  "pet" + std::to_string(enemy.picture) + ".png");
        EXPECT_EQ(named<glen::LabelTTF>(search, "levelLabel")->getString(),
                  "猎物等级: LV " + std::to_string(enemy.level));
    }
}

TEST_F(SearchSceneTest, CaptureModeChoiceIsRememberedForTheNextSearch) {
    SearchScene* search = openSearch(1);
    wait(1.6);
    ASSERT_TRUE(search->revealed());
    const float W = 640;
    EXPECT_EQ(data()->g_catchRate, 1);
    // The glow marks the chosen mode: x = 220 for normal capture and 420 for advanced.
    EXPECT_FLOAT_EQ(named<glen::Sprite>(search, "captureGlow")->getPositionX(), W / 2 - 100);

    glen::MenuItem* advanced = nullptr;
    glen::MenuItem* normal = nullptr;
    // Told apart by tag, not by order: whatever lacks the normal tag is taken as the advanced
    // button.
    for (auto& c : named<glen::Menu>(search, "captureMenu")->getChildren()) {
        auto* item = dynamic_cast<glen::MenuItem*>(c.get());
        (item->getTag() == SearchScene::kNormalCaptureTag ? normal : advanced) = item;
    }
    ASSERT_TRUE(advanced && normal);
    tapNode(advanced);
    EXPECT_EQ(data()->g_catchRate, 100);
    EXPECT_TRUE(store().getBool(profile::ISCATCH, false));
    EXPECT_FLOAT_EQ(named<glen::Sprite>(search, "captureGlow")->getPositionX(), W / 2 + 100);

    // Closes the search, so the pointer is stale from here until it is looked up again below.
    search->resumeCallback(); // the run button
    frames(1);
    EXPECT_EQ(childOf<SearchScene>(map_.get()), nullptr);
    EXPECT_TRUE(map_->isKeypadEnabled());

    map_->ptmsPlayCallback();
    wait(1.6);
    search = childOf<SearchScene>(map_.get());
    ASSERT_TRUE(search && search->revealed());
    EXPECT_EQ(data()->g_catchRate, 100);
    EXPECT_FLOAT_EQ(named<glen::Sprite>(search, "captureGlow")->getPositionX(), W / 2 + 100);
    tapNode(normal = dynamic_cast<glen::MenuItem*>(
                named<glen::Menu>(search, "captureMenu")->getChildByTag(SearchScene::kNormalCaptureTag)));
    EXPECT_EQ(data()->g_catchRate, 1);
    // The fallback is the opposite of the expected value, here and in the check after the advanced
    // tap, so a key that was not written fails.
    EXPECT_FALSE(store().getBool(profile::ISCATCH, true));
}

TEST_F(SearchSceneTest, BackBeforeTheRevealClosesWithoutChoosingAndLeavesTheMapBackKeyAlone) {
    // Area 1 draws 0 to 34, so 99 survives only if no enemy is drawn.
    data()->g_enemyId = 99;
    SearchScene* search = openSearch(1);
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(map_->isKeypadEnabled()); // the search has the Back key
    back();
    EXPECT_EQ(childOf<SearchScene>(map_.get()), nullptr);
    EXPECT_EQ(data()->g_enemyId, 99);
    // Well past the moment of the reveal, to show that closing the search also cancelled it.
    wait(2);
    EXPECT_EQ(data()->g_enemyId, 99);                   // the reveal never runs
    EXPECT_EQ(childOf<ExitLayer>(map_.get()), nullptr); // nor did the map open its exit prompt
}

TEST_F(SearchSceneTest, TouchesBeneathTheSearchAreSwallowed) {
    SearchScene* search = openSearch(2);
    ASSERT_NE(search, nullptr);
    tapNode(map_->areaButton(1)); // would pick area 1 without the search over it
    EXPECT_EQ(data()->g_area, 2);
}

TEST_F(SearchSceneTest, RevealReseedsFromTheGamesClock) {
    glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000000));
    SearchScene* search = openSearch(1);
    wait(1.6);
    ASSERT_TRUE(search && search->revealed());
    const long afterReveal = lrand48();
    // Replays the same sequence: seed with the pinned time, skip the one number drawn after the
    // reseed, and the next must match. One more or one fewer draw in the reveal would break the
    // match.
    srand48(1700000000);
    lrand48(); // the cry
    EXPECT_EQ(lrand48(), afterReveal);
}
