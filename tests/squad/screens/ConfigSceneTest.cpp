/*
 * Drives the squad screen much as a player would: open it with a chosen config tab, tap nodes
 * found by name, let frames or seconds pass, then read the node tree, the profile store and the
 * shared game data. Panels are told apart by tag, class or pointer, so a switched panel differs
 * from one left in place. Later tests follow the ways out to the map and back. Starting values go
 * into the store before openSquad, and a scene change needs a wait before the running scene is
 * examined.
 */
#include "support/SquadFixture.h"

#include "NodeLookup.h"
#include "combat/ZsbzLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/LevelScene.h"
#include "map/SearchScene.h"
#include "scene/Sprite.h"
#include "squad/ConfigScene.h"
#include "squad/CwjhLayer.h"
#include "squad/CwpzLayer.h"
#include "squad/JspzLayer.h"
#include "squad/WplLayer.h"

namespace {
GameData* data() { return GameData::shareGameData(); }
} // namespace

class ConfigSceneTest : public SquadFixture {};

TEST_F(ConfigSceneTest, OpensOnThePanelTheMapAskedFor) {
    struct Case {
        // configTab goes into openSquad, tab is the number in the button's name and panelTag the
        // tag of the resulting panel. The series differ: 3 leads to tab 44 and panel 4, while 0
        // and 4 fall back to tab 11, so none of these values opens tab 33.
        int configTab, tab, panelTag;
    } cases[] = {{1, 11, 1}, {2, 22, 2}, {3, 44, 4}, {4, 11, 1}, {0, 11, 1}};
    for (const Case& c : cases) {
        // A value other than 0 is planted first, so the check below proves that opening the screen
        // resets it.
        data()->g_petType = 3;
        ConfigScene* screen = openSquad(c.configTab);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(data()->g_petType, 0);
        ASSERT_NE(screen->getPanel(), nullptr);
        EXPECT_EQ(screen->getPanel()->getTag(), c.panelTag) << c.configTab;
        EXPECT_EQ(screen->getPanel()->getZOrder(), 100);
        // The chosen tab is raised to 110, above the panel's 100; the tabs not chosen lie beneath
        // the panel.
        EXPECT_EQ(named<glen::MenuItem>(screen, "tab" + std::to_string(c.tab))->getZOrder(), 110) << c.configTab;
        EXPECT_EQ(named<glen::Sprite>(screen, "highlight")->getPositionX(),
                  named<glen::MenuItem>(screen, "tab" + std::to_string(c.tab))->getPositionX());
        // The picture number is the tab number divided by 11, so tab 44 needs config/ding4.png.
        EXPECT_EQ(named<glen::Sprite>(screen, "highlight")->textureName(),
                  "config/ding" + std::to_string(c.tab / 11) + ".png");
    }
    // The tag alone does not prove the class, so the odd mapping from 3 to the fourth panel is
    // also checked by type.
    ConfigScene* screen = openSquad(3);
    EXPECT_NE(dynamic_cast<WplLayer*>(screen->getPanel()), nullptr);
}

TEST_F(ConfigSceneTest, TabsSwitchPanelsAndTheShownTabDoesNothing) {
    ConfigScene* screen = openSquad(1);
    ConfigBasic* hero = screen->getPanel();
    tapButton(named<glen::MenuItem>(screen, "tab11")); // the tab already shown, right after opening
    // The same pointer means that the panel was neither rebuilt nor replaced, so whatever state it
    // holds survives the tap.
    EXPECT_EQ(screen->getPanel(), hero);
    struct Step {
        int tab;
        // A plain function pointer is enough because the lambdas capture nothing; each one tests
        // for a single panel class.
        bool (*is)(ConfigBasic*);
    } steps[] = {
        {22, [](ConfigBasic* p) { return dynamic_cast<CwpzLayer*>(p) != nullptr; }},
        {33, [](ConfigBasic* p) { return dynamic_cast<CwjhLayer*>(p) != nullptr; }},
        {44, [](ConfigBasic* p) { return dynamic_cast<WplLayer*>(p) != nullptr; }},
        {11, [](ConfigBasic* p) { return dynamic_cast<JspzLayer*>(p) != nullptr; }},
    };
    // The order matters: starting from tab 11, every step goes to a tab that is not yet shown, and
    // the last one returns to 11.
    for (const Step& s : steps) {
        tapButton(named<glen::MenuItem>(screen, "tab" + std::to_string(s.tab)));
        EXPECT_TRUE(s.is(screen->getPanel())) << s.tab;
        EXPECT_EQ(named<glen::MenuItem>(screen, "tab" + std::to_string(s.tab))->getZOrder(), 110);
        // Panels carry tags 1 to 4 on the screen, so counting the tags that are found shows that
        // the old panel was removed and not just covered.
        int panels = 0;
        for (int tag = 1; tag <= 4; ++tag) panels += screen->getChildByTag(tag) != nullptr;
        EXPECT_EQ(panels, 1);
    }
    // Tab 22 was raised to 110 in the first step and must have dropped back to 33 once another tab
    // was chosen.
    EXPECT_EQ(named<glen::MenuItem>(screen, "tab22")->getZOrder(), 33);
}

namespace {
// Transforms the node's own box, from its origin to its content size, so nodes with different
// parents, anchors and scales can be compared in one space.
glen::Rect worldRect(const glen::Node* node) {
    const glen::Size size = node->getContentSize();
    return node->nodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
}
// The panel's own picture drawn from `file`, or none.
const glen::Node* pictureOf(const glen::Node* panel, const std::string& file) {
    for (auto& c : panel->getChildren())
        if (auto* sprite = dynamic_cast<const glen::Sprite*>(c.get()); sprite && sprite->textureName() == file)
            return sprite;
    return nullptr;
}
} // namespace

// A list's rows scroll under its inset's top and bottom edges, never across
// another frame's: every list's view lies within its inset from top to bottom,
// and each row is one card the width of the row.
TEST_F(ConfigSceneTest, EachListLiesInItsInsetAndItsRowsAreWholeCards) {
    // Three pets are the least that lets both pet lists meet the minimum of three rows checked at
    // the end.
    writePets({pet(1, 1, "小火"), pet(2, 1, "小水"), pet(3, 1, "小草")});
    struct Case {
        int tab;
        const char* inset;
        // The skill list is reached by node name and the pet lists through getPetList, so each
        // case brings its own way to find the list.
        glen::ScrollView* (*list)(ConfigBasic*);
    } cases[] = {
        {11, "config/jspz_bg.png",
         [](ConfigBasic* p) { return named<glen::ScrollView>(dynamic_cast<JspzLayer*>(p), "skillList"); }},
        {22, "config/cwpz_bg.png", [](ConfigBasic* p) { return p->getPetList(); }},
        {33, "config/cwpz_bg1.png", [](ConfigBasic* p) { return p->getPetList(); }},
    };
    ConfigScene* screen = openSquad(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        tapButton(named<glen::MenuItem>(screen, "tab" + std::to_string(c.tab)));
        ConfigBasic* panel = screen->getPanel();
        const glen::Node* inset = pictureOf(panel, c.inset);
        ASSERT_NE(inset, nullptr);
        glen::ScrollView* list = c.list(panel);
        ASSERT_NE(list, nullptr);
        const glen::Rect frame = worldRect(inset);
        // The points are taken in the list's own space with its view height, so they mark the
        // visible window and not the longer container that scrolls inside it.
        const glen::Vec2 bottom = list->convertToWorldSpace({0, 0});
        const glen::Vec2 top = list->convertToWorldSpace({0, list->getViewSize().height});
        EXPECT_GE(bottom.y, frame.minY());
        EXPECT_LE(top.y, frame.maxY());
        // Every row carries a backing as wide and as tall as the row.
        int rows = 0;
        for (auto& row : list->getContainer()->getChildren()) {
            // The container may hold children that are not cards; only those with the exact card
            // height count as rows.
            if (row->getContentSize().height != ConfigBasic::kCardHeight) continue;
            ++rows;
            const glen::Rect rowRect = worldRect(row.get());
            const glen::Node* backing = pictureOf(row.get(), "config/jspz_jn_row.png");
            ASSERT_NE(backing, nullptr);
            const glen::Rect card = worldRect(backing);
            EXPECT_NEAR(card.size.width, rowRect.size.width, 0.5f);
            EXPECT_NEAR(card.size.height, rowRect.size.height, 0.5f);
        }
        // Without this minimum the test would pass on an empty list, or on one whose rows no
        // longer have the card height.
        EXPECT_GE(rows, 3);
    }
}

TEST_F(ConfigSceneTest, BalancesRollAndANegativeOneIsStoredAsZero) {
    store().setInt(profile::MYDIAMOND, -40);
    // 35 is the start of the roll: the later jump to 135 leaves a difference of 100, and a tenth
    // of it gives 35 + 10 = 45 after one frame.
    store().setInt(profile::MYZOBEAN, 35);
    ConfigScene* screen = openSquad(1);
    frames(2);
    // The default of 99 would show up if the key were missing, so a 0 here was really stored.
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 99), 0);
    EXPECT_EQ(named<glen::LabelAtlas>(screen, "diamondLabel")->getString(), "0");
    store().setInt(profile::MYZOBEAN, 135);
    frames(1);
    EXPECT_EQ(named<glen::LabelAtlas>(screen, "zobeanLabel")->getString(), "45"); // a tenth of 100 at once
    wait(2);
    EXPECT_EQ(named<glen::LabelAtlas>(screen, "zobeanLabel")->getString(), "135");
}

TEST_F(ConfigSceneTest, AdventureTakesTheDeployedPetsAreaAndTheMapLowersIt) {
    writePets({pet(1, 1), pet(1, 5, "老五")});
    store().setInt(profile::PETTYPE, 1);
    // With HEROLV 2 the map's limit of HEROLV + 1 is also 3, so it leaves the area chosen by the
    // button unchanged.
    store().setInt(profile::HEROLV, 2);
    ConfigScene* screen = openSquad(1);
    tapButton(named<glen::MenuItem>(screen, "playButton"));
    EXPECT_EQ(data()->g_area, 3); // level 5, lowered to 3
    EXPECT_TRUE(data()->g_nextPlay);

    // A new hero: the map, built at once for the fade, lowers it to HEROLV + 1.
    store().setInt(profile::HEROLV, 0);
    screen = openSquad(1);
    tapButton(named<glen::MenuItem>(screen, "playButton"));
    EXPECT_EQ(data()->g_area, 1);
    wait(1.5);
    ASSERT_NE(findIn<LevelScene>(running()), nullptr);
    EXPECT_NE(findIn<SearchScene>(running()), nullptr); // straight into the search
}

TEST_F(ConfigSceneTest, BackKeyWaitsABitAndLeavesOnce) {
    // Set as if a play were pending, so the test can show that Back clears it and that the map
    // does not go on into the search.
    data()->g_nextPlay = true;
    ConfigScene* screen = openSquad(1);
    back();
    wait(0.5);
    EXPECT_EQ(squad(), screen); // not enabled yet
    wait(1);
    back();
    // The second press comes while the first is already leaving; a second map built for it would
    // replace the pointer compared below.
    back();
    EXPECT_FALSE(data()->g_nextPlay);
    wait(1.5);
    LevelScene* map = findIn<LevelScene>(running());
    ASSERT_NE(map, nullptr);
    wait(2);
    EXPECT_EQ(findIn<LevelScene>(running()), map);
    EXPECT_EQ(findIn<SearchScene>(running()), nullptr);
}

TEST_F(ConfigSceneTest, BackWithAPromptOpenClosesOnlyThePrompt) {
    // With no diamonds the level-up button opens the prompt that this test needs.
    store().setInt(profile::MYDIAMOND, 0);
    ConfigScene* screen = openSquad(1);
    // Back is ignored for a while after opening, so the wait makes sure that the press below is
    // really handled.
    wait(1.3);
    auto* hero = dynamic_cast<JspzLayer*>(screen->getPanel());
    ASSERT_NE(hero, nullptr);
    tapButton(named<glen::MenuItem>(hero, "levelUpButton"));
    ASSERT_NE(findIn<ZsbzLayer>(hero), nullptr);
    back();
    // Long enough for a change to the map to have finished, had Back also reached the screen.
    wait(1.5);
    EXPECT_EQ(squad(), screen);
    EXPECT_EQ(findIn<ZsbzLayer>(hero), nullptr);
    back();
    wait(1.5);
    EXPECT_NE(findIn<LevelScene>(running()), nullptr);
}

TEST_F(ConfigSceneTest, MapButtonsOpenTheSquadScreenOnTheirPanels) {
    struct Case {
        // The callbacks are called through member pointers, so the test needs no button positions
        // on the map.
        void (LevelScene::*button)();
        int tab;
    } cases[] = {{&LevelScene::menuMenuCallback1, 11},
                 {&LevelScene::menuMenuCallback2, 22},
                 {&LevelScene::menuMenuCallback3, 44}};
    for (const Case& c : cases) {
        auto map = LevelScene::create();
        auto scene = glen::Scene::create();
        scene->addChild(map.get());
        glen::Director::getInstance()->replaceScene(scene.get());
        // One frame passes so that the map is in place before its callback asks for the next
        // scene.
        frames(1);
        ((*map).*c.button)();
        wait(1.2);
        ConfigScene* screen = squad();
        ASSERT_NE(screen, nullptr) << c.tab;
        EXPECT_EQ(named<glen::MenuItem>(screen, "tab" + std::to_string(c.tab))->getZOrder(), 110) << c.tab;
    }
}
