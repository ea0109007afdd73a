/*
 * Checks the hero panel of the squad screen: paying diamonds for a level-up, and moving skills
 * between a list and three slots. Each test writes profile values first and then opens the panel,
 * since the panel works out its cost label and its selected slot from what is stored. Taps are
 * then sent through the fixture, and the outcome is read both from the store and from the labels.
 * Level-up results are stored at the tap, while the labels are checked only after the bar has run.
 */
#include "support/SquadFixture.h"

#include "NodeLookup.h"
#include "combat/ZsbzLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "squad/ConfigScene.h"
#include "squad/JspzLayer.h"

namespace {
GameData* data() { return GameData::shareGameData(); }
} // namespace

class JspzLayerTest : public SquadFixture {
protected:
    // Tab 1 holds the hero panel. EXPECT_NE records a failure but does not stop the test, so a
    // null still reaches the caller.
    JspzLayer* openHero() {
        ConfigScene* screen = openSquad(1);
        auto* hero = dynamic_cast<JspzLayer*>(screen ? screen->getPanel() : nullptr);
        EXPECT_NE(hero, nullptr);
        return hero;
    }
    // List entries carry their skill id as the tag and are direct children of the scroll
    // container, which tapListChild relies on.
    glen::Node* skill(JspzLayer* hero, int id) {
        return named<glen::ScrollView>(hero, "skillList")->getContainer()->getChildByTag(id);
    }
};

TEST_F(JspzLayerTest, LevelUpSpendsTheShareDueAndFinishesAfterTheBar) {
    // Level 0 needs 100 points and costs 10000 diamonds in full. With 37 points held, 63 of 100
    // are missing, so the price is 6300 and 7000 - 6300 leaves 700.
    store().setInt(profile::HEROLV, 0);
    store().setInt(profile::MYEXP, 37);
    store().setInt(profile::MYDIAMOND, 7000);
    JspzLayer* hero = openHero();
    EXPECT_EQ(named<glen::LabelTTF>(hero, "costLabel")->getString(), "(所需6300钻石)");
    tapButton(named<glen::MenuItem>(hero, "levelUpButton"));
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 700);
    EXPECT_EQ(store().getInt(profile::HEROLV), 1);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(store().getInt(profile::MYEXP, -1), 0);
    EXPECT_FALSE(hero->isReady());
    tapButton(named<glen::MenuItem>(hero, "levelUpButton")); // busy: nothing
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 700);
    wait(1.6);
    EXPECT_TRUE(hero->isReady());
    EXPECT_EQ(store().getInt(profile::MYEXP), 0);
    EXPECT_EQ(named<glen::LabelAtlas>(hero, "levelLabel")->getString(), "2");
    EXPECT_EQ(named<glen::LabelAtlas>(hero, "expLabel")->getString(), "-.0/500");
    EXPECT_EQ(named<glen::LabelTTF>(hero, "costLabel")->getString(), "(所需100000钻石)");
}

TEST_F(JspzLayerTest, LeavingDuringTheLevelUpKeepsItWhole) {
    // 40 of 100 points are missing, so the level costs 4000 and 1000 of the 5000 remain.
    store().setInt(profile::MYEXP, 60);
    store().setInt(profile::MYDIAMOND, 5000);
    JspzLayer* hero = openHero();
    tapButton(named<glen::MenuItem>(hero, "levelUpButton"));
    wait(0.5);
    // Leaves the panel 0.5 seconds into a bar that the other tests give 1.6 seconds, so the stored
    // result must not depend on the bar reaching its end.
    tapButton(named<glen::MenuItem>(squad(), "tab22"));
    wait(2);
    EXPECT_EQ(store().getInt(profile::HEROLV), 1);
    EXPECT_EQ(store().getInt(profile::MYEXP, -1), 0);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 1000);
    tapButton(named<glen::MenuItem>(squad(), "tab11"));
    // Coming back to the tab needs a fresh lookup; the pointer taken before the tab change must
    // not be used again.
    hero = dynamic_cast<JspzLayer*>(squad()->getPanel());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(named<glen::LabelTTF>(hero, "costLabel")->getString(), "(所需100000钻石)");
}

TEST_F(JspzLayerTest, AFullBarIsFreeAndTheTopLevelIsClosed) {
    store().setInt(profile::HEROLV, 1);
    // 600 points are more than the 500 this level needs. The missing share is held at zero, so the
    // price is 0 and not negative.
    store().setInt(profile::MYEXP, 600);
    store().setInt(profile::MYDIAMOND, 0);
    JspzLayer* hero = openHero();
    EXPECT_EQ(named<glen::LabelTTF>(hero, "costLabel")->getString(), "(所需0钻石)");
    tapButton(named<glen::MenuItem>(hero, "levelUpButton"));
    wait(1.6);
    EXPECT_EQ(store().getInt(profile::HEROLV), 2);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 0);
    EXPECT_EQ(named<glen::LabelTTF>(hero, "costLabel")->getString(), "(您当前已满级)");
    EXPECT_FALSE(named<glen::MenuItem>(hero, "levelUpButton")->isEnabled());

    // The stored level is still 2 from the first half, so this opens the panel at the top level
    // with leftover points.
    store().setInt(profile::MYEXP, 40);
    hero = openHero();
    EXPECT_EQ(store().getInt(profile::MYEXP, -1), 0); // held at 0 at the top
    EXPECT_FALSE(named<glen::MenuItem>(hero, "levelUpButton")->isEnabled());
    EXPECT_EQ(named<glen::LabelTTF>(hero, "costLabel")->getString(), "(您当前已满级)");
}

TEST_F(JspzLayerTest, NotEnoughDiamondsOpensThePromptAndWritesNothing) {
    // One diamond short of the 10000 that level 0 costs with no points.
    store().setInt(profile::MYDIAMOND, 9999);
    JspzLayer* hero = openHero();
    const Snapshot before = snapshot();
    tapButton(named<glen::MenuItem>(hero, "levelUpButton"));
    auto* prompt = findIn<ZsbzLayer>(hero);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->promptType, ZsbzLayer::kNotEnoughDiamonds);
    EXPECT_EQ(prompt->getZOrder(), 1000);
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(JspzLayerTest, SlotsEmptyAndFillFromTheList) {
    // The fixture fills the slots with 6, 5 and 4; clearing the second makes it the only empty
    // one.
    store().setInt(profile::SKILL2, 0);
    JspzLayer* hero = openHero();
    EXPECT_EQ(hero->getSelectedSlot(), 2); // the first empty slot
    EXPECT_TRUE(named<glen::Sprite>(hero, "marker")->isVisible());
    tapListChild(skill(hero, 5));
    EXPECT_EQ(store().getInt(profile::SKILL2), 5);
    EXPECT_EQ(data()->g_skill2, 5);
    EXPECT_EQ(hero->getSelectedSlot(), 0);
    EXPECT_FALSE(named<glen::Sprite>(hero, "marker")->isVisible());

    // Nothing selected: a skill tap changes no slot.
    const Snapshot before = snapshot();
    tapListChild(skill(hero, 6));
    EXPECT_TRUE(snapshot() == before);

    // Tapping a filled slot empties it and selects it in one step, so the next skill tap has a
    // target.
    tapButton(named<glen::MenuItem>(hero, "slotButton1"));
    EXPECT_EQ(hero->getSelectedSlot(), 1);
    EXPECT_EQ(store().getInt(profile::SKILL1, -1), 0);
    EXPECT_EQ(data()->g_skill1, 0);
    // A drag across the list scrolls and fills nothing.
    dragFrom(skill(hero, 6), -120);
    EXPECT_EQ(store().getInt(profile::SKILL1, -1), 0);
    EXPECT_EQ(hero->getSelectedSlot(), 1);
    // The drag has moved the list, so it is put back to its top before the next tap.
    named<glen::ScrollView>(hero, "skillList")
        ->setContentOffset(named<glen::ScrollView>(hero, "skillList")->minContainerOffset());
    frames(1);
    tapListChild(skill(hero, 4));
    EXPECT_EQ(store().getInt(profile::SKILL1), 4);
    EXPECT_EQ(store().getInt(profile::SKILL2), 5); // the same skill may sit twice
    EXPECT_EQ(store().getInt(profile::SKILL3), 4);
    EXPECT_EQ(hero->getSelectedSlot(), 0);
}

TEST_F(JspzLayerTest, SkillListOpensAtItsTopWithSkillSixFirst) {
    JspzLayer* hero = openHero();
    glen::ScrollView* list = named<glen::ScrollView>(hero, "skillList");
    // The smallest offset pushes the container down as far as it goes, which lines up its top edge
    // with the top of the view.
    EXPECT_EQ(list->getContentOffset().y, list->minContainerOffset().y);
    EXPECT_EQ(list->getContainerSize().height, 980);
    EXPECT_GT(skill(hero, 6)->getPositionY(), skill(hero, 1)->getPositionY());
    ASSERT_NE(list->getScrollBar(), nullptr);
    EXPECT_TRUE(list->getScrollBar()->isVisible());
}
