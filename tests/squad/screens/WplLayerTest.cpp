/*
 * Checks the bag panel: picking an item in the grid, using it, and what each use does to the
 * deployed pet, the hero or the bonus counters. A test stores its pets and profile values, opens
 * the bag, picks an item through select() and taps the use button. Results are read back from the
 * record files and the store, and refusals are proved by comparing snapshots. Item stacks start at
 * 3 for each test and are not refilled between the cases of a loop unless writeItems is called
 * again.
 */
#include "support/SquadFixture.h"

#include "NodeLookup.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelTTF.h"
#include "squad/ConfigScene.h"
#include "squad/WplLayer.h"
#include "store/Turntable.h"

namespace {
// Looks at the direct children only, and needs the whole text to match.
bool hasTip(glen::Node* layer, const std::string& text) {
    for (auto& c : layer->getChildren())
        if (auto* label = dynamic_cast<glen::LabelTTF*>(c.get()); label && label->getString() == text) return true;
    return false;
}
} // namespace

class WplLayerTest : public SquadFixture {
protected:
    WplLayer* openBag() {
        ConfigScene* screen = openSquad(3);
        auto* bag = dynamic_cast<WplLayer*>(screen ? screen->getPanel() : nullptr);
        EXPECT_NE(bag, nullptr);
        return bag;
    }
    // The item whose cell the selection frame stands on; 0 when on none.
    static int framedItem(WplLayer* bag) {
        // The frame and the cells lie in the same container, so the frame's position can be tested
        // against a cell's box without converting coordinates.
        const glen::Vec2 at = named<glen::Sprite>(bag, "selectionFrame")->getPosition();
        for (int n = 1; n <= WplLayer::kItems; ++n)
            if (glen::Node* cell = bag->getCell(n); cell && cell->boundingBox().containsPoint(at)) return n;
        return 0;
    }
    // Scrolls the cell into view before tapping it, because tapListChild can only touch what the
    // view shows. A failed ASSERT here leaves this helper alone; the calling test goes on.
    void select(WplLayer* bag, int item) {
        glen::ScrollView* grid = named<glen::ScrollView>(bag, "grid");
        glen::Node* cell = bag->getCell(item);
        ASSERT_NE(cell, nullptr);
        // A cell's position is its top left corner, so its centre lies half a height lower. The
        // offset on the next line puts that centre in the middle of the view.
        const float centre = cell->getPositionY() - cell->getContentSize().height / 2;
        grid->setContentOffset({0, grid->getViewSize().height / 2 - centre});
        frames(1);
        tapListChild(cell);
        ASSERT_EQ(framedItem(bag), item);
    }
    // The pet under test becomes pet 1 and is marked as deployed, with a plain pet 0 beside it.
    // Reading storedPet(1) afterwards therefore also shows that the item did not go to the first
    // pet by mistake.
    void deploy(PetRecord p) {
        writePets({pet(1, 1), p});
        store().setInt(profile::PETTYPE, 1);
    }
};

TEST_F(WplLayerTest, EachEffectFamilySpendsOneAndChangesItsValue) {
    struct Case {
        int item;
        const char* message;
        std::function<int()> value; // what the item changes
        int gain;
    };
    // The gain is the change in the stored value, which can differ from the number in the message:
    // item 12 announces +30 but adds 2 pet points.
    std::vector<Case> cases = {
        {2, "出战宠物物攻+1", [this] { return storedPet(1).ap; }, 1},
        {6, "出战宠物法攻+3", [this] { return storedPet(1).mp; }, 3},
        {10, "出战宠物血量+11", [this] { return storedPet(1).hp; }, 11},
        {12, "出战宠物经验+30", [this] { return storedPet(1).exp; }, 2},
        {15, "人物经验+30", [] { return store().getInt(profile::MYEXP); }, 30},
        {17, "双倍经验+20", [] { return store().getInt(profile::DOUBLEEXP); }, 20},
        {18, "双倍钻石+20", [] { return store().getInt(profile::DOUBLECOIN); }, 20},
        {19, "双倍经验+20\n双倍钻石+20",
         [] { return store().getInt(profile::DOUBLEEXP) + store().getInt(profile::DOUBLECOIN); }, 40},
    };
    for (const Case& c : cases) {
        deploy(pet(1, 1));
        WplLayer* bag = openBag();
        select(bag, c.item);
        // Read afresh for each case because the bonus counters carry over. Items 17 and 18 leave
        // 20 in each, so item 19 starts from a sum of 40 and ends at 80.
        const int before = c.value();
        tapButton(named<glen::MenuItem>(bag, "useButton"));
        EXPECT_EQ(c.value(), before + c.gain) << c.item;
        EXPECT_EQ(storedItem(c.item).amount, 2) << c.item;
        EXPECT_EQ(named<glen::LabelAtlas>(bag, "amountLabel" + std::to_string(c.item))->getString(), "2");
        ASSERT_NE(named<glen::LabelTTF>(bag, "message"), nullptr);
        EXPECT_EQ(named<glen::LabelTTF>(bag, "message")->getString(), c.message);
    }
    // Points decide the grade: 0 + 2 + 2 = 4 points is grade 2.
    EXPECT_EQ(storedPet(1).type, 1);
    // The last case deployed a new pet, so the two uses here start from 0 points. The loop left 2
    // of item 12, just enough for them.
    WplLayer* bag = openBag();
    select(bag, 12);
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    wait(WplLayer::kUseRestSeconds);
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    EXPECT_EQ(storedPet(1).exp, 4);
    EXPECT_EQ(storedPet(1).type, 2);

    // Points stop at 9: 7 + 3 is 9, a grade-4 pet.
    PetRecord seven = pet(3, 1);
    seven.exp = 7;
    deploy(seven);
    bag = openBag();
    select(bag, 13);
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    EXPECT_EQ(storedPet(1).exp, 9);
    EXPECT_EQ(storedPet(1).type, 4);
    // One item is spent in full even though part of its gain is cut off at the limit.
    EXPECT_EQ(storedItem(13).amount, 2);
}

// A double tap is one use: the button rests for a moment after each use, and
// then uses again.
TEST_F(WplLayerTest, ADoubleTapUsesOneItem) {
    deploy(pet(1, 1));
    WplLayer* bag = openBag();
    select(bag, 17);
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    EXPECT_EQ(store().getInt(profile::DOUBLEEXP), 20);
    EXPECT_EQ(storedItem(17).amount, 2);
    EXPECT_FALSE(named<glen::MenuItem>(bag, "useButton")->isEnabled());
    ASSERT_NE(named<glen::LabelTTF>(bag, "message"), nullptr);
    EXPECT_EQ(named<glen::LabelTTF>(bag, "message")->getString(), "双倍经验+20");
    wait(WplLayer::kUseRestSeconds);
    EXPECT_TRUE(named<glen::MenuItem>(bag, "useButton")->isEnabled());
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    EXPECT_EQ(store().getInt(profile::DOUBLEEXP), 40);
    EXPECT_EQ(storedItem(17).amount, 1);
    // The last one: after the rest the button stays off, as for an empty stack.
    wait(WplLayer::kUseRestSeconds);
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    wait(WplLayer::kUseRestSeconds);
    EXPECT_EQ(storedItem(17).amount, 0);
    EXPECT_FALSE(named<glen::MenuItem>(bag, "useButton")->isEnabled());
    // Another item is a new choice: it can be used at once, in the rest.
    select(bag, 18);
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    EXPECT_EQ(store().getInt(profile::DOUBLECOIN), 20);
    // Item 18 was used a moment ago with no wait since, so this use falls within its rest. Item 19
    // adds to both counters, which takes the diamond one from 20 to 40.
    select(bag, 19);
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    EXPECT_EQ(store().getInt(profile::DOUBLECOIN), 40);
    EXPECT_EQ(storedItem(19).amount, 2);
}

TEST_F(WplLayerTest, RefusedUsesWriteNothing) {
    PetRecord at110 = pet(1, 1);
    // Item 3 would add 3 attack, and 110 + 3 = 113 is above this pet's limit of 111.8. The use is
    // refused whole; the value is not raised to the limit.
    at110.ap = 110;
    PetRecord at9 = pet(1, 1);
    at9.exp = 9;
    struct Case {
        const char* name;
        PetRecord deployed;
        int item;
        std::map<int, int> amounts;
        const char* tip;
    } cases[] = {
        {"113 > 111.8", at110, 3, {}, "宠物属性达到等级上限"},
        {"type 11 at 9 points", at9, 11, {}, "宠物属性达到等级上限"},
        {"none left", pet(1, 1), 5, {{5, 0}}, nullptr},
        {"a skill scroll", pet(1, 1), 21, {}, nullptr},
    };
    for (const Case& c : cases) {
        deploy(c.deployed);
        // Rewrites every stack to 3 apart from the amounts named in the case.
        writeItems(c.amounts);
        WplLayer* bag = openBag();
        select(bag, c.item);
        // Taken after opening and selecting, so only writes made by the use itself can make a
        // difference.
        const Snapshot before = snapshot();
        // Calls the handler directly as well as tapping, because a disabled button would stop the
        // tap before the handler's own check is reached.
        bag->jinengshiyongClick(named<glen::MenuItem>(bag, "useButton"));
        tapButton(named<glen::MenuItem>(bag, "useButton"));
        EXPECT_TRUE(snapshot() == before) << c.name;
        if (c.tip) {
            EXPECT_TRUE(hasTip(bag, c.tip)) << c.name;
        } else {
            EXPECT_FALSE(named<glen::MenuItem>(bag, "useButton")->isEnabled()) << c.name;
        }
    }
}

// Item 14 adds 10 points and item 16 adds 50. Passing the level's need takes one level and keeps
// the rest: 480 + 50 = 530 of 500 gives level 2 with 30 points.
TEST_F(WplLayerTest, HeroExperienceLevelsTheHeroUpOncePerUse) {
    struct Case {
        int level, exp, item, newLevel, newExp;
    } cases[] = {
        {0, 95, 14, 1, 5},                       // 95 + 10 of 100
        {0, 90, 14, 0, 100},                     // exactly full is not over
        {1, 480, 16, 2, 30}, {2, 10, 16, 2, 60}, // the top level keeps counting
        {0, 90, 16, 1, 40},                      // once per use
    };
    // The stacks are not refilled here. Item 16 is used by three cases, which takes its whole
    // stack of 3, so another case with it needs a writeItems call first.
    for (const Case& c : cases) {
        store().setInt(profile::HEROLV, c.level);
        store().setInt(profile::MYEXP, c.exp);
        WplLayer* bag = openBag();
        select(bag, c.item);
        tapButton(named<glen::MenuItem>(bag, "useButton"));
        EXPECT_EQ(store().getInt(profile::HEROLV), c.newLevel) << c.exp << "+" << c.item;
        EXPECT_EQ(store().getInt(profile::MYEXP), c.newExp) << c.exp << "+" << c.item;
    }
}

TEST_F(WplLayerTest, TheTicketIsNotSpentByTheBagAndTheGridShowsEveryItem) {
    WplLayer* bag = openBag();
    EXPECT_EQ(framedItem(bag), 1);
    EXPECT_EQ(named<glen::LabelTTF>(bag, "nameLabel")->getString(), "物品1");
    EXPECT_EQ(named<glen::ScrollView>(bag, "grid")->getContentOffset().y,
              named<glen::ScrollView>(bag, "grid")->minContainerOffset().y);
    for (int n = 1; n <= WplLayer::kItems; ++n) ASSERT_NE(bag->getCell(n), nullptr) << n;
    EXPECT_GT(bag->getCell(1)->getPositionY(), bag->getCell(25)->getPositionY());
    select(bag, 24);
    // There are 3 of item 24 in stock, so the button is off because of the kind of item and not
    // because the stack is empty.
    EXPECT_FALSE(named<glen::MenuItem>(bag, "useButton")->isEnabled());
    EXPECT_EQ(named<glen::LabelTTF>(bag, "infoLabel")->getString(), "说明24");
    // The frame is centred 67 to the right of and 67 below the cell's top left corner.
    EXPECT_EQ(named<glen::Sprite>(bag, "selectionFrame")->getPosition(),
              bag->getCell(24)->getPosition() + glen::Vec2(67, -67));
    // The ticket opens the lucky wheel, which spends it there, not here.
    select(bag, 1);
    const Snapshot before = snapshot();
    // Kept only to compare addresses; the scene behind it may be gone once the wheel has opened,
    // so it must not be dereferenced.
    glen::Node* screen = running();
    tapButton(named<glen::MenuItem>(bag, "useButton"));
    wait(1.2);
    // The files are untouched; the wheel only draws its four pets on opening.
    const Snapshot after = snapshot();
    // The two record files are compared by field, since the profile part of the snapshot may
    // change when the wheel opens.
    EXPECT_EQ(after.items, before.items);
    EXPECT_EQ(after.pets, before.pets);
    EXPECT_NE(running(), screen);
    EXPECT_NE(findIn<Turntable>(running()), nullptr);
}
