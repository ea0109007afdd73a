// Small pieces the result, capture and prompt screens share: the count-up
// step, the bounce of a panel, leaving for the world map, the leaderboard,
// the battle shop and handing the Back key back to the layer below.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "actions/Action.h"
#include "core/Ref.h"

namespace glen {
class Menu;
class Node;
} // namespace glen
class GameLayer;
class MenuScaleItem;

namespace outcome {

// Scale to each value in turn, `step` seconds each.
glen::Ptr<glen::Action> bounce(const std::vector<float>& scales, double step = 0.1);

// A menu on `parent` at (0, 0), anchor (0, 0), served at `priority`.
glen::Menu* addMenu(glen::Node* parent, int z, int priority);

// Replaces the scene with the world map through a 1 s fade; `nextPlay` makes
// the map reopen the encounter search at once.
void goToWorldMap(bool nextPlay);

// Adds the leaderboard panel (1 normal, 2 endless) to `on`, above the screen's own nodes.
inline constexpr int kLeaderboardZ = 1000;
void openLeaderboard(glen::Node* on, int type);

// Adds the shop in the given mode to `on` at z-order `z`.
bool openShop(glen::Node* on, int mode, int z);

// Switches the Back key of `node` on when it is a layer.
void enableBackKey(glen::Node* node);

// The battle layer `node` belongs to (itself or an ancestor), if any.
GameLayer* battleLayerOf(glen::Node* node);
// The battle layer of `node`'s ancestors or, for a screen added beside it on
// the battle scene's layer, of its parent's children.
GameLayer* battleLayerNear(glen::Node* node);

} // namespace outcome
