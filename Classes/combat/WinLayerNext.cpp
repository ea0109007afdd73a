/*
 * Settles a normal win first and shows it second. Score, diamonds and experience are stored in one
 * transaction, and the panel is built after the commit, so a panel that fails to build does not
 * undo the reward. The stored best is read after the new score was recorded.
 */
#include "combat/WinLayerNext.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "online/ScoreUpload.h"
#include "shell/Audio.h"
#include "shell/HostBridge.h"
#include "storage/KeyValueStore.h"

using namespace glen;

Ptr<WinLayerNext> WinLayerNext::create() {
    auto layer = makePtr<WinLayerNext>();
    if (!layer->init()) return {};
    return layer;
}

bool WinLayerNext::init() {
    auto* data = GameData::shareGameData();
    auto& store = KeyValueStore::shared();
    // The best score, the charges used and what they doubled are one commit.
    auto reward = store.transaction();
    ScoreUpload::recordNormalScore(data->g_score);

    // Area 2 may draw 60; with a coin charge held, 120 are stored and the charge count drops by
    // one.
    int amount = drawAreaReward(data->g_area);
    // A charge doubles a reward; a win that earned nothing keeps it.
    doubled_ = amount >= 1 && useCharge(profile::DOUBLECOIN);
    if (doubled_) amount *= 2;
    store.setInt(profile::MYDIAMOND, store.getInt(profile::MYDIAMOND, 0) + amount);
    // Spent independently of the coin charge: 2 points with an experience charge, otherwise 1.
    const int experience = useCharge(profile::DOUBLEEXP) ? 2 : 1;
    store.setInt(profile::MYEXP, store.getInt(profile::MYEXP, 0) + experience);
    reward.commit();

    const Look look{"jieshu/jies.png", {1, 0.8f, 1.1f, 0.9f, 1.1f, 1}, false, true, 1};
    if (!initScreen(look, data->g_score, store.getInt(profile::MYSCORE, 0))) return false;
    addReward(amount, doubled_);
    const float w = Director::getInstance()->getWinSize().width;
    addCaption("经验 +" + std::to_string(experience), w / 2 - 150, 295, 26);
    addShareButton([] { HostBridge::instance().shareOnWechatMoments(); });
    Audio::sharedAudio()->playEffect("Sound/score_loop.mp3");
    return true;
}
