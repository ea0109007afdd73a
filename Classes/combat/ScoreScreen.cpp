/*
 * Builds and runs the panel that the score screens derive from. A derived screen calls initScreen
 * first, because addReward, addCaption and addShareButton attach their nodes to the panel it
 * creates. From then on update moves the shown numbers towards their targets frame by frame.
 * Continue, back and the Back key lead to the world map, and one shared flag lets just the first
 * of them act. Two free functions draw the diamond reward and spend stored charges.
 */
#include "combat/ScoreScreen.h"

#include "widgets/CountUp.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "actions/Actions.h"
#include "combat/ResultCommon.h"
#include "director/Director.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/PictureButton.h"

using namespace glen;

namespace {

std::string number(int v) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", v);
    return text;
}

} // namespace

// lrand48 gives no negative numbers, so the remainders start at 0: area 3 and above yields 100 to
// 149, area 2 yields 50 to 99, and any other value 10 to 49. The amount is not doubled here; the
// win screens apply the charge themselves.
int drawAreaReward(int area) {
    if (area >= 3) return int(lrand48() % 50 + 100);
    if (area == 2) return int(lrand48() % 50 + 50);
    return int(lrand48() % 40 + 10);
}

// A key that was never stored counts as 0 charges and nothing is written. The decrement and the
// doubled reward are separate writes, which is why the win screens call this inside a transaction.
bool useCharge(const char* key) {
    auto& store = KeyValueStore::shared();
    const int held = store.getInt(key, 0);
    if (held < 1) return false;
    store.setInt(key, held - 1);
    return true;
}

bool ScoreScreen::initScreen(const Look& look, int score, int best) {
    // With fadeIn the layer starts at opacity 0 and the action below brings it to 200; otherwise
    // it opens at 200 straight away.
    if (!initModal(-128, look.fadeIn ? 0 : 200)) return false;
    holdBattleBackKey();
    if (look.fadeIn) runAction(FadeTo::create(0.4, 200));
    rankingType_ = look.rankingType;
    backLeaves_ = look.backLeaves;
    const Size win = Director::getInstance()->getWinSize();
    const float w = win.width;

    auto panel = Sprite::create(look.panel);
    panel->setPosition(w / 2, win.height / 2);
    addChild(panel.get());
    panel_ = panel.get();

    // The menu is a child of the panel, so its buttons bounce with it and are placed in panel
    // coordinates. Its -165 is served ahead of the layer's -128.
    menu_ = outcome::addMenu(panel_, 20, -165);
    auto add = [&](const char* picture, float x, std::function<void()> fn) {
        auto item = widgets::pictureButton(picture, std::move(fn));
        // A picture that gives no button is left out and the screen still opens, hence the null
        // test on the continue button below.
        if (!item) return static_cast<MenuScaleItem*>(nullptr);
        item->setPosition(x, 80);
        menu_->addItem(item.get());
        return item.get();
    };
    if (auto* next = add("jieshu/jixu.png", w / 2 - 40, [this] { menuMainCallback(); })) next->setScale(0.9f);
    add("jieshu/fenx.png", w / 2 - 230, [this] { backCallback(); });
    add("jieshu/paihb.png", w / 2 + 165, [this] { rankCallback(); });

    targetScore_ = score;
    auto scoreLabel = LabelAtlas::create("0", "jieshu/fonts_xiao.png", 22, 28, '0');
    // Anchored on the right edge, so the number grows to the left as digits are added during the
    // count.
    scoreLabel->setAnchorPoint({1, 0.5f});
    scoreLabel->setPosition(w / 2 + 160, 520);
    panel_->addChild(scoreLabel.get());
    scoreLabel_ = scoreLabel.get();
    // The best score is written in full at once; update does not touch this label.
    auto bestLabel = LabelAtlas::create(number(best), "jieshu/fonts_xiao.png", 22, 28, '0');
    bestLabel->setAnchorPoint({1, 0.5f});
    bestLabel->setPosition(w / 2 + 160, 460);
    panel_->addChild(bestLabel.get());
    bestLabel_ = bestLabel.get();
    addCaption(look.scoreCaption, w / 2 - 220, 520);
    addCaption(look.bestCaption, w / 2 - 220, 460);

    panel_->runAction(outcome::bounce(look.bounce));
    setKeypadEnabled(true);
    // Until this timer fires, keyBackClicked ignores the key, so a press in the first 1.2 s cannot
    // skip the result. Without backLeaves_ the key does nothing on this screen.
    if (backLeaves_)
        scheduleOnce(
            "backReady", [this](float) { backReady_ = true; }, 1.2f);
    scheduleUpdate();
    return true;
}

// Needs the panel, so it must follow initScreen. Creating rewardLabel_ is also what starts the
// reward count in update; the caption shows the full amount from the beginning.
void ScoreScreen::addReward(int amount, bool badge) {
    const float w = Director::getInstance()->getWinSize().width;
    reward_ = amount;
    auto label = LabelAtlas::create("0", "jieshu/fonts_jiesdasuz.png", 47, 60, '0');
    // Right-aligned inside the panel's frame, so that a reward of five digits
    // (235 units) fits between the diamond badge and the edge.
    label->setAnchorPoint({1, 0.5f});
    label->setPosition(panel_->getContentSize().width - 30, 350);
    panel_->addChild(label.get());
    rewardLabel_ = label.get();
    auto icon = Sprite::create("jieshu/zuans.png");
    icon->setPosition(w / 2 - 210, 350);
    panel_->addChild(icon.get(), 50);
    auto glow = Sprite::create("jieshu/baosfaguang.png");
    glow->setPosition(w / 2 - 210, 350);
    panel_->addChild(glow.get(), 30);
    glow->runAction(RepeatForever::create(RotateTo::create(2, 720)));
    addCaption("+" + number(amount) + " 钻石", w / 2 - 150, 390, 26);
    if (badge) {
        auto mark = Sprite::create("jieshu/vip_sb.png");
        mark->setPosition(w / 2 - 110, 340);
        panel_->addChild(mark.get(), 100);
    }
}

void ScoreScreen::addCaption(const std::string& text, float x, float y, float size) {
    auto label = LabelTTF::create(text, "bb1519.ttf", size);
    if (!label) return;
    label->setColor({110, 52, 16});
    label->enableOutline({255, 246, 220, 255}, 2);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(x, y);
    panel_->addChild(label.get(), 40);
}

// Uses a second menu at the same priority, so menu_ keeps just the bottom row.
void ScoreScreen::addShareButton(std::function<void()> onPress) {
    const float w = Director::getInstance()->getWinSize().width;
    Menu* menu = outcome::addMenu(panel_, 20, -165);
    if (auto item = widgets::pictureButton("jieshu/win_fenxiang.png", std::move(onPress))) {
        item->setPosition(w / 2 - 30, 220);
        menu->addItem(item.get());
    }
}

void ScoreScreen::update(float) {
    shownScore_ = countup::step(shownScore_, targetScore_);
    if (scoreLabel_) scoreLabel_->setString(number(shownScore_));
    if (rewardLabel_) {
        shownReward_ = countup::step(shownReward_, reward_);
        rewardLabel_->setString(number(shownReward_));
    }
}

void ScoreScreen::keyBackClicked() {
    if (backLeaves_ && backReady_) menuMainCallback();
}

void ScoreScreen::menuMainCallback() {
    // The flag is set before the scene is replaced, so further presses during the change have no
    // effect.
    if (left_) return;
    left_ = true;
    outcome::goToWorldMap(true);
}

void ScoreScreen::backCallback() {
    if (left_) return;
    left_ = true;
    outcome::goToWorldMap(false);
}

// Opens on top of this screen and leaves left_ alone: both ways out still work afterwards.
void ScoreScreen::rankCallback() { outcome::openLeaderboard(this, rankingType_); }
