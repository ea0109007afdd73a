/*
 * Builds the store and reward screens on request and puts each one over a parent node or hands it
 * over as a scene. Windows go through one helper that tests both parent and screen, so a failed
 * build ends in a log line and false. Claimed pack ids live in one in-memory set, and opening the
 * gift window first clears the offer flags that match it.
 */
#include "store/StoreScreens.h"

#include <set>

#include "core/Log.h"
#include "data/GameData.h"
#include "map/LevelScene.h"
#include "map/ScreenLinks.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"
#include "squad/ConfigScene.h"
#include "store/HuiyuanLayer.h"
#include "store/LibaoLayer.h"
#include "store/LibaoPack.h"
#include "store/ShopLayer.h"
#include "store/Turntable.h"

namespace storeScreens {
namespace {

// Built on first use and kept until the process ends; nothing is written to storage, so a restart
// begins with an empty set.
std::set<std::string>& claimedPacks() {
    static std::set<std::string> ids;
    return ids;
}

bool add(glen::Node* parent, glen::Node* screen, int z, const char* what) {
    if (!parent || !screen) {
        glen::log("the %s could not be opened", what);
        return false;
    }
    parent->addChild(screen, z);
    return true;
}

} // namespace

bool openShop(glen::Node* parent, int mode, int z) {
    auto shop = ShopLayer::create(mode);
    return add(parent, shop.get(), z, "shop");
}

bool openVipCards(glen::Node* parent) {
    auto cards = HuiyuanLayer::create();
    return add(parent, cards.get(), 999, "VIP card window");
}

bool openGiftPanel(glen::Node* parent, int z) {
    dropClaimedOffers();
    auto gifts = LibaoLayer::create();
    return add(parent, gifts.get(), z, "gift window");
}

glen::Ptr<glen::Scene> wheelScene() { return Turntable::scene(); }

bool openWheel() {
    auto wheel = wheelScene();
    if (!wheel) return false;
    screens::replaceWithFade(wheel.get());
    return true;
}

void fetchWheelWeights() {
    HttpUtils::getInstance()->sendHttpRequest(
        ServiceOperations::kGetDraw, ServiceOperations::getDrawBody(), nullptr,
        [](glen::HttpClient*, glen::HttpResponse* response) {
            // A failed answer returns before applyDraw, so the weights already held stay as they
            // are.
            if (!HttpUtils::answerSucceeded("onGetDrawCallback", response)) return;
            ServiceOperations::applyDraw(HttpUtils::responseText(response));
        });
}

glen::Ptr<glen::Scene> wheelReturnScene() {
    if (auto squad = ConfigScene::scene()) return squad;
    glen::log("the squad screen could not be built; the wheel returns to the map");
    return LevelScene::scene();
}

bool packClaimedThisLaunch(const std::string& packId) { return claimedPacks().count(packId) != 0; }

void rememberClaimedPack(const std::string& packId) { claimedPacks().insert(packId); }

bool dropClaimedOffers() {
    bool any = false;
    for (int pack = 0; pack < 3; ++pack) {
        const LibaoPack::Offer o = LibaoPack::offer(pack);
        // The offer hands out pointers, so this write changes the shared flag itself, and it must
        // come before the flag is folded into the result. With packs 0 and 2 on offer and 0
        // claimed, flag 0 is cleared and pack 2 makes the result true.
        if (*o.onOffer && packClaimedThisLaunch(*o.packId)) *o.onOffer = false;
        any = any || *o.onOffer;
    }
    return any;
}

} // namespace storeScreens
