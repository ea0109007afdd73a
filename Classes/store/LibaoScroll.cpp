/*
 * Fills the gift window with three pack slots and a scrolling list of four cards, and handles
 * their taps. A pack button opens the pack's screen as a child, and that screen calls back
 * packClaimed, which redraws the button from the pack's current availability. Card purchases run
 * entirely here: the button's tag gives the card, the card table gives the price, and the balance
 * and goods are written in one transaction. Hub and profile store are shared with the rest of the
 * game, so both are read afresh at each tap.
 */
#include "store/LibaoScroll.h"

#include "core/Log.h"
#include "data/ClaimedPacks.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "notify/NotificationCenter.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "store/LibaoPack.h"
#include "store/Libao_huodong.h"
#include "store/Libao_jieri.h"
#include "store/Libao_meiri.h"
#include "store/ShopLayer.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/PopupLayer.h"
#include "widgets/ScreenHelpers.h"
#include "widgets/Toast.h"

using namespace glen;

namespace {
KeyValueStore& profileStore() { return KeyValueStore::shared(); }

// Centres of the three pack slots, indexed by Pack; picture, caption and claim button share them
// so that they stay in one column.
const float kPackX[3] = {110, 302, 479};

// One row of the card list. The rows are ordered by card number, while priceIndex follows the
// different order of the price table.
struct Card {
    const char* title;
    const char* description;
    int priceIndex; // into price_bean_libao
    float y;
};
// Cards 1..4; card 4 stands at the top of the list.
const Card kCards[4] = {
    {"双倍经验卡", "双倍金钱战斗经验奖励 +30次", 2, 200},
    {"双倍钻石卡", "双倍战斗金钱奖励 +30次", 1, 354},
    {"VIP双倍卡", "双倍金钱战斗经验奖励 +90次", 0, 508},
    {"高级捕捉卡", "百分百捕捉到当前战斗猎物 +5次", 3, 662},
};
} // namespace

Ptr<LibaoScroll> LibaoScroll::create() {
    auto layer = makePtr<LibaoScroll>();
    if (!layer->init()) return {};
    return layer;
}

// Both conditions are needed: the hub may still show a pack on offer after its id was claimed in
// this launch.
bool LibaoScroll::packAvailable(int pack) {
    const LibaoPack::Offer o = LibaoPack::offer(pack);
    return *o.onOffer && !ClaimedPacks::claimedThisLaunch(*o.packId);
}

void LibaoScroll::initUI() {
    const Size win = Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;

    // Pack pictures and captions.
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        if (auto bag = Sprite::create("libao_bao_0" + n + ".png")) {
            bag->setPosition(kPackX[i], H / 2 + 300);
            addChild(bag.get());
        }
        if (auto caption = Sprite::create("libao_zi_0" + n + ".png")) {
            caption->setPosition(kPackX[i], H / 2 + 220);
            addChild(caption.get());
        }
    }

    // Claim buttons.
    auto claims = Menu::create();
    claims->setHandlerPriority(-165);
    // Kept because buildClaimButton adds its buttons to this menu, so it must be set before the
    // loop below.
    claimMenu_ = claims.get();
    addChild(claims.get(), 20);
    for (int i = 0; i < 3; ++i) buildClaimButton(i);

    // The card list.
    auto view = makeList({563, 550}, {165, 660});
    Node* container = view->getContainer();
    view->setPosition(W / 20 - 20, 25);
    // Between the window's menus and its blocker: the buy buttons answer a tap
    // first, any other touch on the list drags it.
    view->setTouchPriority(kListPriority);
    list_ = view.get();
    addChild(view.get());
    for (int card = 1; card <= 4; ++card) {
        const Card& c = kCards[card - 1];
        auto back = Sprite::create("libao_view.png");
        // A missing background drops the whole card and leaves its buyButtons_ entry null; the
        // other cards are still built.
        if (!back) continue;
        const float tw = back->getContentSize().width, th = back->getContentSize().height;
        back->setAnchorPoint({0, 1});
        back->setPosition(15, c.y);
        back->setTag(card);
        container->addChild(back.get(), 2);
        if (auto picture = Sprite::create("libao_0" + std::to_string(card) + ".png")) {
            picture->setPosition(tw / 2 - 185, th / 2);
            back->addChild(picture.get());
        }
        auto title = LabelTTF::create(c.title, "bb1519.ttf", 30, {210, 0}, TextAlignment::Left);
        title->setColor({0, 0, 0});
        title->setAnchorPoint({0, 1});
        title->setPosition(tw / 2 - 130, th / 2 + 56);
        back->addChild(title.get());
        auto text = LabelTTF::create(c.description, "bb1519.ttf", 26, {210, 0}, TextAlignment::Left);
        text->setColor({255, 86, 69});
        text->setAnchorPoint({0, 1});
        text->setPosition(tw / 2 - 130, th / 2 + 20);
        back->addChild(text.get());
        auto buy = screens::pressButton("libao_goumai.png", [this](MenuItem* b) { goumaiCallback(b); });
        if (!buy) continue;
        // Ten times the card number, which sets the button apart from the background's tag 1 to 4;
        // goumaiCallback divides it back.
        buy->setTag(10 * card);
        buy->setPosition(tw / 2 + 170, th / 2 - 10);
        // Goes through priceIndex just as the purchase does, so label and charge agree. Card 1 has
        // index 2 and shows X1; card 3 has index 0 and shows X3.
        auto price = LabelTTF::create("X" + std::to_string(price_bean_libao[c.priceIndex]), "bb1519.ttf", 24);
        price->setColor({255, 255, 255});
        price->setPosition(82, 24);
        buy->addChild(price.get());
        auto menu = Menu::create({buy.get()});
        menu->setHandlerPriority(-165);
        back->addChild(menu.get(), 20);
        buyButtons_[card - 1] = buy.get();
    }
}

// Replaces the slot's button with a live one if the pack can be claimed, otherwise with a disabled
// grey one. It serves both the first build, when there is no old button to remove, and the redraw
// after a claim.
void LibaoScroll::buildClaimButton(int pack) {
    const float H = Director::getInstance()->getWinSize().height;
    if (MenuItem* old = claimButtons_[pack]) old->removeFromParent(true);
    Ptr<MenuItem> button;
    if (packAvailable(pack)) {
        using Handler = void (LibaoScroll::*)();
        // The order must match the Pack enum, since the slot number is the index.
        const Handler handlers[3] = {&LibaoScroll::meiriCallback, &LibaoScroll::jieriCallback,
                                     &LibaoScroll::huodongCallback};
        const Handler h = handlers[pack];
        button = screens::pressButton("libao_lingqu.png", [this, h](MenuItem*) { (this->*h)(); });
    } else if (auto face = Sprite::create("libao_lingqu_d.png")) {
        button = MenuScaleItem::create(face.get(), true);
        button->setEnabled(false);
    }
    if (!button) return;
    button->setPosition(kPackX[pack], H / 2 + 160);
    claimMenu_->addItem(button.get());
    claimButtons_[pack] = button.get();
}

void LibaoScroll::openPack(int pack) {
    // Asked again at the tap, because the offer may have changed since the button was built.
    if (!packAvailable(pack)) return;
    Ptr<LibaoPack> screen;
    switch (pack) {
    case kDaily: screen = Libao_meiri::create(this); break;
    case kHoliday: screen = Libao_jieri::create(this); break;
    default: screen = Libao_huodong::create(this); break;
    }
    // The screen becomes a child of this panel, which keeps the owner pointer it was given valid
    // while it is attached.
    if (screen) addChild(screen.get(), 999);
}

void LibaoScroll::meiriCallback() { openPack(kDaily); }
void LibaoScroll::jieriCallback() { openPack(kHoliday); }
void LibaoScroll::huodongCallback() { openPack(kEvent); }

void LibaoScroll::packClaimed(int pack) {
    buildClaimButton(pack);
    // A true result ends here; the notice that all packs are claimed is posted only on false.
    if (ClaimedPacks::dropClaimedOffers()) return;
    NotificationCenter::shared().postNotification(ClaimedPacks::kAllClaimed);
}

// Takes the node's centre through world coordinates into the list's own space and compares it with
// the view size, edges included. A button cut by the edge therefore still counts while its centre
// is inside.
bool LibaoScroll::shownInList(Node* node) const {
    if (!node || !list_) return false;
    const Size s = node->getContentSize();
    const Vec2 centre = node->convertToWorldSpace({s.width / 2, s.height / 2});
    const Vec2 v = list_->convertToNodeSpace(centre);
    const Size view = list_->getViewSize();
    return v.x >= 0 && v.y >= 0 && v.x <= view.width && v.y <= view.height;
}

void LibaoScroll::goumaiCallback(MenuItem* sender) {
    // A card scrolled out of the list's window is hidden by the clipping but
    // its button is still there: only buttons the player can see buy.
    if (!sender || !shownInList(sender)) return;
    const int tag = sender->getTag();
    // Lets through 10, 20, 30 and 40 only, which keeps card - 1 within the four entries of kCards.
    if (tag % 10 != 0 || tag < 10 || tag > 40) return;
    const int card = tag / 10;
    // Card 4 has index 3 and costs 2, so the player needs at least 3 ZoBeans and keeps at least 1.
    const int price = price_bean_libao[kCards[card - 1].priceIndex];
    const int beans = profileStore().getInt(profile::MYZOBEAN, 0);
    // Strictly more than the price: holding exactly the price is not enough.
    if (beans <= price) {
        refuse();
        return;
    }
    // The price and the card's charges or capture cards are one commit.
    auto purchase = profileStore().transaction();
    // Adds to the stored count, with a missing key counting as 0, so charges from earlier cards
    // are kept.
    auto add = [](const char* key, int n) { profileStore().setInt(key, profileStore().getInt(key, 0) + n); };
    switch (card) {
    case 1: add(profile::DOUBLEEXP, 30); break;
    case 2: add(profile::DOUBLECOIN, 30); break;
    case 3:
        add(profile::DOUBLECOIN, 90);
        add(profile::DOUBLEEXP, 90);
        break;
    // Card 4, the one remaining value after the tag check: its goods are items in the item file,
    // not a counter in the profile.
    default: {
        GameData* d = GameData::shareGameData();
        d->readWplJson(kCaptureItem);
        d->resetItemJson(kCaptureItem, kCaptureCards);
        break;
    }
    }
    profileStore().setInt(profile::MYZOBEAN, beans - price);
    if (purchase.commit()) glen::log("gift card %d bought for %d ZoBeans", card, price);
}

void LibaoScroll::refuse() {
    // On the gift window, which the toast's place is measured on, not on the list.
    Node* window = this;
    while (window && !dynamic_cast<PopupLayer*>(window)) window = window->getParent();
    // With no popup among the ancestors the loop ends on null, and the toast goes on this panel.
    showToast(window ? window : this, ShopLayer::kNotEnoughZobeans);
}

// Only logs the tapped card; buying goes through the card's own button.
void LibaoScroll::scrollViewDidClick(ScrollView*, Node* child) {
    if (child) glen::log("item %d", child->getTag());
}
