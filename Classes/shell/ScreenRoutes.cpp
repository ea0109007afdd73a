// Fills the navigation registry with a builder for every screen one folder
// opens from another. The shell is the one folder that sees them all. This
// file is compiled into every program that links the game (the desktop game,
// the Android library, the tests), and its registration runs before main,
// so a screen built without the application delegate opens the others too.
#include "board/GameMain.h"
#include "data/ClaimedPacks.h"
#include "map/ComicScene.h"
#include "map/LevelScene.h"
#include "online/GonggaoLayer.h"
#include "online/InstallLayer_one.h"
#include "online/RankingLayer.h"
#include "online/RanklevelLayer.h"
#include "squad/ConfigScene.h"
#include "squad/JueseLayer.h"
#include "store/HuiyuanLayer.h"
#include "store/LibaoLayer.h"
#include "store/ShopLayer.h"
#include "store/Turntable.h"
#include "widgets/Navigation.h"

namespace {

template <typename Built>
Navigation::PopupBuilder plain(glen::Ptr<Built> (*create)()) {
    return [create](glen::Node*, int) -> glen::Ptr<glen::Node> { return create(); };
}

void registerScreens() {
    Navigation::registerScene(Screen::WorldMap, [] { return LevelScene::scene(); });
    Navigation::registerScene(Screen::Battle, [] { return GameMain::scene(); });
    Navigation::registerScene(Screen::Squad, [] { return ConfigScene::scene(); });
    Navigation::registerScene(Screen::Comic, [] { return ComicScene::scene(); });
    Navigation::registerScene(Screen::LuckyWheel, [] { return Turntable::scene(); });

    Navigation::registerPopup(
        Screen::Shop, [](glen::Node*, int mode) -> glen::Ptr<glen::Node> { return ShopLayer::create(mode); },
        [](const glen::Node* node) {
            auto* shop = dynamic_cast<const ShopLayer*>(node);
            return shop && !shop->isClosing();
        });
    Navigation::registerPopup(Screen::VipCards, plain(&HuiyuanLayer::create));
    Navigation::registerPopup(Screen::GiftPanel, [](glen::Node*, int) -> glen::Ptr<glen::Node> {
        ClaimedPacks::dropClaimedOffers();
        return LibaoLayer::create();
    });
    Navigation::registerPopup(
        Screen::Leaderboard, [](glen::Node*, int type) -> glen::Ptr<glen::Node> { return RankingLayer::create(type); });
    Navigation::registerPopup(Screen::LevelRanks, plain(&RanklevelLayer::create));
    Navigation::registerPopup(Screen::Bulletin, plain(&GonggaoLayer::create));
    Navigation::registerPopup(Screen::LaunchBulletin, [](glen::Node* over, int) -> glen::Ptr<glen::Node> {
        return GonggaoLayer::launchBoard(over);
    });
    Navigation::registerPopup(Screen::Settings, plain(&InstallLayer_one::create));
    Navigation::registerPopup(Screen::HeroLook, plain(&JueseLayer::create));
}

const bool registered = (registerScreens(), true);

} // namespace
