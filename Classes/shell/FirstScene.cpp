#include <cstdlib>

#include "board/GameMain.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "map/SearchScene.h"
#include "render/SpriteFrameCache.h"
#include "shell/LaunchOptions.h"
#include "shell/MenuGameScene.h"
#include "storage/KeyValueStore.h"
#include "store/Turntable.h"
#include "widgets/Navigation.h"

namespace {

// The world map's enemy choice for an area, with its capture mode.
void chooseEnemy(int area) {
    auto* data = GameData::shareGameData();
    data->g_catchRate = glen::KeyValueStore::shared().getBool(profile::ISCATCH, false) ? 100 : 1;
    data->g_enemyId = SearchScene::drawEnemyNumber(area, data->g_enemyId);
}

} // namespace

glen::Ptr<glen::Scene> LaunchOptions::firstScene() const {
    // The game opens on its title; --start battle opens a battle directly.
    if (start == Start::Title) return MenuGameScene::scene();
    if (start == Start::Wheel) {
        // The wheel as the item bag opens it, on a prepared installation, with
        // the weights fetched from the service as the map does on entry.
        MenuGameScene::firstRunSetUp();
        Turntable::fetchWeights();
        return Navigation::scene(Screen::LuckyWheel);
    }
    // A battle needs what the title's first press prepares: the starting
    // profile, the record files and pet 0.
    MenuGameScene::firstRunSetUp();
    // Seeded after the set-up, so the enemy drawn does not depend on whether
    // this start was the installation's first.
    srand48(long(glen::wallClock().seconds()));
    glen::SpriteFrameCache::instance().addSpriteFramesWithFile("GameAtlas_EN.plist");
    auto* data = GameData::shareGameData();
    data->g_score = 0;
    data->g_area = area;
    data->g_wjms = endless;
    chooseEnemy(area);
    data->readEnemyJson();
    return GameMain::scene();
}
