/*
 * Runs the card draw in a fixed order. init lays out three face-down cards, lets drawReward settle
 * and store the prize, and then deals three turning cards over them. All three carry the same
 * front, so the player's pick decides which card turns, not what is won. touchBegan accepts one
 * pick and makes the collect button visible; pressing that adds the score screen to the parent and
 * removes this layer.
 */
#include "combat/WinLayer.h"

#include <cstdio>
#include <cstdlib>

#include "actions/Actions.h"
#include "combat/ResultCommon.h"
#include "combat/WinLayerNext.h"
#include "combat/WinLayerNext_wjms.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelTTF.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/MenuScaleItem.h"

#include "widgets/PictureButton.h"
#include "widgets/overTurnSprite.h"

using namespace glen;

Ptr<WinLayer> WinLayer::create() {
    auto layer = makePtr<WinLayer>();
    if (!layer->init()) return {};
    return layer;
}

bool WinLayer::init() {
    if (!initModal(-128, 200)) return false;
    holdBattleBackKey();
    runAction(FadeTo::create(0.4, 200));
    const Size win = Director::getInstance()->getWinSize();
    const float w = win.width, h = win.height;
    (void)KeyValueStore::shared().getInt("ITEMNUM", 0);

    const Vec2 places[3] = {{w / 2 - 170, h / 2 + 105}, {w / 2, h / 2 + 105}, {w / 2 + 170, h / 2 + 105}};
    for (int i = 0; i < 3; ++i) {
        auto card = Sprite::create("jieshu/pai0.png");
        card->setPosition(places[i]);
        addChild(card.get(), 100);
        faceDown_[i] = card.get();
    }

    // Has to run before the turning cards are made, because cardId_ names their front picture:
    // card 28 loads jieshu/jibook28.png.
    drawReward();

    char front[64];
    std::snprintf(front, sizeof front, "jieshu/jibook%d.png", cardId_);
    const Vec2 centre{w / 2, h / 2 + 105};
    for (int i = 0; i < 3; ++i) {
        auto card = overTurnSprite::create(front, "jieshu/pai_b.png", 1);
        if (!card) return false;
        card->setPosition(centre);
        card->setScale(0);
        addChild(card.get(), 100);
        flip_[i] = card.get();
    }
    // The cards start at the centre with scale 0 and are dealt one after another: left from 0 to
    // 0.2 s, middle from 0.2 to 0.4 s, right from 0.4 to 0.6 s. The middle one needs no move
    // because the centre is its place.
    flip_[0]->runAction(Spawn::create(ScaleTo::create(0.2, 1.0f), MoveTo::create(0.2, places[0])));
    flip_[1]->runAction(Sequence::create(Delay::create(0.2), ScaleTo::create(0.2, 1.0f)));
    flip_[2]->runAction(Sequence::create(Delay::create(0.4), ScaleTo::create(0.2, 1.0f)));
    flip_[2]->runAction(Sequence::create(Delay::create(0.4), MoveTo::create(0.2, places[2])));

    auto caption = Sprite::create("jieshu/zi1.png");
    caption->setPosition(w / 2, h / 2 - 50);
    addChild(caption.get());
    caption_ = caption.get();

    Menu* menu = outcome::addMenu(this, 20, -165);
    auto collect = widgets::pictureButton("jieshu/shouc.png", [this] { resumeCallback(); });
    if (!collect) return false;
    collect->setPosition(w / 2, h / 2 - 200);
    collect->setVisible(false);
    menu->addItem(collect.get());
    collect_ = collect.get();
    return true;
}

// Drawn and granted before any card is touched: a process that ends while the
// cards are showing keeps the reward.
void WinLayer::drawReward() {
    auto* data = GameData::shareGameData();
    auto& store = KeyValueStore::shared();
    if (!data->g_wjms) {
        // Half of the normal draws pay diamonds: picks 0, 1 and 2 become cards 27, 28 and 29 worth
        // 10, 50 and 250. The branch returns early, so these ids do not reach the item calls at
        // the end. amount_ is 1 here because it counts cards, not diamonds.
        if (lrand48() % 2 == 0) {
            static const int diamonds[3] = {10, 50, 250};
            const int pick = int(lrand48() % 3);
            cardId_ = 27 + pick;
            amount_ = 1;
            store.setInt(profile::MYDIAMOND, store.getInt(profile::MYDIAMOND, 0) + diamonds[pick]);
            glen::log("win reward: %d diamonds", diamonds[pick]);
            return;
        }
        // The other half gives one item, with an id from 1 to 19.
        cardId_ = int(lrand48() % 19 + 1);
        amount_ = 1;
    } else {
        // Of the 50 values, 0 gives card 0 and 20 gives card 20, one chance in 50 each; the other
        // 48 draw evenly from 21 to 26. The player gets as many as the enemies beaten.
        const int n = int(lrand48() % 50);
        cardId_ = n == 0 ? 0 : n == 20 ? 20 : int(21 + lrand48() % 6);
        amount_ = data->g_killCount;
    }
    data->readWplJson(cardId_);
    data->resetItemJson(cardId_, amount_);
    glen::log("win reward: item %d x%d", cardId_, amount_);
}

bool WinLayer::touchBegan(const Touch& touch) {
    // Touches after the pick are still claimed, as are misses, so nothing under this layer reacts
    // to them.
    if (picked_) return true;
    for (int i = 0; i < 3; ++i) {
        // The test uses the face-down cards, which stay in place, rather than the moving ones.
        // Their boxes are in this layer's coordinates, so the touch is converted first.
        if (faceDown_[i]->boundingBox().containsPoint(convertToNodeSpace(touch.location))) {
            openCard(i);
            picked_ = true;
            overCard(i);
            break;
        }
    }
    return true;
}

void WinLayer::openCard(int index) {
    if (auto* card = dynamic_cast<overTurnSprite*>(flip_[index])) card->openCard();
}

void WinLayer::overCard(int index) {
    collect_->setVisible(true);
    caption_->setTexture("jieshu/zi2.png");
    char text[32];
    std::snprintf(text, sizeof text, "X%d",
                  GameData::shareGameData()->g_wjms ? GameData::shareGameData()->g_killCount : 1);
    auto label = LabelTTF::create(text, "bb1519.ttf", 30, {150, 0}, TextAlignment::Left);
    if (!label) return;
    label->setColor({255, 255, 0});
    label->setPosition(50, -100);
    flip_[index]->addChild(label.get());
}

void WinLayer::resumeCallback() {
    if (collected_) return;
    collected_ = true;
    // Read before the layer is removed: the score screen is added to this same parent, and without
    // one there is nowhere to go on to.
    Node* parent = getParent();
    if (!parent) return;
    // The battle's Back key is handed back first: the score screen switches it
    // off again as it opens.
    outcome::enableBackKey(parent);
    Ptr<Node> next;
    if (GameData::shareGameData()->g_wjms)
        next = WinLayerNext_wjms::create();
    else
        next = WinLayerNext::create();
    if (next) parent->addChild(next.get(), 99);
    Director::getInstance()->resume();
    // Comes last because the removal may release this layer, after which its members must not be
    // used.
    removeFromParent();
}
