/*
 * Gives the squad screen tests a known player and the means to drive the screen. SetUp resets the
 * shared game data and writes the profile, pet and item files, which has to happen before a scene
 * is opened. The helpers then open a tab, send touches through the host, and read records back
 * from the files, so tests see what was really stored and not what a panel holds in memory.
 */
#include "support/SquadFixture.h"

#include "squad/CwjhLayer.h"
#include "widgets/ConfirmPopup.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "NodeLookup.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "squad/ConfigScene.h"

namespace {
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

void SquadFixture::SetUp() {
    GameScreenFixture::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked here
    // before anything is written.
    if (IsSkipped()) return;
    // A fixed seed makes draws from the C library's generator repeat from run to run.
    srand48(11);
    GameData* d = GameData::shareGameData();
    // GameData is shared by the whole process, so values left by an earlier test are reset here.
    d->g_noPopup = true;
    d->g_configTab = 0;
    d->itemdata = {};
    // A player past the first run: the record files are the test's own.
    store().setBool(profile::first, true);
    store().setBool(profile::firstinit, true);
    store().setBool(profile::Newbie_guide[6], true);
    store().setInt(profile::SKILL1, 6);
    store().setInt(profile::SKILL2, 5);
    store().setInt(profile::SKILL3, 4);
    store().setInt(profile::MYDIAMOND, 5000);
    writePets({pet(1, 1, "小火"), pet(2, 1, "小水")});
    writeItems();
}

PetRecord SquadFixture::pet(int type, int level, const std::string& name) {
    PetRecord p;
    p.type = type;
    p.level = level;
    p.name = name;
    // Nine pictures per level: type 4 at level 3 gives 9 * 2 + 4 = 22.
    p.picture = 9 * (level - 1) + type;
    p.hp = 500;
    p.ap = 20;
    p.mp = 20;
    // Points and skills have to agree with the type. Each type gets 3 points more than the one
    // before, and types 2 and 3 each fill one more skill slot. A test that changes exp alone
    // leaves type as it was.
    p.exp = type == 1 ? 0 : type == 2 ? 3 : type == 3 ? 6 : 9;
    p.skills1 = 1;
    p.skills2 = type >= 2 ? 2 : 0;
    p.skills3 = type >= 3 ? 3 : 0;
    return p;
}

void SquadFixture::writePets(const std::vector<PetRecord>& pets) {
    glen::PlistValue::Dictionary dict;
    for (size_t i = 0; i < pets.size(); ++i)
        dict[RecordFiles::petKey(static_cast<int>(i))] = RecordCodec::encode(pets[i]);
    ASSERT_TRUE(glen::Plist::writeFile(dict, RecordFiles::writablePath(RecordFiles::kPetFile)));
    // PETNUM holds the last index and not the count: two pets store 1, and an empty list stores
    // -1. It is set only after the file was written, because a failed ASSERT returns first.
    store().setInt(profile::PETNUM, static_cast<int>(pets.size()) - 1);
}

// Writes items 0 to 28, with 3 of each unless the map names another amount. Map keys outside that
// range have no effect.
void SquadFixture::writeItems(const std::map<int, int>& amounts) {
    glen::PlistValue::Dictionary dict;
    for (int n = 0; n <= 28; ++n) {
        ItemRecord item;
        item.type = n;
        item.amount = 3;
        if (auto it = amounts.find(n); it != amounts.end()) item.amount = it->second;
        item.name = "物品" + std::to_string(n);
        item.info = "说明" + std::to_string(n);
        dict[RecordFiles::itemKey(n)] = RecordCodec::encode(item);
    }
    ASSERT_TRUE(glen::Plist::writeFile(dict, RecordFiles::writablePath(RecordFiles::kItemFile)));
}

PetRecord SquadFixture::storedPet(int n) const {
    PetRecord p;
    // EXPECT is used because ASSERT cannot return from a function with a result. If decoding fails
    // the test is marked failed, and the caller still gets a record.
    EXPECT_TRUE(RecordCodec::decode(
        RecordFiles::readValue(RecordFiles::writablePath(RecordFiles::kPetFile), RecordFiles::petKey(n)), p))
        << "pet " << n;
    return p;
}

ItemRecord SquadFixture::storedItem(int n) const {
    ItemRecord item;
    EXPECT_TRUE(RecordCodec::decode(
        RecordFiles::readValue(RecordFiles::writablePath(RecordFiles::kItemFile), RecordFiles::itemKey(n)), item));
    return item;
}

ConfigScene* SquadFixture::openSquad(int configTab) {
    // The tab must be set before the scene is created. The frame run afterwards lets the director
    // make the new scene the running one, which squad() searches.
    GameData::shareGameData()->g_configTab = configTab;
    auto scene = ConfigScene::scene();
    glen::Director::getInstance()->replaceScene(scene.get());
    frames(1);
    return squad();
}

glen::Node* SquadFixture::running() const { return glen::Director::getInstance()->getRunningScene(); }

ConfigScene* SquadFixture::squad() const { return findIn<ConfigScene>(running()); }

void SquadFixture::tapListChild(glen::Node* child) {
    ASSERT_NE(child, nullptr);
    // A point of the child that the view shows: its centre, kept inside the view.
    const glen::Size s = child->getContentSize();
    glen::Vec2 p = child->convertToWorldSpace({s.width / 2, s.height / 2});
    // The child must sit directly in the container, whose parent is the scroll view.
    auto* view = dynamic_cast<glen::ScrollView*>(child->getParent()->getParent());
    ASSERT_NE(view, nullptr);
    const glen::Vec2 lo = view->convertToWorldSpace({1, 1});
    const glen::Vec2 hi = view->convertToWorldSpace({view->getViewSize().width - 30, view->getViewSize().height - 1});
    // For a child wholly outside the view, this moves the point to the view's edge, where it may
    // hit something else. Callers scroll the child into view first.
    p.x = std::clamp(p.x, lo.x, hi.x);
    p.y = std::clamp(p.y, lo.y, hi.y);
    host().tap(p);
}

void SquadFixture::dragFrom(glen::Node* node, float dy, double seconds) {
    ASSERT_NE(node, nullptr);
    const glen::Size s = node->getContentSize();
    const glen::Vec2 from = node->convertToWorldSpace({s.width / 2, s.height / 2});
    // One step per frame at 60 frames a second, and at least one. A drag of -120 over half a
    // second makes 30 moves of -4 each.
    const int steps = std::max(1, static_cast<int>(seconds * 60));
    host().touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        frames(1);
        host().touchMove({from.x, from.y + dy * i / steps});
    }
    host().touchUp({from.x, from.y + dy});
    frames(1);
}

SquadFixture::Snapshot SquadFixture::snapshot() const {
    Snapshot s;
    s.pets = bytesOf(RecordFiles::writablePath(RecordFiles::kPetFile));
    s.items = bytesOf(RecordFiles::writablePath(RecordFiles::kItemFile));
    s.profile = bytesOf(glen::FileUtils::instance().writablePath() + glen::KeyValueStore::kFileName);
    // The count also reveals a profile write that left the same bytes in the file.
    s.profileWrites = glen::KeyValueStore::shared().writeCount();
    return s;
}

// Answers the confirmation if one appears, then returns without waiting for the evolution to end.
// Callers wait before they read the stored pet.
void SquadFixture::evolve(CwjhLayer* panel) {
    tapButton(named<glen::MenuItem>(panel, "evolveButton"));
    if (auto* question = findIn<ConfirmPopup>(panel)) {
        wait(0.35);
        tapButton(named<glen::MenuItem>(question, "confirmButton"));
    }
}
