// The battle tutorial pages: each opens at its trigger once per installation,
// pauses the director while open, and the overlay closes on a tap in its hole.
#include "support/OutcomeFixture.h"

#include "board/MenuSkillItem.h"
#include "combat/BattleTutorial.h"
#include "combat/PauseLayer.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/HelpLayer.h"
#include "scene/ClippingNode.h"
#include "scene/LabelAtlas.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "support/EngineFixture.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
// Counts exact matches in the battle's event log. The log keeps earlier pages, so a count still at
// 1 after more triggers shows that the page did not open again.
int pagesShown(GameLayer* battle, int step) {
    int n = 0;
    for (const auto& e : battle->events()) n += e.text == "tutorial page " + std::to_string(step);
    return n;
}
} // namespace

class TutorialTest : public OutcomeFixture {
protected:
    // Taps the middle of the 640 x 1136 screen, so it works for pages whose hole covers that
    // point. The extra frame lets the close take effect before the caller checks.
    void closePage() {
        host().tap({320, 568});
        host().stepFrames(1);
    }
};

// The page's stored flag is what limits it to one showing: it is already true while the page is
// still open, so the later onPlayStart calls find nothing to do.
TEST_F(TutorialTest, FirstPageOpensWhenPlayStartsOnAFreshInstallationAndOnlyOnce) {
    startBattle(1, false, true);
    untilPlay();
    // What the start of play runs (the battle layer's start hook).
    BattleTutorial::onPlayStart(*battle());
    EXPECT_TRUE(store().getBool(profile::Newbie_guide[0], false));
    EXPECT_TRUE(Director::getInstance()->isPaused());
    auto* help = child<HelpLayer>(battle());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getZOrder(), 1000);
    EXPECT_TRUE(help->swallows);
    closePage();
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_EQ(child<HelpLayer>(battle()), nullptr);
    BattleTutorial::onPlayStart(*battle());
    BattleTutorial::onPlayStart(*battle());
    EXPECT_EQ(pagesShown(battle(), 1), 1);
}

TEST_F(TutorialTest, HeroSkillSixInTheThirdSlotOpensPageTwoAndPageFiveOnce) {
    startBattle(1, false);
    untilPlay();
    // The flag's index is the page number less one: index 1 is page 2 and index 4 is page 5.
    // Clearing these two makes both pages due again on a returning installation.
    store().setBool(profile::Newbie_guide[1], false);
    store().setBool(profile::Newbie_guide[4], false);
    // The trigger depends on which skill the slot holds, so slot 3 gets skill 6 before button 3 is
    // reported.
    store().setInt(profile::SKILL3, 6);
    BattleTutorial::onHeroButton(*battle(), 3);
    host().advance(0.15);
    EXPECT_EQ(pagesShown(battle(), 2), 1);
    closePage();
    // Page 5 follows page 2 after a short delay, and page 2 has to be closed first because an open
    // page pauses the director.
    host().advance(0.6);
    EXPECT_EQ(pagesShown(battle(), 5), 1);
    closePage();
    // Both flags are set by now, so neither the same button nor another one may bring a page back.
    // The full second outlasts both delays used above.
    BattleTutorial::onHeroButton(*battle(), 3);
    BattleTutorial::onHeroButton(*battle(), 1);
    host().advance(1.0);
    EXPECT_EQ(pagesShown(battle(), 2), 1);
    EXPECT_EQ(pagesShown(battle(), 5), 1);
}

TEST_F(TutorialTest, ADelayedPageIsSkippedOnceTheEnemyHasFallen) {
    startBattle(1, false);
    untilPlay();
    store().setBool(profile::Newbie_guide[2], false);
    // Health below zero stands for the fallen enemy. The skipped page must also leave its flag
    // unset, so that it can still be shown in a later fight.
    battle()->enemyHp = -10;
    BattleTutorial::addNewbie3(*battle());
    EXPECT_EQ(pagesShown(battle(), 3), 0);
    EXPECT_FALSE(store().getBool(profile::Newbie_guide[2], false));
}

TEST_F(TutorialTest, AfterPageFourTheNextFreeTapOpensPageSix) {
    startBattle(1, false);
    untilPlay();
    store().setBool(profile::Newbie_guide[3], false);
    store().setBool(profile::Newbie_guide[5], false);
    BattleTutorial::onPlayStart(*battle());
    // The tap catcher is in place as soon as play starts, before page 4 itself appears about a
    // third of a second later.
    ASSERT_NE(battle()->getChildByTag(BattleTutorial::kNewbieMenuTag), nullptr);
    host().advance(0.35);
    EXPECT_EQ(pagesShown(battle(), 4), 1);
    auto* help = child<HelpLayer>(battle());
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->swallows);
    // The page-4 overlay does not swallow: the same tap closes it and reaches
    // the tap catcher, which opens page 6.
    host().tap({30, 30});
    host().stepFrames(1);
    EXPECT_EQ(pagesShown(battle(), 6), 1);
    closePage();
    // Closing page 6 also ends the catcher's work, and two frames leave time for its removal. If
    // it stayed, it would go on taking taps meant for the battle.
    host().stepFrames(2);
    EXPECT_EQ(battle()->getChildByTag(BattleTutorial::kNewbieMenuTag), nullptr);
    BattleTutorial::onPlayStart(*battle());
    host().advance(0.5);
    EXPECT_EQ(pagesShown(battle(), 4), 1);
    EXPECT_EQ(pagesShown(battle(), 6), 1);
}

TEST_F(TutorialTest, ASwallowingOverlayWithASmallHoleIgnoresTapsOutsideIt) {
    writePicture("hole.png", 40, 40, {255, 255, 255, 255});
    // The hole is the picture's size plus the two margins: 40 + 10 = 50 wide and 40 + 20 = 60
    // high. Centred on (100, 100), it spans x 75 to 125 and y 70 to 130.
    auto help = HelpLayer::create(100, 100, "hole.png", 10, 20, true, true);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->holeWidth, 50);
    EXPECT_EQ(help->holeHeight, 60);
    scene()->addChild(help.get());
    // Paused by hand, as an open page would do, so that the test can see which tap resumes the
    // director.
    Director::getInstance()->pause();
    host().tap({300, 300});
    EXPECT_EQ(help->getParent(), scene());
    EXPECT_TRUE(Director::getInstance()->isPaused());
    // Inside the hole but outside the bare 40 x 40 picture, which would end at 120 in both
    // directions. This tap closes the overlay only if the margins count.
    host().tap({120, 125});
    EXPECT_EQ(help->getParent(), nullptr);
    EXPECT_FALSE(Director::getInstance()->isPaused());
}

// The overlay as it is drawn: dark everywhere but the hole when inverted.
class HelpLayerDrawing : public glen::test::EngineFixture {
protected:
    // Red sits in the top byte of the packed pixel. The scenes below are filled with pure red, so
    // this one channel tells how much the overlay darkens a point.
    uint8_t red(float x, float y) { return uint8_t(host().pixelAt({x, y}) >> 24); }
};

TEST_F(HelpLayerDrawing, AnInvertedOverlayDarkensAllButItsHole) {
    scene()->addChild(ColorLayer::create({255, 0, 0, 255}).get());
    writePicture("hole.png", 40, 40, {255, 255, 255, 255});
    auto help = HelpLayer::create(200, 300, "hole.png", 10, 20, true, true);
    ASSERT_TRUE(help);
    scene()->addChild(help.get());
    frames(1);
    EXPECT_EQ(red(200, 300), 255); // the hole's centre
    // The hole reaches 25 to each side and 30 up and down, so it ends at x 225 and y 330. This
    // point lies just within both edges, while (230, 300) and (200, 335) lie just beyond one of
    // them.
    EXPECT_EQ(red(222, 327), 255); // inside its 50 x 60 rectangle
    EXPECT_LT(red(230, 300), 40);  // just right of it
    EXPECT_LT(red(200, 335), 40);  // just above it
    EXPECT_LT(red(600, 1100), 40);
}

TEST_F(HelpLayerDrawing, AFullScreenHoleAtTheCentreDarkensNothingAndAnyTapClosesIt) {
    scene()->addChild(ColorLayer::create({255, 0, 0, 255}).get());
    writePicture("full.png", 640, 1136, {255, 255, 255, 255});
    // With no margins the hole is the picture itself, and centred here it covers the whole screen.
    // That leaves nothing to darken and no point where a tap would miss.
    auto help = HelpLayer::create(320, 568, "full.png", 0, 0, true, true);
    ASSERT_TRUE(help);
    scene()->addChild(help.get());
    frames(1);
    for (Vec2 p : {Vec2{5, 5}, Vec2{320, 568}, Vec2{635, 1130}}) EXPECT_EQ(red(p.x, p.y), 255) << p.x << "," << p.y;
    host().tap({600, 40});
    EXPECT_EQ(help->getParent(), nullptr);
}

TEST_F(HelpLayerDrawing, ASpotlightDimsAllButItsControlAndLeavesTheHoleAlone) {
    scene()->addChild(ColorLayer::create({255, 0, 0, 255}).get());
    writePicture("full.png", 640, 1136, {255, 255, 255, 255});
    auto help = HelpLayer::create(320, 568, "full.png", 0, 0, true, true);
    ASSERT_TRUE(help);
    // The lit rectangle runs from (100, 200) to (180, 260). The points checked below are its
    // centre and one 2 units in from its lower left corner.
    help->addSpotlight({100, 200, 80, 60});
    scene()->addChild(help.get());
    frames(1);
    EXPECT_EQ(red(140, 230), 255); // the lit control
    EXPECT_EQ(red(102, 202), 255);
    const uint8_t dimmed = red(500, 900); // dimmed, not blacked out
    // The range lies between the untouched 255 and the under 40 of an inverted overlay, so it
    // tells dimming from both.
    EXPECT_GT(dimmed, 60);
    EXPECT_LT(dimmed, 160);
    // The rectangle a tap must hit is still the whole screen.
    host().tap({600, 40});
    EXPECT_EQ(help->getParent(), nullptr);
}

TEST_F(TutorialTest, EveryPageLightsTheControlItTalksAbout) {
    startBattle(1, false);
    untilPlay();
    GameLayer* b = battle();
    struct Case {
        int step;
        Node* control;
    };
    // Pages 3 and 4 appear twice because their one lit rectangle has to take in two controls, and
    // each is checked separately.
    for (Case c : {Case{3, b->petSkillItem1}, Case{3, b->petSkillItem2}, Case{4, b->heroSkillItem1},
                   Case{4, b->heroSkillItem3}, Case{5, b->catchItem}, Case{6, b->timeLabel}}) {
        SCOPED_TRACE(c.step);
        ASSERT_NE(c.control, nullptr);
        // Opens the page directly, so the cases do not depend on the triggers and their delays.
        BattleTutorial::showPage(*b, c.step);
        auto* help = child<HelpLayer>(b);
        ASSERT_NE(help, nullptr);
        auto* spot = dynamic_cast<ClippingNode*>(help->getChildByTag(HelpLayer::kSpotlightTag));
        ASSERT_NE(spot, nullptr);
        Node* hole = spot->getStencil();
        // The stencil's position is used as the rectangle's lower left corner. It is compared with
        // the control's centre in world coordinates, so the page's light must fall where the
        // control really stands.
        const Rect lit{hole->getPosition(), hole->getContentSize()};
        EXPECT_TRUE(lit.containsPoint(c.control->convertToWorldSpace(
            {c.control->getContentSize().width / 2, c.control->getContentSize().height / 2})));
        // Each page has to be gone before the next case, or the lookup by type could find the old
        // overlay.
        closePage();
        EXPECT_EQ(child<HelpLayer>(b), nullptr);
    }
}

// Here the battle reaches the start of play by itself and opens page 1 without a direct call to
// onPlayStart.
TEST_F(TutorialTest, BackWhileAPageHoldsTheGameOpensNothingAndThePageStillCloses) {
    startBattle(1, false, true);
    // The pet walks in and play starts: page 1 holds the game.
    host().advance(2.7);
    ASSERT_NE(child<HelpLayer>(battle()), nullptr);
    ASSERT_TRUE(Director::getInstance()->isPaused());
    // Back must neither open a pause screen over the page nor close the page. Otherwise the pause
    // screen and the page would both be holding the game.
    host().backKey();
    host().stepFrames(2);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
    closePage();
    EXPECT_EQ(child<HelpLayer>(battle()), nullptr);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    // With the page gone, Back pauses and resume closes the pause screen.
    host().backKey();
    host().stepFrames(1);
    auto* pause = child<PauseLayer>(battle());
    ASSERT_NE(pause, nullptr);
    pause->resumeCallback();
    host().advance(0.3);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
}

TEST_F(TutorialTest, APageDueWhileThePauseScreenIsOpenWaitsForItToClose) {
    startBattle(1, false);
    untilPlay();
    // Makes page 2 due again, so that the request made during the pause has something to show.
    store().setBool(profile::Newbie_guide[1], false);
    host().backKey();
    host().stepFrames(1);
    auto* pause = child<PauseLayer>(battle());
    ASSERT_NE(pause, nullptr);
    // The end of a clear asks for page 2 while the game is paused.
    battle()->scheduleOnce(
        "addNewbie2", [this](float) { battle()->addNewbie2(); }, 0.7f);
    // More than twice the timer's 0.7 s, so the request falls due while the pause screen is open.
    // The director itself is not paused at this point, so that alone cannot be what holds the page
    // back.
    host().advance(1.5);
    EXPECT_EQ(child<HelpLayer>(battle()), nullptr);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    pause->resumeCallback();
    // Shorter than the timer's 0.7 s, so the page must come from the request already waiting. A
    // delay that began again at resume would not have run out yet.
    host().advance(0.6);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
    ASSERT_NE(child<HelpLayer>(battle()), nullptr);
    EXPECT_EQ(pagesShown(battle(), 2), 1);
    closePage();
    EXPECT_FALSE(Director::getInstance()->isPaused());
}
