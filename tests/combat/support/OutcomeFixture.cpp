/*
 * Plays real battles without drawing, so tests can follow what happens after a side falls. SetUp
 * prepares the engine on a temporary directory with a fixed clock, startBattle opens a battle
 * scene and keeps its layer in battle_, and the knock-out helpers and tapButton then drive that
 * layer and its menus. startBattle must come before the knock-out helpers, which use battle_
 * unchecked.
 */
#include "support/OutcomeFixture.h"

#include <random>

#include "board/GameMain.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "resources/FileUtils.h"
#include "shell/LaunchOptions.h"
#include "storage/KeyValueStore.h"

using namespace glen;

void OutcomeFixture::SetUp() {
#ifndef MARBLEGLEN_RESOURCE_DIR
    // Skipping leaves SetUp at once and the test body does not run, but TearDown still does.
    GTEST_SKIP() << "the resource pack is not part of this build";
#else
    // The engine fixture's steps, on a host that does not draw: these flows
    // check state and timings, and drawing every frame would only cost time.
    std::random_device rd;
    // A random suffix keeps test processes running side by side out of each other's saved data.
    dir_ = std::filesystem::temp_directory_path() / ("outcomes-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    FileUtils::instance().setWritablePath(dir_.string());
    host_ = std::make_unique<HeadlessHost>(false);
    scene_ = Scene::create();
    Director::getInstance()->runWithScene(scene_.get());
    FileUtils::instance().setSearchPaths({MARBLEGLEN_RESOURCE_DIR, dir_.string()});
    Engine::current().setClock(std::make_unique<PinnedClock>(1700000000));
    auto* data = GameData::shareGameData();
    data->g_noPopup = true;
#endif
}

void OutcomeFixture::TearDown() {
    // Cleared before the scene is released, since the layer belongs to that scene.
    battle_ = nullptr;
    battleScene_.reset();
    // A flow may end with the director paused; this undoes it for the next test.
    Director::getInstance()->resume();
    EngineFixture::TearDown();
}

// A failed ASSERT here returns from this helper alone, so the calling test goes on with battle_
// unset unless it checks for the failure.
void OutcomeFixture::startBattle(int area, bool endless, bool firstBattle) {
    LaunchOptions options;
    options.start = LaunchOptions::Start::Battle;
    options.area = area;
    options.endless = endless;
    if (!firstBattle) {
        // The first-run set-up runs inside firstScene; mark the scripted first
        // battle as played so the area's enemy is met.
        KeyValueStore::shared().setInt(profile::STARTNUM, 1);
        for (int i = 0; i < 6; ++i) KeyValueStore::shared().setBool(profile::Newbie_guide[i], true);
    }
    battleScene_ = options.firstScene();
    ASSERT_TRUE(battleScene_);
    Director::getInstance()->replaceScene(battleScene_.get());
    host().stepFrames(2);
    auto* main = child<GameMain>(battleScene_.get());
    ASSERT_NE(main, nullptr);
    battle_ = main->battleLayer();
    ASSERT_NE(battle_, nullptr);
}

namespace {
bool endsWith(const std::string& s, const std::string& tail) {
    // The length test comes first because the unsigned subtraction would wrap for a tail longer
    // than s.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

// Searches depth first and returns the first match, or null. Matching by ending lets "ok.png" find
// "ui/ok.png", but also "book.png".
MenuScale* OutcomeFixture::buttonWith(Node* root, const std::string& picture) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<MenuScale*>(root); b && b->face && endsWith(b->face->textureName(), picture)) return b;
    for (const auto& c : root->getChildren())
        if (auto* found = buttonWith(c.get(), picture)) return found;
    return nullptr;
}

Vec2 OutcomeFixture::centreOf(Node* node) {
    const Size s = node->getContentSize();
    // Starts from the node's own space, so position, scale and parents are accounted for.
    return node->convertToWorldSpace({s.width / 2, s.height / 2});
}

void OutcomeFixture::tapButton(Node* root, const std::string& picture) {
    MenuScale* b = buttonWith(root, picture);
    ASSERT_NE(b, nullptr) << picture;
    host().tap(centreOf(b));
    host().stepFrames(1);
}

void OutcomeFixture::knockOutEnemy() {
    // One point left lets an ordinary attack end the fight through the battle's own path. The
    // second argument of petSkill says whether the pet attacks.
    battle_->enemyHp = 1;
    battle_->petSkill(1, true);
}

void OutcomeFixture::knockOutPet() {
    battle_->petHp = 1;
    battle_->petSkill(1, false);
}
