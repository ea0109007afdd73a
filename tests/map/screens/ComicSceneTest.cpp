// The intro comic on the virtual clock: its timeline, the eye glow, the music,
// touches passing through, and where it leaves for after eight seconds.
#include "support/GameScreenFixture.h"

#include "board/GameMain.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "map/ComicScene.h"
#include "map/LevelScene.h"
#include "shell/Audio.h"
#include "shell/MenuGameScene.h"
#include "squad/JueseLayer.h"
#include "ui/MenuItem.h"

#include "director/Director.h"
#include "scene/ParticleSystem.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"

namespace {
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

// Finds a sprite by the frame it shows now, not the one it started with, so an animated sprite
// drops out of reach under its first name once its frame changes. Gives null when nothing matches.
glen::Sprite* panel(glen::Node* comic, const std::string& frame) {
    for (auto& c : comic->getChildren())
        if (auto* s = dynamic_cast<glen::Sprite*>(c.get()); s && s->textureName() == frame) return s;
    return nullptr;
}

// Each comparison adds 0 or 1, so this counts the direct children that are particle systems.
int particleCount(glen::Node* comic) {
    int n = 0;
    for (auto& c : comic->getChildren()) n += dynamic_cast<glen::ParticleSystem*>(c.get()) != nullptr;
    return n;
}
} // namespace

class ComicSceneTest : public GameScreenFixture {
protected:
    void SetUp() override {
        GameScreenFixture::SetUp();
        // Without a host the base set-up has not made a game to work on, so nothing more is
        // prepared.
        if (!host_) return;
        MenuGameScene::firstRunSetUp(); // record files and pet 0 in place
    }
    ComicScene* open() {
        comic_ = ComicScene::create();
        EXPECT_TRUE(comic_);
        show(comic_.get());
        return comic_.get();
    }
    // Keeps the comic alive after the director has moved on to another scene. TearDown lets go of
    // it before the base class takes down what it was built on.
    glen::Ptr<ComicScene> comic_;
    void TearDown() override {
        comic_.reset();
        GameScreenFixture::TearDown();
    }
};

TEST_F(ComicSceneTest, PanelsArriveOnTheirTimeline) {
    store().setBool(profile::ISJUES, true);
    Audio::m_pLastMusic.clear();
    ComicScene* comic = open(); // one frame: the music has started
    EXPECT_EQ(Audio::m_pLastMusic, "Sound/BeginBG.mp3");
    const glen::Size s = glen::Director::getInstance()->getWinSize();
    const float W = s.width, H = s.height;
    // The panels are sprite frames of the two sheets, in this order.
    std::vector<std::string> order;
    for (auto& c : comic->getChildren())
        if (auto* sprite = dynamic_cast<glen::Sprite*>(c.get())) order.push_back(sprite->textureName());
    ASSERT_EQ(order.size(), 11u);
    for (const char* frame : {"comic1.png", "comic_b.png", "comic_p.png", "comic2.png", "flash_00.png", "comic3.png",
                              "comic_t.png", "comic4.png", "comic_j.png", "comic_bxl.png", "comic_bxr.png"})
        EXPECT_NE(panel(comic, frame), nullptr) << frame;

    glen::Sprite* first = panel(comic, "comic1.png");
    EXPECT_EQ(first->getPosition(), (glen::Vec2{W / 2, H + 380}));
    EXPECT_EQ(panel(comic, "comic_b.png")->getScale(), 0);
    wait(1.3);
    EXPECT_NEAR(first->getPosition().y, H / 2 + 380, 11); // arrived; jumping in place
    EXPECT_EQ(particleCount(comic), 0);
    wait(0.4); // 1.7 s
    EXPECT_NEAR(panel(comic, "comic_b.png")->getScale(), 1, 0.02);
    EXPECT_LT(panel(comic, "comic_p.png")->getScale(), 1);
    wait(0.7); // 2.4 s: the eyes have arrived and glow
    EXPECT_EQ(panel(comic, "comic2.png")->getPosition(), (glen::Vec2{W / 2 + 30, H / 2 + 200}));
    EXPECT_EQ(particleCount(comic), 1);
    EXPECT_EQ(panel(comic, "flash_00.png")->getOpacity(), 0);
    wait(0.8); // 3.2 s: the flash has played its five frames and is gone
    EXPECT_EQ(panel(comic, "flash_00.png"), nullptr);
    EXPECT_EQ(panel(comic, "flash_05.png"), nullptr);
    EXPECT_EQ(panel(comic, "comic3.png")->getPosition().x, -300);
    wait(0.7); // 3.9 s
    EXPECT_EQ(panel(comic, "comic3.png")->getPosition(), (glen::Vec2{W / 2 - 20, H / 2 - 20}));
    wait(1.2); // 5.1 s
    EXPECT_EQ(panel(comic, "comic4.png")->getPosition(), (glen::Vec2{W / 2, H / 2 - 360}));
    glen::Sprite* beam = panel(comic, "comic_bxl.png");
    EXPECT_EQ(beam->getRotation(), 30);
    EXPECT_EQ(beam->getAnchorPoint(), (glen::Vec2{0.5f, 1}));
    wait(1.9); // 7.0 s: the beams have faded out while growing
    EXPECT_EQ(beam->getOpacity(), 0);
    EXPECT_GT(beam->getScale(), 1.5f);
    EXPECT_EQ(glen::Director::getInstance()->getRunningScene(), shown_.get()); // it cannot be cut short
}

// The two panels with the hero show the look chosen on the hero look screen,
// through the choice itself; the other panels are the same for both.
TEST_F(ComicSceneTest, TheHeroInThePanelsIsTheLookThePlayerChose) {
    struct Case {
        int button; // the hero look screen's tag: 1 male, 2 female
        const char* village;
        const char* chase;
        const char* other;
    } cases[] = {{1, "comic1.png", "comic3.png", "comic1_nv.png"}, {2, "comic1_nv.png", "comic3_nv.png", "comic1.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto look = JueseLayer::create();
        ASSERT_TRUE(look);
        show(look.get());
        frames(1);
        auto item = glen::MenuItem::create([](glen::MenuItem*) {});
        item->setTag(c.button);
        look->choiceback(item.get());
        ComicScene* comic = open();
        glen::Sprite* village = panel(comic, c.village);
        ASSERT_NE(village, nullptr);
        EXPECT_NE(panel(comic, c.chase), nullptr);
        EXPECT_EQ(panel(comic, c.other), nullptr);
        EXPECT_NE(panel(comic, "comic4.png"), nullptr);
        // A real frame of the sheet, the size of the panel it stands for.
        EXPECT_EQ(village->getContentSize(), (glen::Size{600, 300}));
        EXPECT_EQ(panel(comic, c.chase)->getContentSize(), (glen::Size{560, 280}));
    }
}

TEST_F(ComicSceneTest, TouchesPassThroughToNothingAndTheComicPlaysOn) {
    open();
    // The middle of the 640 x 1136 screen.
    host().tap({320, 568});
    frames(1);
    wait(6);
    EXPECT_EQ(glen::Director::getInstance()->getRunningScene(), shown_.get());
}

TEST_F(ComicSceneTest, FirstPlayLeavesForTheTutorialBattleAndIsNotShownAgain) {
    // The starting values differ from the ones expected afterwards (pet type 3 becomes 0, area 3
    // becomes 1), so the checks can't pass on leftovers.
    store().setBool(profile::oldUser, false);
    store().setInt(profile::PETTYPE, 3);
    GameData::shareGameData()->g_area = 3;
    GameData::shareGameData()->g_wjms = true;
    open();
    // The two waits straddle the eight-second mark: nothing is saved at 7.9 s, everything is at
    // 8.1 s.
    wait(7.9);
    EXPECT_FALSE(store().getBool(profile::oldUser, false));
    wait(0.2);
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
    EXPECT_EQ(store().getInt(profile::PETTYPE, -1), 0);
    GameData* d = GameData::shareGameData();
    EXPECT_EQ(d->g_area, 1);
    EXPECT_FALSE(d->g_wjms);
    EXPECT_EQ(d->g_catchRate, 100);
    // The saved values change at once, but the battle is looked for only at about 9.3 s, leaving
    // time for the scene change.
    wait(1.2);
    auto* running = glen::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(childOf<GameMain>(running), nullptr);
}

TEST_F(ComicSceneTest, ReturningPlayerSeesAllEightSecondsThenTheMapWithNothingChanged) {
    store().setBool(profile::oldUser, true);
    // A first play would reset the pet type to 0, so a 2 that survives shows that branch was not
    // taken.
    store().setInt(profile::PETTYPE, 2);
    store().setInt(profile::STARTNUM, 4);
    open();
    wait(7.9);
    EXPECT_EQ(glen::Director::getInstance()->getRunningScene(), shown_.get());
    // 7.9 s and 1.4 s give 9.3 s, the same moment at which the first-play test looks for its next
    // scene.
    wait(1.4);
    auto* running = glen::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(childOf<LevelScene>(running), nullptr);
    EXPECT_EQ(store().getInt(profile::PETTYPE, -1), 2);
    EXPECT_EQ(store().getInt(profile::STARTNUM, -1), 4);
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
}
