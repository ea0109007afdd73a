/*
 * Forwards the squad screen's exits to the level scene and the store screens, keeping nothing
 * between calls.
 */
#include "squad/SquadLinks.h"

#include "map/LevelScene.h"
#include "map/ScreenLinks.h"
#include "store/StoreScreens.h"

namespace squadlinks {

void backToMap() { screens::replaceWithFade(LevelScene::scene().get()); }

void openShop(glen::Node* screen, int button) {
    switch (button) {
    case 1: LevelScene::topCallback1(screen); break;
    case 2: LevelScene::topCallback2(screen); break;
    // Any number but 1 and 2 ends here.
    default: LevelScene::topCallback3(screen); break;
    }
}

void openLuckyWheel() { storeScreens::openWheel(); }

} // namespace squadlinks
