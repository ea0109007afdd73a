/*
 * Assembles the layers of one battle from the current area number, and passes the end of the scene
 * transition on to the battle layer.
 */
#include "board/GameMain.h"

#include <cstdio>

#include "board/GameLayer.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "scene/Sprite.h"

using namespace glen;

Ptr<Scene> GameMain::scene() {
    auto scene = Scene::create();
    // A layer that could not be created leaves the scene empty; the caller still gets a scene.
    if (auto layer = create()) scene->addChild(layer.get());
    return scene;
}

Ptr<GameMain> GameMain::create() { return makeRef<GameMain>(); }

bool GameMain::init() {
    if (!Layer::init()) return false;
    winSize_ = Director::getInstance()->getWinSize();

    auto background = Layer::create();
    addChild(background.get());
    char level[40];
    // Area 3 gives gameBG_changj3.png.
    std::snprintf(level, sizeof level, "gameBG_changj%d.png", GameData::shareGameData()->g_area);
    glen::log("level_str:%s", level);
    auto area = Sprite::create(level);
    area->setAnchorPoint({0, 0});
    area->setPosition(0, winSize_.height / 2 + 200);
    background->addChild(area.get(), 5);
    auto board = Sprite::create("gameBG.png");
    board->setAnchorPoint({0, 0});
    board->setPosition(0, 0);
    background->addChild(board.get(), 10);

    auto battle = GameLayer::create();
    if (!battle) return false;
    addChild(battle.get());
    // A plain pointer is enough, since the child list holds the layer; it stays null when init()
    // stops early.
    battle_ = battle.get();
    return true;
}

void GameMain::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    setKeypadEnabled(true);
    if (battle_) battle_->transitionFinished();
}
