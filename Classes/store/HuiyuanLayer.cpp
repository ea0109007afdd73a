/*
 * Sells three cards for beans; a card adds charges to the profile's double-coin counter, its
 * double-experience counter or both. init builds the panel and ties each buy button to a handler,
 * and the handlers differ only in what they pass to buy, which checks the balance and writes
 * charges and payment in one transaction. A purchase does not touch the labels itself: update
 * follows the balances and steps the displayed numbers towards them.
 */
#include "store/HuiyuanLayer.h"

#include "core/Log.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "store/ShopLayer.h"
#include "widgets/CountUp.h"
#include "widgets/ScreenHelpers.h"
#include "widgets/Toast.h"

using namespace glen;

namespace {
KeyValueStore& profileStore() { return KeyValueStore::shared(); }

struct Card {
    const char* title;
    const char* description;
    const char* priceLabel;
    float titleY, descriptionY, descriptionWidth, buttonY;
};
// The order matters: the same index picks the picture, the handler and, through the number the
// handler passes, the entry in price_bean. The price and the charges here are only text, so a
// change to either must be made in both places.
const Card kCards[3] = {
    {"VIP卡", "双倍战斗钻石经验奖励  [次数]+90 ", "X3", 420, 365, 210, 375},
    {"双倍钻石卡", "双倍战斗钻石奖励  [次数]+30", "X1", 270, 215, 200, 229},
    {"双倍经验卡", "双倍战斗经验奖励  [次数]+30次 ", "X1", 120, 65, 200, 83},
};
} // namespace

Ptr<HuiyuanLayer> HuiyuanLayer::create() {
    auto layer = makePtr<HuiyuanLayer>();
    // A layer whose init fails partway is dropped, and the caller gets an empty pointer.
    if (!layer->init()) return {};
    return layer;
}

bool HuiyuanLayer::init() {
    Options options;
    options.clearsNoPopup = true;
    if (!initPopup(options)) return false;
    const Size win = Director::getInstance()->getWinSize();
    auto panel = Sprite::create("vip_shop.png");
    if (!panel) return false;
    panel->setPosition(win.width / 2, win.height / 2 - 30);
    setPanel(panel.get());

    auto close = screens::pressButton("shop_button3.png", [this](MenuItem*) { resumeCallback(); });
    if (!close) return false;
    close->setPosition(535, 680);
    closeButton_ = close.get();

    // Starting from the stored counts opens the labels on the current numbers instead of running
    // up from 0.
    shownDoubleCoin = profileStore().getInt(profile::DOUBLECOIN, 0);
    shownDoubleExp = profileStore().getInt(profile::DOUBLEEXP, 0);
    auto coin = LabelTTF::create(std::to_string(shownDoubleCoin), "bb1519.ttf", 30, {80, 0}, TextAlignment::Right);
    auto exp = LabelTTF::create(std::to_string(shownDoubleExp), "bb1519.ttf", 30, {80, 0}, TextAlignment::Right);
    coin->setPosition(200, 489);
    exp->setPosition(480, 489);
    // Each count on a dark plate with what it counts beside it: charges left.
    const char* counts[2] = {kCoinCharges, kExpCharges};
    // Steps through `counts` along with the labels, so both lists must keep coins first.
    int which = 0;
    for (auto* l : {coin.get(), exp.get()}) {
        l->setColor({255, 241, 0});
        const Vec2 at = l->getPosition();
        auto plate = ColorLayer::create({90, 46, 12, 225}, 96, 40);
        // Offsets are taken from the label's centre: for coins at 200, 489 the plate starts at
        // 156, 469, and the name ends at 150, just left of it.
        plate->setPosition(at.x - 44, at.y - 20);
        panel->addChild(plate.get());
        panel->addChild(l, 1);
        auto name = LabelTTF::create(counts[which++], "bb1519.ttf", 24);
        name->setColor({107, 66, 14});
        name->setAnchorPoint({1, 0.5f});
        name->setPosition(at.x - 50, at.y);
        panel->addChild(name.get(), 1);
    }
    doubleCoinLabel = coin.get();
    doubleExpLabel = exp.get();

    auto menu = Menu::create({close.get()});
    using Handler = void (HuiyuanLayer::*)();
    // Same order as kCards, since the loop pairs them by index.
    const Handler handlers[3] = {&HuiyuanLayer::vipCallBack, &HuiyuanLayer::zuanshiCallBack,
                                 &HuiyuanLayer::jingyanCallBack};
    for (int i = 0; i < 3; ++i) {
        const Card& c = kCards[i];
        // The card's picture fills the row's left column.
        if (auto card = Sprite::create(kCardPictures[i])) {
            card->setPosition(110, c.buttonY + 10);
            panel->addChild(card.get());
        }
        auto title = LabelTTF::create(c.title, "bb1519.ttf", 30, {150, 0}, TextAlignment::Left);
        title->setColor({0, 0, 0});
        title->setPosition(250, c.titleY);
        panel->addChild(title.get());
        auto text = LabelTTF::create(c.description, "bb1519.ttf", 26, {c.descriptionWidth, 0}, TextAlignment::Left);
        text->setColor({255, 86, 69});
        text->setPosition(270, c.descriptionY);
        panel->addChild(text.get());
        // Copied into the lambda by value, because the tap comes long after this loop and its
        // array are gone.
        const Handler h = handlers[i];
        auto buy = screens::pressButton("libao_goumai.png", [this, h](MenuItem*) { (this->*h)(); });
        if (!buy) return false;
        buy->setPosition(465, c.buttonY);
        auto price = LabelTTF::create(c.priceLabel, "bb1519.ttf", 24);
        price->setColor({255, 255, 255});
        // Relative to the button, as the price is its child and moves with it.
        price->setPosition(82, 24);
        buy->addChild(price.get());
        menu->addItem(buy.get());
        buyButtons_[i] = buy.get();
    }
    menu->setHandlerPriority(options.menuPriority);
    panel->addChild(menu.get(), 20);
    // Without this, update would not run and the counts would stand still after a purchase.
    scheduleUpdate();
    return true;
}

// `card` must be a valid index into price_bean. False means that the beans did not suffice or that
// the commit failed.
bool HuiyuanLayer::buy(int card, int coins, int exp) {
    const int beans = profileStore().getInt(profile::MYZOBEAN, 0);
    const int price = price_bean[card];
    // Strictly more than the price: a player holding exactly the price is refused.
    if (beans <= price) return false;
    // Charges and payment belong to one commit, so that neither is saved without the other. With 4
    // beans and a price of 3, 1 bean is left; a purchase never empties the balance.
    auto purchase = profileStore().transaction();
    if (coins) profileStore().setInt(profile::DOUBLECOIN, profileStore().getInt(profile::DOUBLECOIN, 0) + coins);
    if (exp) profileStore().setInt(profile::DOUBLEEXP, profileStore().getInt(profile::DOUBLEEXP, 0) + exp);
    profileStore().setInt(profile::MYZOBEAN, beans - price);
    if (!purchase.commit()) return false;
    glen::log("VIP card %d bought for %d ZoBeans", card, price);
    return true;
}

// A refused purchase says why; it changes nothing.
void HuiyuanLayer::vipCallBack() {
    // The VIP card fills both counters by 90; the two cards below add 30 to one counter and pass 0
    // for the other, which buy then leaves unwritten.
    if (!buy(0, 90, 90)) showToast(this, ShopLayer::kNotEnoughZobeans);
}
void HuiyuanLayer::zuanshiCallBack() {
    if (!buy(1, 30, 0)) showToast(this, ShopLayer::kNotEnoughZobeans);
}
void HuiyuanLayer::jingyanCallBack() {
    if (!buy(2, 0, 30)) showToast(this, ShopLayer::kNotEnoughZobeans);
}

void HuiyuanLayer::update(float) {
    const int c = shownDoubleCoin, e = shownDoubleExp;
    shownDoubleCoin = countup::step(shownDoubleCoin, countup::shownBalance(profile::DOUBLECOIN));
    shownDoubleExp = countup::step(shownDoubleExp, countup::shownBalance(profile::DOUBLEEXP));
    // The text is set only when the number moved, which spares the label a new string on idle
    // frames.
    if (c != shownDoubleCoin) doubleCoinLabel->setString(std::to_string(shownDoubleCoin));
    if (e != shownDoubleExp) doubleExpLabel->setString(std::to_string(shownDoubleExp));
}
