#include "combat/ResultCommon.h"

#include <cstdlib>
#include <vector>

#include "actions/Actions.h"
#include "board/GameLayer.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "director/TransitionFade.h"
#include "shell/HostBridge.h"
#include "ui/Menu.h"

#if __has_include("map/LevelScene.h")
#include "map/LevelScene.h"
#define MARBLEGLEN_HAS_LEVEL_SCENE 1
#else
#include "shell/LaunchOptions.h"
#endif
#if __has_include("online/RankingLayer.h")
#include "online/RankingLayer.h"
#define MARBLEGLEN_HAS_RANKING 1
#endif
#if __has_include("store/ShopLayer.h")
#include "store/ShopLayer.h"
#define MARBLEGLEN_HAS_SHOP 1
#endif

using namespace glen;

namespace outcome {

int countUpStep(int shown, int target) {
    const int d = target - shown;
    if (std::abs(d) > 10) return shown + d / 10;
    if (d != 0) return shown + d / std::abs(d);
    return shown;
}

Ptr<Action> bounce(const std::vector<float>& scales, double step) {
    std::vector<Ptr<Action>> steps;
    for (float s : scales) steps.push_back(ScaleTo::create(step, s));
    return Sequence::create(std::move(steps));
}

Menu* addMenu(Node* parent, int z, int priority) {
    auto menu = Menu::create();
    menu->setPosition(0, 0);
    menu->setAnchorPoint({0, 0});
    menu->setHandlerPriority(priority);
    parent->addChild(menu.get(), z);
    return menu.get();
}

void goToWorldMap(bool nextPlay) {
    GameData::shareGameData()->g_nextPlay = nextPlay;
#ifdef MARBLEGLEN_HAS_LEVEL_SCENE
    Ptr<Scene> next = LevelScene::scene();
#else
    // Until the world map exists the program's first scene (a fresh battle)
    // stands in for it.
    Ptr<Scene> next = LaunchOptions::current().firstScene();
#endif
    if (!next) {
        glen::log("the world map could not be built");
        return;
    }
    Director::getInstance()->replaceScene(TransitionFade::create(1.0f, next.get()).get());
}

void openLeaderboard(Node* on, int type) {
#ifdef MARBLEGLEN_HAS_RANKING
    if (auto panel = RankingLayer::create(type)) on->addChild(panel.get(), 1000);
#else
    (void)on;
    glen::log("leaderboard %d is not available in this build", type);
    HostBridge::instance().makeTextFun("排行榜暂未开放");
#endif
}

void openShop(Node* on, int mode, int z) {
#ifdef MARBLEGLEN_HAS_SHOP
    if (auto shop = ShopLayer::create(mode)) on->addChild(shop.get(), z);
#else
    (void)on, (void)z;
    glen::log("shop (mode %d) is not available in this build", mode);
    HostBridge::instance().makeTextFun("商店暂未开放");
#endif
}

void enableBackKey(Node* node) {
    if (auto* layer = dynamic_cast<Layer*>(node)) layer->setKeypadEnabled(true);
}

GameLayer* battleLayerOf(Node* node) {
    for (Node* n = node; n; n = n->getParent())
        if (auto* battle = dynamic_cast<GameLayer*>(n)) return battle;
    return nullptr;
}

} // namespace outcome
