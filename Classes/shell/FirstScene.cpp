#include <cstdlib>

#include "board/GameMain.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "render/SpriteFrameCache.h"
#include "shell/LaunchOptions.h"
#include "shell/MenuGameScene.h"
#include "storage/KeyValueStore.h"

namespace {

// The title's first press on a fresh installation: starting values, the
// record files and pet 0 deployed, so that a battle has a pet.
void firstRunSetUp() {
    auto& store = glen::KeyValueStore::shared();
    auto* data = GameData::shareGameData();
    if (store.getBool(profile::firstinit, false)) return;
    store.setBool(profile::firstinit, true);
    store.setInt(profile::SKILL1, 6);
    store.setInt(profile::SKILL2, 5);
    store.setInt(profile::SKILL3, 4);
    store.setInt(profile::MYDIAMOND, 5000);
    for (const char* key : {profile::MYZOBEAN, profile::PETNUM, profile::MYEXP, profile::HEROLV, profile::MYSCORE,
                            profile::MYKILL, profile::DOUBLECOIN, profile::DOUBLEEXP, profile::LOTTERYNUM})
        store.setInt(key, 0);
    store.setBool(profile::oldUser, false);
    if (!RecordFiles::copyOnFirstRun()) glen::log("the record files could not be copied; the next start tries again");
    if (!store.getBool(profile::firstf, false)) {
        store.setBool(profile::firstf, true);
        for (int i = 0; i < 2; ++i) {
            data->g_petType = 0;
            store.setInt(profile::PETTYPE, 0);
            data->readPetJson(0);
        }
    }
}

// The world map's enemy choice for an area.
void chooseEnemy(int area) {
    auto* data = GameData::shareGameData();
    data->g_catchRate = glen::KeyValueStore::shared().getBool(profile::ISCATCH, false) ? 100 : 1;
    const float r = float(double(lrand48()) * (1.0 / 2147483648.0));
    if (area == 1) data->g_enemyId = int(r * 35);
    if (area == 2) data->g_enemyId = int(r * 35 + 36);
    if (area == 3) data->g_enemyId = int(r * 35 + 72);
}

} // namespace

glen::Ptr<glen::Scene> LaunchOptions::firstScene() const {
    // The game opens on its title; --start battle opens a battle directly.
    if (start == Start::Title) return MenuGameScene::scene();
    if (start != Start::Battle) {
        glen::log("the title scene is not available yet; opening a battle");
    }
    srand48(long(glen::WallClock::now()));
    firstRunSetUp();
    glen::SpriteFrameCache::instance().addSpriteFramesWithFile("GameAtlas_EN.plist");
    auto* data = GameData::shareGameData();
    data->g_score = 0;
    data->g_area = area;
    data->g_wjms = endless;
    chooseEnemy(area);
    data->readEnemyJson();
    return GameMain::scene();
}
