/*
 * Builds the defeat screen on top of ScoreScreen: it brings the stored best up to date, hands
 * score and best to the base screen, then adds the share button, banner and sounds.
 */
#include "combat/LostLayer.h"

#include "combat/ResultCommon.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/Sprite.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"

using namespace glen;

Ptr<LostLayer> LostLayer::create() {
    auto layer = makePtr<LostLayer>();
    if (!layer->init()) return {};
    return layer;
}

bool LostLayer::init() {
    auto* data = GameData::shareGameData();
    auto& store = KeyValueStore::shared();
    // The best is raised before initScreen reads it back, so the best shown is never below the
    // score. With 1200 stored and a score of 1500, both read 1500; with a score of 900, the 1200
    // stays.
    if (store.getInt(profile::MYSCORE, 0) < data->g_score) store.setInt(profile::MYSCORE, data->g_score);

    const Look look{"jieshu/jies.png", {1, 0.8f, 1.2f, 0.9f, 1.1f, 1}, true, false, data->g_wjms ? 2 : 1};
    if (!initScreen(look, data->g_score, store.getInt(profile::MYSCORE, 0))) return false;
    addShareButton([this] { outcome::openLeaderboard(this, 1); });
    const float w = Director::getInstance()->getWinSize().width;
    auto banner = Sprite::create("jieshu/dishibai.png");
    banner->setPosition(w / 2 - 30, 340);
    panel_->addChild(banner.get());

    auto* audio = Audio::sharedAudio();
    audio->playEffect("Sound/fight_failed.mp3");
    audio->playBackgourndMusic("Sound/GameBG.mp3");
    audio->playEffect("Sound/score_loop.mp3");
    return true;
}
