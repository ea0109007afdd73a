/*
 * Tests the evolution panel, where the first pet tapped becomes the target and the next one is
 * devoured. Each test writes a numbered pet list, opens the panel, taps cards and evolves, then
 * compares the markers on screen with the pet file and the profile store. Removing a pet moves the
 * higher numbers down by one, so the target, the deployed pet and the highest number must all
 * follow. The last tests make one of the two stores fail and expect both to stay as they were.
 */
#include "support/SquadFixture.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "squad/ConfigScene.h"
#include "squad/CwjhLayer.h"
#include "widgets/ConfirmPopup.h"

#include <sqlite3.h>

#include "NodeLookup.h"
#include <algorithm>
#include <filesystem>

namespace {
GameData* data() { return GameData::shareGameData(); }
// Runs one statement on the profile database beside the game's own connection.
void onProfile(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // Opened without the create flag, so a wrong path fails here and does not leave a new empty
    // database behind.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is allocated by SQLite and must go back through sqlite3_free, which accepts null
    // when there was no error.
    sqlite3_free(error);
    sqlite3_close(db);
}
bool hasTip(glen::Node* layer, const std::string& text) {
    for (auto& c : layer->getChildren())
        if (auto* label = dynamic_cast<glen::LabelTTF*>(c.get()); label && label->getString() == text) return true;
    return false;
}
} // namespace

class CwjhLayerTest : public SquadFixture {
protected:
    // The pet card a choice marker stands on; -1 while the marker is hidden.
    static int markedCard(CwjhLayer* panel, const char* marker) {
        glen::Sprite* m = named<glen::Sprite>(panel, marker);
        if (!m->isVisible()) return -1;
        // g_petNum is the highest pet number, not the count, hence <=. petCard can return null for
        // a card that is not built, and such numbers are skipped.
        for (int n = 0; n <= GameData::shareGameData()->g_petNum; ++n)
            if (glen::Node* card = panel->petCard(n); card && card->boundingBox().containsPoint(m->getPosition()))
                return n;
        return -2; // shown, but on no card
    }
    void SetUp() override {
        SquadFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it touches the store.
        if (IsSkipped()) return;
        // HEROLV counts from 0, so 2 admits pets up to level 3; tests about refusals set a lower
        // value.
        store().setInt(profile::HEROLV, 2);
    }
    CwjhLayer* openEvolution() {
        ConfigScene* screen = openSquad(1);
        tapButton(named<glen::MenuItem>(screen, "tab33"));
        auto* panel = dynamic_cast<CwjhLayer*>(screen->getPanel());
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; a null
        // panel still reaches the caller.
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // Taps pet n wherever it is in the list. The panel decides what the tap means: it fills the
    // target if that is empty, otherwise the devoured slot.
    void tapPet(CwjhLayer* panel, int n) {
        glen::ScrollView* list = panel->getPetList();
        const float centre = ConfigBasic::cardTopLeft(n).y - ConfigBasic::kCardHeight / 2;
        // The offset moves the card's centre to the middle of the view: with a view 300 high and a
        // centre at 500 it is 150 - 500 = -350, and 500 - 350 = 150.
        list->setContentOffset({0, list->getViewSize().height / 2 - centre});
        // Cards are built as they come into view, so a frame must pass before petCard is asked for
        // this one.
        frames(1);
        tapListChild(panel->petCard(n));
    }
    // Pets named by their number, of grade 1 and level 1.
    std::vector<PetRecord> numbered(int count) {
        std::vector<PetRecord> pets;
        for (int i = 0; i < count; ++i) pets.push_back(pet(1, 1, "宠" + std::to_string(i)));
        return pets;
    }
};

TEST_F(CwjhLayerTest, EvolvingGrowsTheTargetAndRemovesTheDevouredPetInTwoWrites) {
    auto pets = numbered(4);
    pets[2] = pet(1, 1, "宠2");
    // Target and devoured pet differ in grade, level and exp, so the growth checked below cannot
    // come from mixing up the two.
    pets[2].exp = 2;
    pets[1] = pet(4, 3, "宠1");
    writePets(pets);
    store().setInt(profile::PETTYPE, 3);
    CwjhLayer* panel = openEvolution();
    tapPet(panel, 2);
    EXPECT_EQ(markedCard(panel, "targetMarker"), 2);
    EXPECT_TRUE(named<glen::Sprite>(panel, "targetImage")->isVisible());
    EXPECT_TRUE(named<glen::Node>(panel, "resultArea")->isVisible());
    tapPet(panel, 1);
    EXPECT_EQ(markedCard(panel, "devourMarker"), 1);
    EXPECT_TRUE(named<glen::Sprite>(panel, "devourImage")->isVisible());
    // Read before evolving, because afterwards number 2 belongs to the former pet 3.
    const PetRecord target = storedPet(2);
    const uint64_t writes = RecordFiles::writeCount();
    evolve(panel);
    EXPECT_EQ(RecordFiles::writeCount() - writes, 2u);
    // PETNUM is the highest number: four pets give 3, and the three that remain give 2.
    EXPECT_EQ(store().getInt(profile::PETNUM), 2);
    EXPECT_EQ(data()->g_petNum, 2);
    EXPECT_EQ(store().getInt(profile::PETTYPE), 2); // pet 3 is now number 2
    EXPECT_EQ(storedPet(0).name, "宠0");
    EXPECT_EQ(storedPet(2).name, "宠3");
    const PetRecord grown = storedPet(1); // the target, one number down
    EXPECT_EQ(grown.name, "宠2");
    // The gain is partly random: more than 1200 and at most 1500 hp over the value read
    // beforehand.
    EXPECT_GT(grown.hp, target.hp + 1500 - 300);
    EXPECT_LE(grown.hp, target.hp + 1500);
    EXPECT_EQ(grown.exp, 6);
    EXPECT_EQ(grown.type, 3);
    // The three skills must differ in pairs; comparing only neighbours would let the first and
    // third be equal.
    EXPECT_NE(grown.skills2, grown.skills1);
    EXPECT_NE(grown.skills3, grown.skills2);
    EXPECT_NE(grown.skills3, grown.skills1);
    // The target stays chosen under its new number, so its marker moves from card 2 to card 1.
    EXPECT_EQ(markedCard(panel, "targetMarker"), 1);
    EXPECT_FALSE(named<glen::Sprite>(panel, "devourImage")->isVisible());
    EXPECT_TRUE(named<glen::Sprite>(panel, "targetMarker")->isVisible());
    EXPECT_EQ(named<glen::Sprite>(panel, "targetMarker")->getPositionY(), ConfigBasic::cardTopLeft(1).y - 25);
    EXPECT_EQ(panel->petCount(), 3);
}

// Evolving eats a pet for good: the button first asks, naming it; 取消 and the
// Back key keep every pet and write nothing, and only 确定 evolves.
TEST_F(CwjhLayerTest, EvolvingAsksFirstAndCancelOrBackWritesNothing) {
    writePets(numbered(4));
    CwjhLayer* panel = openEvolution();
    tapPet(panel, 2);
    tapPet(panel, 1);
    const Snapshot before = snapshot();
    // The loop runs on one panel with one choice, so the second round also shows that cancelling
    // left both slots filled.
    for (bool byBack : {false, true}) {
        SCOPED_TRACE(byBack);
        tapButton(named<glen::MenuItem>(panel, "evolveButton"));
        auto* question = findIn<ConfirmPopup>(panel);
        ASSERT_NE(question, nullptr);
        // Pet 1 is the one to be devoured; naming the target here would mislead the player about
        // which pet is lost.
        EXPECT_NE(named<glen::LabelTTF>(question, "question")->getString().find("宠1"), std::string::npos);
        wait(0.35);
        // If the touch got through, pet 3 would become the devoured one and the marker would leave
        // card 1.
        tapListChild(panel->petCard(3)); // the list beneath takes no touch meanwhile
        EXPECT_EQ(markedCard(panel, "devourMarker"), 1);
        if (byBack)
            back();
        else
            tapButton(named<glen::MenuItem>(question, "cancelButton"));
        wait(0.5);
        EXPECT_EQ(findIn<ConfirmPopup>(panel), nullptr);
        EXPECT_TRUE(snapshot() == before);
        EXPECT_EQ(panel->petCount(), 4);
        EXPECT_TRUE(squad()->isRunning()); // Back closed the question only
    }
    // No pet is tapped again: the choice made before the two refusals is still there and can be
    // evolved.
    evolve(panel);
    EXPECT_EQ(store().getInt(profile::PETNUM), 2);
    EXPECT_EQ(panel->petCount(), 3);
}

TEST_F(CwjhLayerTest, TheDeployedNumberFollowsTheRemoval) {
    struct Case {
        // A deployed number equal to or above the devoured one drops by one, but not below 0.
        // Devouring 2 turns 5 into 4, devouring 5 leaves 2 alone, devouring the deployed 3 gives
        // 2, and devouring the deployed 0 leaves 0.
        int deployed, target, devoured, after;
    } cases[] = {{5, 0, 2, 4}, {2, 0, 5, 2}, {3, 1, 3, 2}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        writePets(numbered(6));
        store().setInt(profile::PETTYPE, c.deployed);
        CwjhLayer* panel = openEvolution();
        tapPet(panel, c.target);
        tapPet(panel, c.devoured);
        evolve(panel);
        EXPECT_EQ(store().getInt(profile::PETTYPE), c.after) << c.deployed << "/" << c.devoured;
        EXPECT_EQ(store().getInt(profile::PETNUM), 4);
    }
}

TEST_F(CwjhLayerTest, RefusalsAreTipsThatWriteNothing) {
    struct Case {
        const char* name;
        int heroLevel;
        std::vector<PetRecord> pets;
        // The numbers are tapped in order, so {0, 1} makes pet 0 the target and offers pet 1 as
        // the devoured one.
        std::vector<int> taps;
        bool evolve;
        // Null means that no tip is checked for the case, only that nothing was written.
        const char* tip;
    };
    PetRecord strong = pet(1, 1);
    strong.ap = 110; // 110 + 10 - R(10) can pass 111.8
    strong.hp = 2240;
    std::vector<Case> cases = {
        {"target above the hero", 0, {pet(1, 1), pet(1, 2)}, {1}, false, "不能进化比人物高级的宠物!"},
        {"devoured above the hero", 0, {pet(1, 1), pet(1, 2)}, {0, 1}, false, "不能吞噬比人物高级的宠物!"},
        {"itself", 2, {pet(1, 1), pet(1, 1)}, {0, 0}, false, "不能吞噬自己!"},
        {"only a target", 2, {pet(1, 1), pet(1, 1)}, {0}, true, nullptr},
        {"the cap", 2, {strong, pet(1, 1)}, {0, 1}, true, "宠物属性达到等级上限"},
    };
    for (const Case& c : cases) {
        store().setInt(profile::HEROLV, c.heroLevel);
        writePets(c.pets);
        CwjhLayer* panel = openEvolution();
        // Taken after the panel has opened, so anything that opening writes is not blamed on the
        // refused action.
        const Snapshot before = snapshot();
        for (int n : c.taps) tapPet(panel, n);
        if (c.evolve) evolve(panel);
        EXPECT_TRUE(snapshot() == before) << c.name;
        if (c.tip) {
            EXPECT_TRUE(hasTip(panel, c.tip)) << c.name;
        }
        EXPECT_EQ(store().getInt(profile::PETNUM), static_cast<int>(c.pets.size()) - 1) << c.name;
    }
}

// The result area (name, captions, bars) reads beside the result picture,
// inside its frame and clear of 重置 and 进化, for the longest name a pet takes.
TEST_F(CwjhLayerTest, TheResultAreaStaysInItsFrameAndClearOfTheButtons) {
    writePets({pet(1, 1, "六个字的名字"), pet(1, 1)});
    CwjhLayer* panel = openEvolution();
    tapPet(panel, 0);
    ASSERT_TRUE(named<glen::Node>(panel, "resultArea")->isVisible());
    auto world = [](const glen::Node* n) {
        const glen::Size size = n->getContentSize();
        return n->nodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
    };
    glen::Rect frame;
    for (auto& c : panel->getChildren())
        if (auto* s = dynamic_cast<glen::Sprite*>(c.get()); s && s->textureName() == "config/cwjh_jieguo.png")
            frame = world(s);
    // Proves that the frame picture was found; otherwise the containment checks would run against
    // an empty rectangle.
    ASSERT_GT(frame.size.width, 0);
    int parts = 0;
    for (auto& part : named<glen::Node>(panel, "resultArea")->getChildren()) {
        const glen::Rect r = world(part.get());
        ++parts;
        EXPECT_FALSE(r.intersects(world(named<glen::MenuItem>(panel, "resetButton"))));
        EXPECT_FALSE(r.intersects(world(named<glen::MenuItem>(panel, "evolveButton"))));
        // Two opposite corners are enough, because both rectangles are aligned with the axes.
        EXPECT_TRUE(frame.containsPoint(r.origin) && frame.containsPoint({r.maxX(), r.maxY()}));
    }
    EXPECT_GE(parts, 1 + 4 * 4); // the name; per stat a caption, a frame and two bars
}

TEST_F(CwjhLayerTest, SlotTapsAndResetClearTheChoice) {
    writePets(numbered(3));
    CwjhLayer* panel = openEvolution();
    tapPet(panel, 2);
    tapPet(panel, 1);
    // Tapping a filled slot empties it. This one clears only the devoured pet; the target and its
    // marker stay.
    host().tap(panel->devourSlotPosition());
    EXPECT_FALSE(named<glen::Sprite>(panel, "devourImage")->isVisible());
    EXPECT_FALSE(named<glen::Sprite>(panel, "devourMarker")->isVisible());
    EXPECT_EQ(markedCard(panel, "targetMarker"), 2);
    const Snapshot before = snapshot();
    evolve(panel); // the devoured slot is empty
    EXPECT_TRUE(snapshot() == before);
    // The target is still set, so this tap fills the devoured slot again before the target is
    // cleared.
    tapPet(panel, 0);
    host().tap(panel->targetSlotPosition());
    EXPECT_EQ(markedCard(panel, "targetMarker"), -1);
    EXPECT_FALSE(named<glen::Sprite>(panel, "targetImage")->isVisible());
    EXPECT_FALSE(named<glen::Node>(panel, "resultArea")->isVisible());
    // With the target gone, the next tap chooses a target again, not a devoured pet.
    tapPet(panel, 1);
    EXPECT_EQ(markedCard(panel, "targetMarker"), 1);
    tapButton(named<glen::MenuItem>(panel, "resetButton"));
    EXPECT_EQ(markedCard(panel, "targetMarker"), -1);
    EXPECT_FALSE(named<glen::Sprite>(panel, "targetMarker")->isVisible());
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(CwjhLayerTest, AnEvolutionWhosePetFileCannotBeWrittenChangesNothing) {
    writePets(numbered(4));
    store().setInt(profile::PETTYPE, 3);
    CwjhLayer* panel = openEvolution();
    tapPet(panel, 2);
    tapPet(panel, 1);
    const int petNum = data()->g_petNum;
    const uint64_t profileWrites = store().writeCount();
    const std::filesystem::path pets = RecordFiles::writablePath(RecordFiles::kPetFile);
    std::filesystem::rename(pets, pets.string() + ".kept");
    // A directory in the place of the pet file makes writing fail whatever rights the user has,
    // which a read-only file would not ensure for an administrator.
    std::filesystem::create_directory(pets);
    evolve(panel);
    // The directory has to go before the file can be renamed back, and the file must be back
    // before storedPet reads it.
    std::filesystem::remove(pets);
    std::filesystem::rename(pets.string() + ".kept", pets);
    // The profile must not be written at all: a lower PETNUM beside an unchanged pet file would
    // lose the last pet.
    EXPECT_EQ(store().writeCount(), profileWrites);
    EXPECT_EQ(store().getInt(profile::PETNUM), 3);
    EXPECT_EQ(store().getInt(profile::PETTYPE), 3);
    EXPECT_EQ(data()->g_petNum, petNum);
    // The choice stands, so the evolution can be tried again.
    EXPECT_EQ(markedCard(panel, "targetMarker"), 2);
    EXPECT_EQ(markedCard(panel, "devourMarker"), 1);
    EXPECT_TRUE(named<glen::Sprite>(panel, "devourImage")->isVisible());
    EXPECT_EQ(panel->petCount(), 4);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(storedPet(n).name, "宠" + std::to_string(n));
}

TEST_F(CwjhLayerTest, AnEvolutionThatCannotBeSavedWhollySavesNoneOfIt) {
    // A count the profile refuses to take fails the evolution's commit: the
    // pet file, the deployed pet and "PETNUM" all stay as they were.
    auto pets = numbered(5);
    pets[3].exp = 2;
    writePets(pets);
    // The deployed pet is above the devoured one, so success would store 3; finding 4 afterwards
    // proves that this write was undone too.
    store().setInt(profile::PETTYPE, 4);
    CwjhLayer* panel = openEvolution();
    tapPet(panel, 3);
    tapPet(panel, 1);
    // The trigger is part of the database, so it also acts on the game's own connection. ABORT
    // cancels just the refused statement; earlier writes of the same transaction go only if the
    // caller rolls back, which is what this test checks.
    onProfile(store().path(), "CREATE TRIGGER keep_count BEFORE UPDATE ON kv WHEN NEW.key = 'PETNUM' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    evolve(panel);
    // Dropped before the checks, so the profile takes a new PETNUM again.
    onProfile(store().path(), "DROP TRIGGER keep_count");
    const int last = store().getInt(profile::PETNUM);
    // Stops here on a wrong number, since the loop below would read pets by it.
    ASSERT_EQ(last, 4);
    std::vector<std::string> names;
    for (int n = 0; n <= last; ++n) names.push_back(storedPet(n).name);
    EXPECT_EQ(names, (std::vector<std::string>{"宠0", "宠1", "宠2", "宠3", "宠4"}));
    EXPECT_EQ(storedPet(3).exp, 2); // the target, not grown
    EXPECT_EQ(store().getInt(profile::PETTYPE), 4);
}
