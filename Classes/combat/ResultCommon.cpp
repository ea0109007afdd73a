/*
 * Supplies the outcome and prompt screens with small free functions that keep no state of their
 * own. Some add a menu or a popup to the node they are given, others search the tree around it for
 * the battle layer. Leaving for the map goes through the shared game data and the navigation.
 */
#include "combat/ResultCommon.h"

#include <cstdlib>
#include <vector>

#include "actions/Actions.h"
#include "board/GameLayer.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "ui/Menu.h"

#include "scene/Sprite.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/Navigation.h"

using namespace glen;

namespace outcome {

// The steps run one after another, so six scales at the default 0.1 s take 0.6 s in all.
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
    // The parent holds the menu from addChild on, which keeps the returned plain pointer valid.
    return menu.get();
}

void goToWorldMap(bool nextPlay) {
    // Set before the scene changes, so that the map finds the choice already made.
    GameData::shareGameData()->g_nextPlay = nextPlay;
    Navigation::replaceScene(Screen::WorldMap);
}

void openLeaderboard(Node* on, int type) {
    if (!on) return;
    if (auto board = Navigation::popup(Screen::Leaderboard, on, type)) on->addChild(board.get(), kLeaderboardZ);
}

bool openShop(Node* on, int mode, int z) { return Navigation::openPopup(Screen::Shop, on, z, mode); }

void enableBackKey(Node* node) {
    if (auto* layer = dynamic_cast<Layer*>(node)) layer->setKeypadEnabled(true);
}

GameLayer* battleLayerOf(Node* node) {
    for (Node* n = node; n; n = n->getParent())
        if (auto* battle = dynamic_cast<GameLayer*>(n)) return battle;
    return nullptr;
}

// Ancestors win over siblings, and of the siblings just the parent's direct children are looked
// at, not their subtrees.
GameLayer* battleLayerNear(Node* node) {
    if (GameLayer* battle = battleLayerOf(node)) return battle;
    if (!node || !node->getParent()) return nullptr;
    for (const auto& sibling : node->getParent()->getChildren())
        if (auto* battle = dynamic_cast<GameLayer*>(sibling.get())) return battle;
    return nullptr;
}

} // namespace outcome
