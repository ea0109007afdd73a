/*
 * Shows one gift pack's six prizes and carries out its claim. The screen reaches the hub through
 * the pointers of an Offer, so the same code serves the three packs, with the slot number choosing
 * the fields, title and offer kind. A claim saves the prizes and its own record in one
 * transaction, then marks the pack claimed, closes the screen, reports to the service and has the
 * owner redraw its button. A failed save stops before those later steps.
 */
#include "store/LibaoPack.h"

#include "core/Log.h"
#include "data/ClaimedPacks.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "online/HttpUtils.h"
#include "online/PrizeClaims.h"
#include "online/ServiceOperations.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "store/LibaoScroll.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
// The kind under which the service offers a pack of the window's slot.
int offerKind(int pack) {
    switch (pack) {
    case LibaoScroll::kHoliday: return static_cast<int>(BulletinKind::HolidayPack);
    case LibaoScroll::kEvent: return static_cast<int>(BulletinKind::EventPack);
    default: return static_cast<int>(BulletinKind::DailyPack);
    }
}
} // namespace

// The Offer points into the hub instead of copying it, so clearing onOffer through it changes what
// packAvailable reads.
LibaoPack::Offer LibaoPack::offer(int pack) {
    GameData* d = GameData::shareGameData();
    switch (pack) {
    case LibaoScroll::kHoliday:
        return {&d->g_jieriLibao, &d->g_jieriItem, &d->g_jieriNum, &d->pid_jieri, "libao_biaoti_2.png"};
    case LibaoScroll::kEvent:
        return {&d->g_huodongLibao, &d->g_huodongItem, &d->g_huodongNum, &d->pid_huodong, "libao_biaoti_3.png"};
    default: return {&d->g_meiriLibao, &d->g_meiriItem, &d->g_meiriNum, &d->pid_meiri, "libao_biaoti_1.png"};
    }
}

Ptr<LibaoPack> LibaoPack::create(int pack, LibaoScroll* owner) {
    auto layer = makePtr<LibaoPack>();
    if (!layer->initPack(pack, owner)) return {};
    return layer;
}

bool LibaoPack::initPack(int pack, LibaoScroll* owner) {
    Options options;
    // Lower numbers are served first: -200 and -190 put this screen's button and blocker ahead of
    // the gift window's buttons at -165.
    options.touchPriority = kTouchPriority;
    options.menuPriority = kMenuPriority;
    // The window beneath keeps its Back key, as onEnter turns this screen's own off.
    options.silencesParentBack = false;
    if (!initPopup(options)) return false;
    pack_ = pack;
    owner_ = owner;
    const Offer o = offer(pack);
    const Size vis = Director::getInstance()->getVisibleSize();
    const float W = vis.width, H = vis.height;

    auto panel = Sprite::create("jieshu/rank_di.png");
    if (!panel) return false;
    panel->setPosition(W / 2, H / 2);
    setPanel(panel.get());
    if (auto title = Sprite::create(o.title)) {
        title->setPosition(W / 2 - 20, 690);
        panel->addChild(title.get());
    }

    GameData* d = GameData::shareGameData();
    for (int i = 0; i < 6; ++i) {
        const int column = i <= 2 ? 0 : 1;
        auto box = Sprite::create("libao_wupinkuang.png");
        if (!box) return false;
        // Slots 0 to 2 fill the left column downwards, 3 to 5 the right. Slot 4 gives column 1 and
        // row 4 - 3 = 1, so x = 440 and y = H / 2 - 175.
        box->setPosition(160 + 280 * column, H / 2 - 15 - 160 * (i - 3 * column));
        panel->addChild(box.get());
        const int item = (*o.items)[i], amount = (*o.amounts)[i];
        if (auto icon = Sprite::create("jieshu/jibook" + std::to_string(item) + ".png")) {
            icon->setPosition(54, 90);
            icon->setScale(0.6f);
            box->addChild(icon.get());
        }
        auto count = LabelTTF::create("X" + std::to_string(amount), "bb1519.ttf", 30);
        count->setColor({255, 241, 0});
        count->setPosition(box->getContentSize().width / 2, 23);
        // An amount of 0 marks an empty slot, which the claim skips too.
        count->setVisible(amount != 0);
        box->addChild(count.get());
        // Loads the item into the hub's shared itemdata, which the name and info labels below
        // read, so it must run before them for every slot.
        d->readWplJson(item);
        auto name = LabelTTF::create(d->itemdata.name, "bb1519.ttf", 17, {159, 0});
        name->setColor({255, 86, 69});
        name->setPosition(179, 120);
        box->addChild(name.get());
        auto info = LabelTTF::create(d->itemdata.info, "bb1519.ttf", 16, {159, 0});
        info->setColor({143, 67, 19});
        info->setPosition(179, 77);
        box->addChild(info.get());
    }
    auto note = LabelTTF::create("PS:礼品领取后，请查看背包", "bb1519.ttf", 22, {640, 0});
    note->setColor({143, 67, 19});
    note->setPosition(W / 2 + 50, 135);
    panel->addChild(note.get());

    auto claim = screens::pressButton("libao_wupin_lingqu.png", [this](MenuItem*) { resumeCallback(); });
    if (!claim) return false;
    claim->setPosition(W / 2 - 20, 70);
    claimButton_ = claim.get();
    auto menu = Menu::create({claim.get()});
    menu->setHandlerPriority(kMenuPriority);
    panel->addChild(menu.get(), 20);
    setPosition(-20, -15);
    return true;
}

void LibaoPack::onEnter() {
    PopupLayer::onEnter();
    // Back belongs to the gift window, which closes with this screen on it.
    setKeypadEnabled(false);
}

void LibaoPack::resumeCallback() {
    if (claimed_ || isClosing()) return;
    const Offer o = offer(pack_);
    // A pack is claimed once a launch; one already claimed is only closed.
    if (!LibaoScroll::packAvailable(pack_)) {
        closePopup();
        return;
    }
    // A pack belongs to an account: signed out, nothing is claimed.
    if (!ServiceOperations::signedIn()) {
        glen::log("gift pack: not signed in; nothing is claimed");
        closePopup();
        return;
    }
    // A copy, so that the save, the logs and the report use one id even if the hub's field changes
    // on the way.
    const std::string packId = *o.packId;

    // The prizes and the claim are one commit, made before the service
    // hears of the claim: the claim is reported until the service has
    // recorded it, and the pack is not offered here again meanwhile.
    auto claim = glen::KeyValueStore::shared().transaction();
    GameData* d = GameData::shareGameData();
    for (int i = 0; i < 6; ++i) {
        const int item = (*o.items)[i], amount = (*o.amounts)[i];
        if (amount == 0) continue;
        d->readWplJson(item);
        d->resetItemJson(item, amount);
    }
    PrizeClaims::add(offerKind(pack_), packId);
    // On failure claimed_ stays false and the screen stays open, so the button can be pressed
    // again.
    if (!claim.commit()) {
        glen::log("gift pack %s: the claim could not be saved; nothing is claimed", packId.c_str());
        return;
    }
    claimed_ = true;
    ClaimedPacks::remember(packId);
    for (int i = 0; i < 6; ++i)
        if ((*o.amounts)[i] != 0)
            glen::log("gift pack %s: item %d +%d", packId.c_str(), (*o.items)[i], (*o.amounts)[i]);
    // Close.
    closePopup();
    // Tell the service.
    PrizeClaims::report(offerKind(pack_), packId);
    // The pack is gone; the map's glow goes out with the last one.
    *o.onOffer = false;
    // Comes after remember and the cleared onOffer, because the owner asks packAvailable again to
    // choose between the live and the grey button.
    if (owner_) owner_->packClaimed(pack_);
}
