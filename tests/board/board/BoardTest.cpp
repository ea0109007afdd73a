#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "board/MenuSkillItem.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "director/TransitionFade.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "store/ShopLayer.h"
#include "support/BattleFixture.h"

namespace {

struct CellCase {
    float x, y;
    int column, row;
    bool onBoard;
};

class Board : public BattleFixture {};

TEST_F(Board, CellLookupTruncatesAndRejectsCellsOffTheBoard) {
    startBattle();
    const CellCase cases[] = {
        {57, 72, 0, 0, true},                             // centre of the bottom-left stone
        {10, 72, 0, 0, true},                             // left margin truncates toward zero
        {-40, 72, 0, 0, true},                            // still column 0 by truncation
        {143, 121, 1, 0, true},                           // odd column: rows start 80 up
        {143, 60, 1, 0, true},                            // below the odd column's start truncates to row 0
        {573, 567, 6, 5, true},                           // top-right
        {640, 300, 7, 2, false},                          // right of the board
        {300, 650, 3, 5, true},   {57, 700, 0, 7, false}, // above the board
        {-100, 72, -1, 0, false},                         // negative column
    };
    for (const auto& c : cases) {
        const Location at = battle().cellAt({c.x, c.y});
        EXPECT_EQ(at.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(at.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(battle().getStarInArray(at.column, at.row) != nullptr, c.onBoard) << c.x << "," << c.y;
    }
    EXPECT_EQ(battle().getStarInArray(0, -1), nullptr);
    EXPECT_EQ(battle().cellCentre(1, 0).y, 121);
    EXPECT_EQ(battle().cellCentre(6, 5).x, 573);
}

TEST_F(Board, TutorialBoardHasOneColourARowAndRainsInWithinItsTimes) {
    startBattle(false);
    ASSERT_EQ(battle().starArray.size(), 7u);
    const int expected[6] = {0, 1, 2, 3, 4, 0};
    for (int c = 0; c < 7; ++c) {
        ASSERT_EQ(battle().starArray[size_t(c)].size(), 6u);
        for (int r = 0; r < 6; ++r) {
            Star* s = battle().getStarInArray(c, r);
            EXPECT_EQ(s->starType, expected[r]);
            EXPECT_EQ(s->getPosition().x, battle().cellCentre(c, r).x);
            EXPECT_EQ(s->getPosition().y, battle().cellCentre(c, r).y);
        }
    }
    EXPECT_EQ(GameLayer::getRectType(-1).size.width, 0);
    const int before = battle().currentType;
    EXPECT_EQ(battle().getTheType(7), before);
}

TEST_F(Board, TouchesReachTheBoardOnlyAfterTheRegistrationDelay) {
    glen::KeyValueStore::shared().setBool(profile::Newbie_guide[0], true);
    auto scene = GameMain::scene();
    battle_ = dynamic_cast<GameMain*>(scene->getChildren().front().get())->battleLayer();
    glen::Director::getInstance()->runWithScene(scene.get());
    // Built on the scene's first frame; its moves count from the next one.
    frames(1 + 39);
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 6; ++r) {
            EXPECT_EQ(battle().getStarInArray(c, r)->getPosition().y, battle().cellCentre(c, r).y);
        }
    EXPECT_FALSE(battle().touchRegistered);
    seconds(0.5);
    EXPECT_TRUE(battle().touchRegistered);
}

struct GroupCase {
    const char* name;
    std::vector<std::string> rows; // from the top
    int column, row, expected;
};

TEST_F(Board, GroupSearchFollowsTheHexNeighbourhood) {
    startBattle();
    const GroupCase cases[] = {
        {"row of seven", {"1212121", "2121212", "1212121", "2121212", "1212121", "0000000"}, 3, 0, 7},
        // even column 0 row 1 touches (1, 0) but not (1, 2)
        {"even down-right", {"1212121", "2121212", "1212121", "3121212", "0212121", "2012121"}, 0, 1, 2},
        {"even not up-right", {"1212121", "2121212", "1012121", "0121212", "2212121", "1212121"}, 0, 2, 1},
        // odd column 1 row 1 touches (2, 2) but not (2, 0)
        {"odd up-right", {"1212121", "2121212", "1212121", "1202121", "1012121", "1212121"}, 1, 1, 2},
        {"odd not down-right", {"1212121", "2121212", "1212121", "1212121", "1012121", "1202121"}, 1, 1, 1},
    };
    for (const auto& c : cases) {
        setTypes(c.rows);
        battle().selectedStars(false);
        battle().removeArray.clear();
        const int n = battle().checkOn(c.column, c.row);
        EXPECT_EQ(n, c.expected) << c.name;
        EXPECT_EQ(int(battle().removeArray.size()), c.expected) << c.name;
        battle().selectedStars(false);
    }
}

TEST_F(Board, ClearFollowsItsTimelineAndRefills) {
    startBattle(false); // rows of one colour: row 0 is seven stones of type 0
    tapCell(3, 0);
    EXPECT_EQ(battle().selectedArray.size(), 7u);
    EXPECT_TRUE(battle().getStarInArray(3, 0)->hasSelectionFrame());
    const int scoreBefore = GameData::shareGameData()->g_score;
    battle().clearSounds();
    // Input arrives between frames: time counts from the end of the last one.
    const uint64_t start = glen::Director::getInstance()->frameCount();
    host_->touchDown(battle().cellCentre(5, 0));
    frames(1);
    EXPECT_FALSE(battle().canTouch);
    EXPECT_NE(battle().getChildByTag(GameLayer::kTouchBlockerTag), nullptr);
    EXPECT_EQ(battle().starArray[0].size(), 5u);
    host_->touchUp(battle().cellCentre(5, 0));
    const int score = GameData::shareGameData()->g_score - scoreBefore;
    EXPECT_GE(score, 100 * 28);
    EXPECT_LE(score, 199 * 28);
    // Breaks at k x 0.05 s: one pang each three frames.
    std::vector<uint64_t> breaks;
    size_t pangs = 0;
    for (int f = 0; f < 60; ++f) {
        frames(1);
        size_t now = 0;
        for (auto& s : battle().sounds())
            if (s.rfind("Sound/pang", 0) == 0) ++now;
        if (now > pangs) breaks.push_back(glen::Director::getInstance()->frameCount() - start);
        pangs = now;
        if (battle().canTouch) {
            // n x 0.1 + 0.2 s = 0.9 s = 54 frames after the clear.
            EXPECT_EQ(glen::Director::getInstance()->frameCount() - start, 54u);
            break;
        }
    }
    ASSERT_EQ(breaks.size(), 7u);
    for (size_t k = 0; k < breaks.size(); ++k) EXPECT_EQ(breaks[k], 3 * (k + 1)) << k;
    EXPECT_TRUE(battle().canTouch);
    EXPECT_EQ(battle().getChildByTag(GameLayer::kTouchBlockerTag), nullptr);
    EXPECT_EQ(battle().comboTier, 2); // seven stones: Good
    const int avg = (100 + 60) / 2;
    EXPECT_EQ(battle().comboBonus, int(float(avg) * 0.5f * 7 / 2 - float(avg)));
    EXPECT_NE(std::find(battle().sounds().begin(), battle().sounds().end(), "Sound/Good.mp3"), battle().sounds().end());
    for (int c = 0; c < 7; ++c) EXPECT_EQ(battle().starArray[size_t(c)].size(), 6u);
}

TEST_F(Board, TiersFollowTheClearSize) {
    startBattle();
    const struct { int n, tier; } cases[] = {{2, 0}, {5, 0}, {6, 2}, {8, 2}, {9, 3}, {11, 3}, {12, 5}, {5, 5}};
    for (const auto& c : cases) {
        battle().removeArray.clear();
        for (int i = 0; i < c.n; ++i) battle().removeArray.push_back({i % 7, 5 - i / 7});
        battle().removeStarsInRemoveArray();
        EXPECT_EQ(battle().comboTier, c.tier) << c.n;
        seconds(3);
    }
}

TEST_F(Board, SixteenthAndLaterBreaksAllPlayTheLastPang) {
    startBattle();
    battle().clearSounds();
    battle().removeArray.clear();
    for (int i = 0; i < 18; ++i) battle().removeArray.push_back({i % 7, 5 - i / 7});
    battle().removeStarsInRemoveArray();
    seconds(1.0);
    std::vector<std::string> pangs;
    for (auto& s : battle().sounds())
        if (s.rfind("Sound/pang", 0) == 0) pangs.push_back(s);
    ASSERT_EQ(pangs.size(), 18u);
    EXPECT_EQ(pangs[0], "Sound/pang01.mp3");
    EXPECT_EQ(pangs[13], "Sound/pang14.mp3");
    for (size_t i = 14; i < 18; ++i) EXPECT_EQ(pangs[i], "Sound/pang15.mp3");
}

TEST_F(Board, ColourWipeClearsEveryStoneOfTheTouchedType) {
    startBattle();
    setTypes({"0123401", "2340123", "4012340", "1234012", "3401234", "0123401"});
    battle().isColorClear = true;
    int zeros = 0;
    for (auto& col : battle().starArray)
        for (auto& s : col) zeros += s->starType == 0;
    const int scoreBefore = GameData::shareGameData()->g_score;
    tapCell(0, 0);
    EXPECT_FALSE(battle().isColorClear);
    int left = 0;
    for (auto& col : battle().starArray)
        for (auto& s : col) left += s->starType == 0;
    EXPECT_EQ(left, 0);
    EXPECT_GT(zeros, 5);
    EXPECT_GT(GameData::shareGameData()->g_score, scoreBefore);
}

// While a clear runs, the blocker takes the taps meant for the skill bar but
// leaves the top of the screen (pause button, shop shortcuts) usable.
TEST_F(Board, ClearBlocksTheSkillBarButNotTheTopOfTheScreen) {
    startBattle();
    setTypes({"1212121", "2121212", "1212121", "2121212", "1212121", "0000000"});
    auto logged = [this](const std::string& text) {
        int n = 0;
        for (const auto& e : battle().events()) n += e.text == text;
        return n;
    };
    const glen::Vec2 heroButton = battle().heroSkillItem1->getPosition();
    const glen::Vec2 shopShortcut{120, 1136 - 30};
    tapCell(3, 0);
    tapCell(3, 0); // clears seven stones: input is back 0.9 s later
    ASSERT_FALSE(battle().canTouch);
    host_->tap(heroButton);
    EXPECT_EQ(logged("hero skill 6"), 0);
    EXPECT_TRUE(battle().heroSkillItem1->isEnabled());
    host_->tap(shopShortcut);
    EXPECT_EQ(logged("battle shop"), 1);
    ShopLayer* shop = nullptr;
    for (auto& c : battle().getChildren())
        if (auto* s = dynamic_cast<ShopLayer*>(c.get())) shop = s;
    ASSERT_NE(shop, nullptr);
    shop->resumeCallback();
    seconds(1.0);
    ASSERT_TRUE(battle().canTouch);
    host_->tap(heroButton);
    EXPECT_EQ(logged("hero skill 6"), 1);
}

// A broken stone's spark flies to the pet button its colour charges; a colour
// no button takes (and a guard slot, although it charges from type 1) sends it
// to the gauge.
TEST_F(Board, SparkFliesToTheButtonTheStoneCharges) {
    startBattle();
    auto& pet = GameData::shareGameData()->petdata;
    const glen::Vec2 slot1 = battle().petSkillItem1->getPosition(), slot2 = battle().petSkillItem2->getPosition(),
                     slot3 = battle().petSkillItem3->getPosition();
    battle().pugongPercent = 50;
    const float gaugeY = battle().pugongBar->getPositionY();
    const float halfGauge = battle().gaugeWidth() / 2;
    const struct {
        int skills2, type;
        bool toGauge;
        glen::Vec2 button;
    } cases[] = {{2, 0, false, slot1}, {2, 1, false, slot2}, {2, 2, false, slot3}, {2, 3, true, {}}, {6, 1, true, {}}};
    for (const auto& c : cases) {
        pet.skills1 = 1, pet.skills2 = c.skills2, pet.skills3 = 3;
        const glen::Vec2 at = battle().sparkTarget(c.type);
        if (c.toGauge) {
            EXPECT_GE(at.x, halfGauge) << c.type;
            EXPECT_LT(at.x, halfGauge + 10) << c.type;
            EXPECT_EQ(at.y, gaugeY) << c.type;
        } else {
            EXPECT_EQ(at, c.button) << c.skills2 << " " << c.type;
        }
    }
}

class BattleScene : public BattleFixture {
protected:
    void picture(const char* name, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 30, 90, 160, 255));
        IMG_SavePNG(s, (dir_ / name).string().c_str());
        SDL_FreeSurface(s);
    }
};

// The area picture sits above the board background, and the board rains in only
// once the scene's entrance fade is over.
TEST_F(BattleScene, AreaPictureAboveTheBoardAndTheBoardAfterTheEntrance) {
    picture("gameBG_changj2.png", 640, 368);
    picture("gameBG.png", 640, 768);
    GameData::shareGameData()->g_area = 2;
    glen::KeyValueStore::shared().setBool(profile::Newbie_guide[0], true);
    auto scene = GameMain::scene();
    auto* main = dynamic_cast<GameMain*>(scene->getChildren().front().get());
    ASSERT_TRUE(main);
    battle_ = main->battleLayer();
    glen::Director::getInstance()->runWithScene(glen::TransitionFade::create(1.0f, scene.get()).get());

    glen::Node* background = main->getChildren().front().get();
    std::vector<std::pair<std::string, int>> pictures;
    for (const auto& child : background->getChildren()) {
        auto* sprite = dynamic_cast<glen::Sprite*>(child.get());
        ASSERT_TRUE(sprite);
        pictures.push_back({sprite->textureName(), sprite->getZOrder()});
        EXPECT_EQ(sprite->getAnchorPoint(), glen::Vec2(0, 0));
        EXPECT_EQ(sprite->getPosition(), sprite->textureName() == "gameBG.png" ? glen::Vec2(0, 0) : glen::Vec2(0, 768));
    }
    EXPECT_EQ(pictures, (std::vector<std::pair<std::string, int>>{{"gameBG_changj2.png", 5}, {"gameBG.png", 10}}));

    seconds(0.95);
    EXPECT_TRUE(battle().starArray.empty());
    seconds(0.1);
    EXPECT_EQ(battle().starArray.size(), 7u);
}

} // namespace
