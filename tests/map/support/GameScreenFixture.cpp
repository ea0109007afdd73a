/*
 * Prepares and clears the engine for screen tests and finds and taps their nodes. SetUp() swaps in
 * a host that does not draw and resets the shared game data, which would otherwise carry over
 * between tests; show() then puts a layer on screen, and the tap helpers aim at it.
 */
#include "support/GameScreenFixture.h"

#include <cstdlib>

#include "data/GameData.h"
#include "director/Director.h"
#include "resources/FileUtils.h"
#include "shell/Audio.h"
#include "widgets/ScreenHelpers.h"

void GameScreenFixture::SetUp() {
#ifndef MARBLEGLEN_RESOURCE_DIR
    GTEST_SKIP() << "the game's resource pack is not part of this build";
#else
    EngineFixture::SetUp();
    // The screens' logic is under test, not the drawing: frames skip the
    // software renderer (screenshots still draw).
    scene_.reset();
    host_.reset();
    host_ = std::make_unique<glen::HeadlessHost>(false);
    scene_ = glen::Scene::create();
    glen::Director::getInstance()->runWithScene(scene_.get());
    // The temporary folder comes first, so a file there is found before the pack's.
    glen::FileUtils::instance().setSearchPaths({dir_.string(), MARBLEGLEN_RESOURCE_DIR});
    // A fixed seed makes the random draws repeat from run to run.
    srand48(7);
    GameData* d = GameData::shareGameData();
    d->g_area = 0;
    d->g_enemyId = 0;
    d->g_catchRate = 0;
    d->g_nextPlay = false;
    d->g_wjms = false;
    d->g_noPopup = false;
    d->g_showBulletin = false;
    d->g_petType = 0;
    d->petdata = {};
    d->enemydata = {};
#endif
}

void GameScreenFixture::TearDown() {
    shown_.reset();
    // gtest runs TearDown() after a skip too, and then no host was made.
    if (host_) EngineFixture::TearDown();
}

void GameScreenFixture::show(glen::Layer* layer) {
    shown_ = glen::Scene::create();
    shown_->addChild(layer);
    glen::Director::getInstance()->replaceScene(shown_.get());
    frames(1);
}

void GameScreenFixture::tapNode(glen::Node* node) {
    ASSERT_NE(node, nullptr);
    const glen::Size s = node->getContentSize();
    host().tap(node->convertToWorldSpace({s.width / 2, s.height / 2}));
}

glen::MenuItem* GameScreenFixture::buttonShowing(glen::Node* node, const std::string& picture) {
    // Depth first: an item's own face is tested before its children.
    for (auto& c : node->getChildren()) {
        if (auto* item = dynamic_cast<glen::MenuItem*>(c.get())) {
            glen::Sprite* face = screens::buttonFace(item);
            if (face && face->textureName() == picture) return item;
        }
        if (auto* found = buttonShowing(c.get(), picture)) return found;
    }
    return nullptr;
}

glen::MenuItem* GameScreenFixture::firstItem(glen::Menu* menu) {
    for (auto& c : menu->getChildren())
        if (auto* item = dynamic_cast<glen::MenuItem*>(c.get())) return item;
    return nullptr;
}
