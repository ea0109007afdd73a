/*
 * Puts the shared state that store tests depend on into a known condition and offers helpers to
 * read it back. Game data and the host bridge are process-wide, so whatever a test changes there
 * must be reset here. The item helpers both work through GameData's single itemdata slot,
 * overwriting what it held.
 */
#include "support/StoreFixture.h"

#include <fstream>
#include <sstream>

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "scene/LabelTTF.h"
#include "shell/HostBridge.h"
#include "widgets/ScreenHelpers.h"

void StoreFixture::SetUp() {
    GameScreenFixture::SetUp();
    // A skip in the base fixture returns only from the base function, so this one must stop by
    // itself.
    if (IsSkipped()) return;
    ASSERT_TRUE(RecordFiles::copyOnFirstRun());
    auto recording = std::make_unique<RecordingHostBridge>();
    // Taken before the move, which leaves the local pointer empty.
    bridge = recording.get();
    HostBridge::install(std::move(recording));
    GameData* d = GameData::shareGameData();
    d->g_drawOdds = {};
    d->g_meiriLibao = d->g_jieriLibao = d->g_huodongLibao = false;
    d->pid_meiri.clear();
    d->pid_jieri.clear();
    d->pid_huodong.clear();
    d->g_meiriItem = d->g_jieriItem = d->g_huodongItem = {};
    d->g_meiriNum = d->g_jieriNum = d->g_huodongNum = {};
    d->g_noPopup = true;
}

void StoreFixture::TearDown() {
    map_.reset();
    HostBridge::install(nullptr);
    GameScreenFixture::TearDown();
}

int StoreFixture::itemAmount(int n) {
    GameData* d = GameData::shareGameData();
    // Cleared first so that an amount from an earlier read cannot pass for this one.
    d->itemdata = {};
    d->readWplJson(n);
    return d->itemdata.amount;
}

void StoreFixture::setItemAmount(int n, int amount) {
    GameData* d = GameData::shareGameData();
    d->readWplJson(n);
    // The call takes a difference: going from 5 to 2 passes -3.
    d->resetItemJson(n, amount - d->itemdata.amount);
}

std::string StoreFixture::fileText(const char* writableFile) {
    std::ifstream in(RecordFiles::writablePath(writableFile), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

LevelScene* StoreFixture::openMap() {
    profileStore().setBool(profile::Newbie_guide[6], true);
    map_ = LevelScene::create();
    EXPECT_TRUE(map_);
    show(map_.get());
    wait(0.5);
    return map_.get();
}

// Depth first, each label before its own children; the text of `node` itself is not included.
std::vector<std::string> StoreFixture::labelTexts(glen::Node* node) {
    std::vector<std::string> out;
    for (auto& c : node->getChildren()) {
        if (auto* l = dynamic_cast<glen::LabelTTF*>(c.get())) out.push_back(l->getString());
        for (auto& t : labelTexts(c.get())) out.push_back(t);
    }
    return out;
}

int StoreFixture::countText(glen::Node* node, const std::string& text) {
    int n = 0;
    for (auto& t : labelTexts(node)) n += t == text;
    return n;
}
