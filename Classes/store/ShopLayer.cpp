/*
 * Runs the shop layer from opening to closing. It builds the pack buttons, guide and top bar, and
 * on entering takes over touches and the Back key from the layer beneath. A purchase changes only
 * the stored balances; update then brings the displayed numbers after them frame by frame. Closing
 * has two stages: resumeCallback stops input and releases a held fight, and finishClose, a moment
 * later, restores the shared state and removes the layer.
 */
#include "store/ShopLayer.h"

#include "board/GameLayer.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "widgets/CountUp.h"
#include "widgets/ScreenHelpers.h"
#include "widgets/Toast.h"

using namespace glen;

namespace {
KeyValueStore& profileStore() { return KeyValueStore::shared(); }
} // namespace

// Each minimumBeans is one less than the cost, so with the strict comparison holding exactly the
// price is enough here, unlike for the gift cards.
const ShopLayer::Pack ShopLayer::kPacks[3] = {
    {50, "shop_button2_X1.png", 126, 755, "1000颗钻石", 1, 1000, 0},
    {60, "shop_button2_X3.png", 322, 755, "3000颗钻石", 3, 3000, 2},
    {70, "shop_button2_X5.png", 518, 755, "5000颗钻石", 5, 5000, 4},
};

Ptr<ShopLayer> ShopLayer::create(int mode) {
    auto layer = makePtr<ShopLayer>();
    if (!layer->initShop(mode)) return {};
    return layer;
}

bool ShopLayer::initShop(int mode) {
    const Size win = Director::getInstance()->getWinSize();
    if (!ColorLayer::init({0, 0, 0, 160}, win.width, win.height)) return false;
    const float W = win.width, H = win.height;

    // State.
    openMode = mode;

    // Background.
    if (auto bg = Sprite::create("shop_bg.png")) {
        bg->setPosition(W / 2, H / 2);
        addChild(bg.get());
    }

    // Close button.
    auto close = screens::pressButton("shop_button3.png", [this](MenuItem*) { resumeCallback(); });
    if (!close) return false;
    close->setPosition(585, 994);
    closeButton_ = close.get();
    auto closeMenu = Menu::create({close.get()});
    closeMenu->setHandlerPriority(kMenuPriority);
    addChild(closeMenu.get(), 20);

    // Diamond packs.
    auto packs = Menu::create();
    packs->setHandlerPriority(kMenuPriority);
    for (const Pack& p : kPacks) {
        auto button = screens::pressButton(p.picture, [this](MenuItem* b) { buychangeCallBack(b); });
        if (!button) return false;
        // The tag is how buychangeCallBack and packButton find the pack again.
        button->setTag(p.tag);
        button->setPosition(p.x, p.y);
        packs->addItem(button.get());
        auto caption = LabelTTF::create(p.caption, "bb1519.ttf", 24);
        caption->setColor({255, 86, 69});
        caption->setPosition(p.x, p.y + 65);
        addChild(caption.get(), 21);
    }
    packMenu_ = packs.get();
    addChild(packs.get(), 20);
    addGuide(W / 2, 390);

    // The map's top bar. Its "+" badges look tappable: here, in the shop
    // already, they say where more of each currency comes from.
    auto diamonds = screens::pressButton(
        "level_diamond.png", [this](MenuItem*) { showToast(this, kMoreDiamonds); }, true);
    auto zobeans = screens::pressButton(
        "level_zodou.png", [this](MenuItem*) { showToast(this, kMoreZobeans); }, true);
    // Does nothing when tapped, as the shop is already open.
    auto shop = screens::pressButton("level_shop.png", [](MenuItem*) {});
    if (!diamonds || !zobeans || !shop) return false;
    diamonds->setPosition(135, H - 33);
    zobeans->setPosition(375, H - 33);
    shop->setPosition(560, H - 38);
    // Starting from the stored balances keeps the counters from rolling up from 0 when the shop
    // opens.
    shownDiamonds = profileStore().getInt(profile::MYDIAMOND, 0);
    shownZobeans = profileStore().getInt(profile::MYZOBEAN, 0);
    auto dl = LabelAtlas::create(std::to_string(shownDiamonds), "fonts_diamond.png", 19, 24, '0');
    auto zl = LabelAtlas::create(std::to_string(shownZobeans), "fonts_diamond.png", 19, 24, '0');
    for (auto [label, button] : {std::pair{dl.get(), diamonds.get()}, std::pair{zl.get(), zobeans.get()}}) {
        // Anchored at the right edge, so longer numbers grow to the left and the last digit stays
        // in place.
        label->setAnchorPoint({1, 0});
        label->setPosition(185, 5);
        button->addChild(label, 990);
    }
    diamondLabel = dl.get();
    zobeanLabel = zl.get();
    auto bar = Menu::create({diamonds.get(), zobeans.get(), shop.get()});
    bar->setHandlerPriority(kMenuPriority);
    topBar_ = bar.get();
    addChild(bar.get(), 0);

    // Counters roll every frame.
    scheduleUpdate();
    return true;
}

void ShopLayer::onEnter() {
    ColorLayer::onEnter();
    // The steps below must run once. On a second entry the layer beneath would already have its
    // Back key off, and belowListened_ would wrongly record that it never listened.
    if (entered_) return;
    entered_ = true;
    // Stays false while the shop is open; finishClose sets it to true again.
    GameData::shareGameData()->g_noPopup = false;
    // One Back press closes the shop and nothing beneath it.
    if (auto* below = dynamic_cast<Layer*>(getParent())) {
        belowListened_ = below->isKeypadEnabled();
        below->setKeypadEnabled(false);
    }
    setKeypadEnabled(true);
    // The menus at -165 are served before this layer at -148, so buttons get a touch first and
    // touchBegan claims what is left.
    setTouchEnabled(true, kTouchPriority, true);
}

void ShopLayer::addGuide(float x, float y) {
    // Under the packs: what diamonds are for and where ZoBeans come from, so
    // the panel reads as a shop rather than three buttons on an empty page.
    auto box = Sprite::create("shop_info.png");
    if (!box) return;
    box->setPosition(x, y);
    addChild(box.get(), 19);
    const Size s = box->getContentSize();
    // Here top is the distance down from the box's upper edge, turned into a y that counts from
    // the bottom. Text wraps at the box width less 30 on either side.
    auto line = [&](const char* text, float top, float size, Color3B colour) {
        auto label = LabelTTF::create(text, "bb1519.ttf", size, {s.width - 60, 0}, TextAlignment::Left);
        if (!label) return;
        label->setColor(colour);
        label->setAnchorPoint({0, 1});
        label->setPosition(30, s.height - top);
        box->addChild(label.get());
    };
    line(kGuideTitle, 32, 32, {200, 60, 40});
    line(kGuideRate, 100, 28, {107, 66, 14});
    line(kGuideUses, 175, 28, {107, 66, 14});
    line(kGuideBeans, 300, 28, {107, 66, 14});
}

// Returns null for a tag that no pack carries.
MenuItem* ShopLayer::packButton(int tag) const {
    for (auto& c : packMenu_->getChildren())
        if (c->getTag() == tag) return dynamic_cast<MenuItem*>(c.get());
    return nullptr;
}

void ShopLayer::buychangeCallBack(MenuItem* sender) {
    if (closing_ || !sender) return;
    for (const Pack& p : kPacks) {
        if (p.tag != sender->getTag()) continue;
        const int beans = profileStore().getInt(profile::MYZOBEAN, 0);
        // With 3 ZoBeans the middle pack passes, as 3 > 2: the balance becomes 0 and 3000 diamonds
        // are added. With 2 it is refused.
        if (beans > p.minimumBeans) {
            // The ZoBeans paid and the diamonds bought are one commit.
            auto purchase = profileStore().transaction();
            profileStore().setInt(profile::MYZOBEAN, beans - p.cost);
            profileStore().setInt(profile::MYDIAMOND, profileStore().getInt(profile::MYDIAMOND, 0) + p.diamonds);
            if (purchase.commit()) glen::log("shop: %d diamonds for %d ZoBeans", p.diamonds, p.cost);
        } else {
            showToast(this, kNotEnoughZobeans);
        }
        return;
    }
}

void ShopLayer::update(float) {
    const int d = shownDiamonds, z = shownZobeans;
    // The shown number is moved by countup::step towards the balance, and the label is rewritten
    // only if the number changed, which spares the text work on idle frames.
    shownDiamonds = countup::step(shownDiamonds, countup::shownBalance(profile::MYDIAMOND));
    shownZobeans = countup::step(shownZobeans, countup::shownBalance(profile::MYZOBEAN));
    if (d != shownDiamonds) diamondLabel->setString(std::to_string(shownDiamonds));
    if (z != shownZobeans) zobeanLabel->setString(std::to_string(shownZobeans));
}

void ShopLayer::resumeCallback() {
    if (closing_) return;
    // Set before anything else, so that a second tap, the Back key or a pack button does nothing
    // during the delay before removal.
    closing_ = true;
    setTouchEnabled(false);
    setKeypadEnabled(false);
    // Mode 1 was opened over a fight, which is released at once and not after the delay.
    if (openMode == 1) {
        if (auto* battle = dynamic_cast<GameLayer*>(getParent())) battle->overPause();
    }
    scheduleOnce(
        "close", [this](float) { finishClose(); }, 0.1f);
}

void ShopLayer::finishClose() {
    Ptr<ShopLayer> keepAlive(this); // removal may drop the last reference
    Node* parent = getParent();
    // Mode 2 puts the parent back at the origin; the other modes leave its position alone.
    if (openMode == 2 && parent) parent->setPosition(0, 0);
    GameData::shareGameData()->g_noPopup = true;
    Director::getInstance()->resume();
    // Handed back only to a layer that listened: a squad panel beneath never does.
    if (auto* below = dynamic_cast<Layer*>(parent); below && belowListened_) below->setKeypadEnabled(true);
    // Comes last, since the steps above still need the parent and this layer's fields.
    removeFromParent(true);
}
