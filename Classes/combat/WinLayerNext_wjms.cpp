/*
 * Settles an endless run in one transaction and then builds the score panel from the results. The
 * best kill score is read after the run was recorded, and the reward stays stored even if the
 * panel cannot be built.
 */
#include "combat/WinLayerNext_wjms.h"

#include "combat/ResultCommon.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "online/ScoreUpload.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"

using namespace glen;

Ptr<WinLayerNext_wjms> WinLayerNext_wjms::create() {
    auto layer = makePtr<WinLayerNext_wjms>();
    if (!layer->init()) return {};
    return layer;
}

bool WinLayerNext_wjms::init() {
    auto* data = GameData::shareGameData();
    auto& store = KeyValueStore::shared();
    glen::log("gamedata->g_myScore:%d", data->g_myScore);
    // The best result, the charge used and what it doubled are one commit.
    auto reward = store.transaction();
    ScoreUpload::recordEndlessResult(data->g_myScore);

    // A draw of 25 with 4 enemies beaten makes 100, or 200 with a charge. With no enemy beaten the
    // product is 0, and the test below then stops before useCharge can spend anything.
    int amount = drawAreaReward(data->g_area) * data->g_killCount;
    // A charge doubles a reward; a run that earned nothing keeps it.
    doubled_ = amount >= 1 && useCharge(profile::DOUBLECOIN);
    if (doubled_) amount *= 2;
    store.setInt(profile::MYDIAMOND, store.getInt(profile::MYDIAMOND, 0) + amount);
    reward.commit();

    const Look look{"jieshu/jies2.png", {1, 0.8f, 1.1f, 0.9f, 1.1f, 1}, false, true, 2, "击杀分数", "最高击杀"};
    if (!initScreen(look, data->g_myScore, store.getInt(profile::MYKILL, 0))) return false;
    addReward(amount, doubled_);
    const float w = Director::getInstance()->getWinSize().width;
    addCaption("击败敌人 " + std::to_string(data->g_killCount) + " 只", w / 2 - 150, 295, 26);
    // The button with the share picture opens the endless leaderboard here, the same type 2 that
    // the ranking button uses.
    addShareButton([this] { outcome::openLeaderboard(this, 2); });
    Audio::sharedAudio()->playEffect("Sound/score_loop.mp3");
    return true;
}
