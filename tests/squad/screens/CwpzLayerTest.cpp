/*
 * Tests the pet panel: levelling up, choosing and deploying a pet, renaming, and a list that
 * builds cards only near its view. The tests act through taps, drags, typed text and the wheel,
 * and then compare labels and cards with the stored pets and profile. A card must be scrolled into
 * view before it can be tapped, so the fixture's helpers move the list first. Snapshots taken
 * after opening show that refused or cancelled actions write nothing.
 */
#include "support/SquadFixture.h"

#include "NodeLookup.h"
#include "combat/ZsbzLayer.h"
#include "core/Utf8.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelTTF.h"
#include "squad/ConfigScene.h"
#include "squad/CwpzLayer.h"
#include "squad/CwpzLayer_gaiming.h"
#include "squad/JspzLayer.h"

namespace {
GameData* data() { return GameData::shareGameData(); }

// Whether a toast with `text` is on `layer`.
bool hasTip(glen::Node* layer, const std::string& text) {
    for (auto& c : layer->getChildren())
        if (auto* label = dynamic_cast<glen::LabelTTF*>(c.get()); label && label->getString() == text) return true;
    return false;
}
} // namespace

class CwpzLayerTest : public SquadFixture {
protected:
    CwpzLayer* openPets() {
        ConfigScene* screen = openSquad(2);
        auto* pets = dynamic_cast<CwpzLayer*>(screen ? screen->getPanel() : nullptr);
        // The caller gets null if the screen did not open or shows another panel; the failure is
        // recorded here because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(pets, nullptr);
        return pets;
    }
    // Scrolls the list so that pet n's card is in the middle of the view.
    glen::Node* cardInView(CwpzLayer* pets, int n) {
        glen::ScrollView* list = pets->getPetList();
        const float centre = ConfigBasic::cardTopLeft(n).y - ConfigBasic::kCardHeight / 2;
        list->setContentOffset({0, list->getViewSize().height / 2 - centre});
        // The frame lets the list build the cards for its new offset; without it petCard could
        // still return null.
        frames(1);
        return pets->petCard(n);
    }
    // The badge is the card's child with tag n + 99, so pet 0 has 99 and pet 2 has 101. The call
    // scrolls the list, and a missing card or badge counts as not shown.
    bool badgeShown(CwpzLayer* pets, int n) {
        glen::Node* card = cardInView(pets, n);
        return card && card->getChildByTag(n + 99) && card->getChildByTag(n + 99)->isVisible();
    }
};

TEST_F(CwpzLayerTest, LevelUpWritesGrowthAndPriceAtTheTapAndATabSwitchLosesNothing) {
    // HEROLV 1 allows pets up to level 2, which is just enough for this one step.
    store().setInt(profile::HEROLV, 1);
    store().setInt(profile::MYDIAMOND, 5000);
    const PetRecord before = storedPet(0);
    CwpzLayer* pets = openPets();
    EXPECT_EQ(named<glen::LabelTTF>(pets, "costLabel")->getString(), "(所需1000钻石)");
    tapButton(named<glen::MenuItem>(pets, "levelUpButton"));
    wait(0.5);
    // The panel is taken away while its bar still runs, so anything saved only at the end of the
    // animation would be lost.
    tapButton(named<glen::MenuItem>(squad(), "tab11")); // away before the bar has finished
    // Waits past the time the bar would have needed, so a late second payment or growth would show
    // in the values read below.
    wait(2);
    EXPECT_NE(dynamic_cast<JspzLayer*>(squad()->getPanel()), nullptr);
    const PetRecord after = storedPet(0);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 4000); // spent once
    EXPECT_EQ(after.level, 2);                           // grown once
    // One level moves the picture number on by 9, while the pet keeps its name.
    EXPECT_EQ(after.picture, before.picture + 9);
    // Growth is random within limits: 1000 to 1099 for hp, and 20 to 129 for each of ap and mp.
    EXPECT_GE(after.hp, before.hp + 1000);
    EXPECT_LT(after.hp, before.hp + 1100);
    EXPECT_GE(after.ap, before.ap + 20);
    EXPECT_LT(after.ap, before.ap + 130);
    EXPECT_GE(after.mp, before.mp + 20);
    EXPECT_LT(after.mp, before.mp + 130);
    EXPECT_EQ(after.name, before.name);
}

TEST_F(CwpzLayerTest, LevelUpFinishesWithTheNewValuesShown) {
    store().setInt(profile::HEROLV, 2);
    store().setInt(profile::MYDIAMOND, 40000);
    // A pet of grade 3 at level 2 costs 35000 to raise, unlike the 1000 in the previous test.
    writePets({pet(3, 2, "三级")});
    CwpzLayer* pets = openPets();
    EXPECT_EQ(named<glen::LabelTTF>(pets, "costLabel")->getString(), "(所需35000钻石)");
    tapButton(named<glen::MenuItem>(pets, "levelUpButton"));
    // While the bar runs the panel is not ready, yet the price is already paid: 40000 - 35000 =
    // 5000.
    EXPECT_FALSE(pets->isReady());
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 5000);
    wait(1.6);
    EXPECT_TRUE(pets->isReady());
    EXPECT_EQ(named<glen::LabelAtlas>(pets, "levelLabel")->getString(), "3");
    EXPECT_EQ(named<glen::LabelTTF>(pets, "costLabel")->getString(), "(您当前已满级)");
    // Level 3 is the top, so the button goes off and the cost label says so instead of naming a
    // price.
    EXPECT_FALSE(named<glen::MenuItem>(pets, "levelUpButton")->isEnabled());
    EXPECT_EQ(storedPet(0).level, 3);
}

TEST_F(CwpzLayerTest, RefusedLevelUpsWriteNothing) {
    struct Case {
        int heroLevel, diamonds, petLevel;
        const char* tip;
        bool prompt;
    } cases[] = {
        {0, 5000, 1, "请先提升人物等级!", false}, // hero level index 0, a level-1 pet
        {1, 999, 1, nullptr, true},               // 1000 due
        {2, 99999, 3, nullptr, false},            // the top level: the button is off
    };
    for (const Case& c : cases) {
        store().setInt(profile::HEROLV, c.heroLevel);
        store().setInt(profile::MYDIAMOND, c.diamonds);
        writePets({pet(1, c.petLevel)});
        CwpzLayer* pets = openPets();
        const Snapshot before = snapshot();
        // Called directly as well as tapped, because a disabled button passes no tap on; the
        // callback itself must also refuse a pet at the top level.
        pets->shengjiCallBack(named<glen::MenuItem>(pets, "levelUpButton"));
        tapButton(named<glen::MenuItem>(pets, "levelUpButton"));
        wait(1.6);
        // The snapshot covers the saved state as a whole, so neither diamonds nor pet values may
        // have changed after both attempts.
        EXPECT_TRUE(snapshot() == before) << c.heroLevel << "/" << c.diamonds;
        if (c.tip) {
            EXPECT_TRUE(hasTip(pets, c.tip));
        }
        ZsbzLayer* prompt = findIn<ZsbzLayer>(pets);
        EXPECT_EQ(prompt != nullptr, c.prompt);
        if (prompt) {
            EXPECT_EQ(prompt->promptType, ZsbzLayer::kNotEnoughDiamonds);
        }
    }
}

// Traces the stored deployment over three taps: after 1 it is still 0, after 2 it is 1, the card
// chosen before, and after 2 again it is 2. The badge follows only when the tapped card is already
// the selected one.
TEST_F(CwpzLayerTest, TheSecondTapOnACardDeploysIt) {
    store().setInt(profile::HEROLV, 2);
    writePets({pet(1, 1, "零"), pet(1, 1, "一"), pet(1, 1, "二")});
    CwpzLayer* pets = openPets();
    EXPECT_EQ(pets->getSelectedPet(), 0);
    EXPECT_TRUE(badgeShown(pets, 0));
    // Each tap goes through cardInView, since the badge checks in between have moved the list.
    tapListChild(cardInView(pets, 1)); // X
    EXPECT_EQ(pets->getSelectedPet(), 1);
    EXPECT_EQ(store().getInt(profile::PETTYPE), 0);
    tapListChild(cardInView(pets, 2)); // Y: deploys X, the badge stays
    EXPECT_EQ(store().getInt(profile::PETTYPE), 1);
    // The shared game data has to change together with the profile, as other screens can read
    // either of them.
    EXPECT_EQ(data()->g_petType, 1);
    EXPECT_EQ(pets->getSelectedPet(), 2);
    EXPECT_TRUE(badgeShown(pets, 0));
    EXPECT_FALSE(badgeShown(pets, 1));
    tapListChild(cardInView(pets, 2)); // Y again: deploys Y, the badge moves
    EXPECT_EQ(store().getInt(profile::PETTYPE), 2);
    EXPECT_TRUE(badgeShown(pets, 2));
    EXPECT_FALSE(badgeShown(pets, 0));
    EXPECT_EQ(named<glen::LabelTTF>(pets, "nameLabel")->getString(), "二");
    EXPECT_TRUE(named<glen::Sprite>(pets, "selectionFrame")->isVisible());
}

TEST_F(CwpzLayerTest, APetAboveTheHeroCannotBeSelected) {
    // Hero level 0 admits level 1 only, so pet 1 at level 2 is out of reach while pet 0 stays
    // selected.
    store().setInt(profile::HEROLV, 0);
    writePets({pet(1, 1), pet(1, 2, "高")});
    CwpzLayer* pets = openPets();
    const Snapshot before = snapshot();
    tapListChild(cardInView(pets, 1));
    EXPECT_TRUE(hasTip(pets, "不能装配比人物高级的宠物!"));
    EXPECT_EQ(pets->getSelectedPet(), 0);
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(CwpzLayerTest, ADragAcrossACardNeitherSelectsNorDeploysIt) {
    store().setInt(profile::HEROLV, 2);
    writePets({pet(1, 1), pet(1, 1), pet(1, 1), pet(1, 1)});
    CwpzLayer* pets = openPets();
    const Snapshot before = snapshot();
    glen::ScrollView* list = pets->getPetList();
    // 11 lies just beyond the slop in both directions and 60 is well beyond it; the press of 6 at
    // the end falls below it.
    for (float dy : {-11.f, -60.f, 11.f}) {
        glen::Node* card = cardInView(pets, 2);
        const float at = list->getContentOffset().y;
        dragFrom(card, dy);
        // Dragged twice because a second click would deploy the card; a single drag would leave
        // that path untested.
        dragFrom(card, dy);
        // The list must have moved, which proves that the gesture arrived as a drag and was not
        // simply lost.
        EXPECT_NE(list->getContentOffset().y, at) << dy;
    }
    EXPECT_EQ(pets->getSelectedPet(), 0);
    // Pet 0 is selected from the start without a frame, so a visible frame would mean that a drag
    // had counted as a click.
    EXPECT_FALSE(named<glen::Sprite>(pets, "selectionFrame")->isVisible());
    EXPECT_TRUE(snapshot() == before);
    // A press that moves less than the slop is a click.
    glen::Node* card = cardInView(pets, 2);
    dragFrom(card, 6);
    EXPECT_EQ(pets->getSelectedPet(), 2);
}

TEST_F(CwpzLayerTest, RenamingTakesSixCharactersAndUpdatesTheList) {
    writePets({pet(1, 1, "小火"), pet(1, 1, "小水")});
    CwpzLayer* pets = openPets();
    tapButton(named<glen::MenuItem>(pets, "namingButton"));
    auto* dialog = findIn<CwpzLayer_gaiming>(pets);
    ASSERT_NE(dialog, nullptr);
    wait(0.5);
    EXPECT_EQ(named<glen::EditBox>(dialog, "editBox")->getText(), "小火");
    EXPECT_EQ(named<glen::EditBox>(dialog, "editBox")->getMaxLength(), 6);
    // The box takes typed text only once it has the focus, which this tap gives it.
    tapNode(named<glen::EditBox>(dialog, "editBox"));
    ASSERT_TRUE(named<glen::EditBox>(dialog, "editBox")->isFocused());
    // Seven characters are typed after the two already there, but only four fit into the limit of
    // six. At three bytes each in UTF-8, a limit in bytes would have cut the name after two.
    host().typeText("龙一二三四五六");
    frames(1);
    EXPECT_EQ(named<glen::EditBox>(dialog, "editBox")->getText(), "小火龙一二三"); // code points, not bytes
    // The dialog swallows touches meant for the panel beneath.
    const Snapshot before = snapshot();
    tapButton(named<glen::MenuItem>(pets, "levelUpButton"));
    EXPECT_TRUE(snapshot() == before);
    tapButton(named<glen::MenuItem>(dialog, "confirmButton"));
    // Read straight after the tap, before the dialog has had time to close, so the name must be
    // stored at once.
    EXPECT_EQ(storedPet(0).name, "小火龙一二三");
    EXPECT_EQ(storedPet(1).name, "小水");
    EXPECT_EQ(named<glen::LabelTTF>(pets, "nameLabel")->getString(), "小火龙一二三");
    // Six characters stay clear of the 改名 button beside them.
    glen::LabelTTF* name = named<glen::LabelTTF>(pets, "nameLabel");
    glen::MenuItem* naming = named<glen::MenuItem>(pets, "namingButton");
    // The name starts at its x position, so its right edge is x plus the scaled width; the button
    // is centred on its x, so its left edge is half a width to the left.
    EXPECT_LE(name->getPositionX() + name->getContentSize().width * name->getScaleX(),
              naming->getPositionX() - naming->getContentSize().width / 2);
    wait(0.5);
    EXPECT_EQ(findIn<CwpzLayer_gaiming>(pets), nullptr);

    // Cancel writes nothing; confirming unchanged text keeps the same name.
    const Snapshot now = snapshot();
    tapButton(named<glen::MenuItem>(pets, "namingButton"));
    wait(0.5);
    // The dialog is looked up anew each time, because the earlier one was removed after closing.
    tapButton(named<glen::MenuItem>(findIn<CwpzLayer_gaiming>(pets), "cancelButton"));
    wait(0.5);
    EXPECT_TRUE(snapshot() == now);
    tapButton(named<glen::MenuItem>(pets, "namingButton"));
    wait(0.5);
    tapButton(named<glen::MenuItem>(findIn<CwpzLayer_gaiming>(pets), "confirmButton"));
    EXPECT_EQ(storedPet(0).name, "小火龙一二三");
}

TEST_F(CwpzLayerTest, AThousandPetsBuildOnlyTheCardsInViewAndTheWheelScrolls) {
    std::vector<PetRecord> many(1000, pet(1, 1));
    for (int i = 0; i < 1000; ++i) many[i].name = "宠" + std::to_string(i);
    writePets(many);
    CwpzLayer* pets = openPets();
    glen::ScrollView* list = pets->getPetList();
    EXPECT_EQ(list->getContentOffset().y, list->minContainerOffset().y); // opened at the top
    // The number of built cards depends on the height of the view and not on the 1000 pets, so it
    // must stay small at both ends of the list.
    EXPECT_LE(pets->builtCardCount(), 8);
    EXPECT_NE(pets->petCard(999), nullptr); // the newest on top
    EXPECT_EQ(pets->petCard(0), nullptr);

    // A point inside the list's view; the wheel acts on what lies under the pointer.
    const glen::Vec2 inList = list->convertToWorldSpace({300, 170});
    host().wheel(inList, -3); // towards the user: further down the list
    frames(1);
    // Scrolling down raises the offset from its minimum, so three notches towards the user add
    // three wheel steps.
    EXPECT_FLOAT_EQ(list->getContentOffset().y, list->minContainerOffset().y + 3 * glen::ScrollView::kDefaultWheelStep);
    // Far more notches than the list is long, to show that the offset stops at its maximum.
    host().wheel(inList, -5000);
    frames(1);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, list->maxContainerOffset().y); // clamped at the bottom
    EXPECT_NE(pets->petCard(0), nullptr);
    // The top card must be gone again; keeping cards that were once built would let the count grow
    // while scrolling.
    EXPECT_EQ(pets->petCard(999), nullptr);
    EXPECT_LE(pets->builtCardCount(), 8);
    host().wheel(inList, 2);
    frames(1);
    // The first notch back must count in full: the surplus of the 5000 is dropped at the edge and
    // not stored up.
    EXPECT_FLOAT_EQ(list->getContentOffset().y, list->maxContainerOffset().y - 2 * glen::ScrollView::kDefaultWheelStep);
    // The wheel outside the list moves nothing.
    const float at = list->getContentOffset().y;
    host().wheel({320, 1000}, 5);
    frames(1);
    EXPECT_EQ(list->getContentOffset().y, at);

    // A drag carries on scrolling; cards follow.
    tapListChild(cardInView(pets, 500));
    // Checks that a card built in the middle of the list belongs to the right pet, not just that
    // some card is there.
    EXPECT_EQ(named<glen::LabelTTF>(pets, "nameLabel")->getString(), "宠500");
    dragFrom(pets->petCard(500), -300, 0.2);
    // Gives the movement after the drag time to run, since cards are built and dropped on the way.
    wait(2);
    EXPECT_LE(pets->builtCardCount(), 8);
}
