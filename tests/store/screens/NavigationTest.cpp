// The navigation registry as the shell fills it: every screen that one folder
// opens from another has a route that builds that screen, popups go over the
// parent they are given at the z asked for, and the shop is known while open.
#include "support/StoreFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/GameMain.h"
#include "core/Log.h"
#include "director/Director.h"
#include "map/ComicScene.h"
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

using glen::Node;

// The pointer form of dynamic_cast gives null on a mismatch or a null node, so this answers false
// there instead of throwing; a subclass of T also passes. Each instantiation has the signature
// that Route::builds stores.
template <class T>
bool is(const Node* n) {
    return dynamic_cast<const T*>(n) != nullptr;
}

// One row of a route table: the screen to ask for and a predicate that recognizes the node it
// should build. The variant reaches only openPopup; the scene test calls replaceScene with the
// screen alone, so its rows carry 0.
struct Route {
    Screen screen;
    int variant;
    std::function<bool(const Node*)> builds;
};

class NavigationTest : public StoreFixture {
protected:
    // The one child `parent` gained since `before`, or none.
    static Node* added(Node* parent, const std::vector<Node*>& before) {
        Node* found = nullptr;
        for (auto& c : parent->getChildren())
            if (std::find(before.begin(), before.end(), c.get()) == before.end()) {
                // A second new child gives null as well, so a route that adds two nodes fails the
                // caller's ASSERT_NE just like one that adds none.
                if (found) return nullptr;
                found = c.get();
            }
        return found;
    }
    // These are plain pointers that own nothing. added() only compares their addresses, so the
    // list has to be taken afresh right before each popup is opened.
    static std::vector<Node*> children(Node* parent) {
        std::vector<Node*> out;
        for (auto& c : parent->getChildren()) out.push_back(c.get());
        return out;
    }
};

TEST_F(NavigationTest, EveryPopupRouteAddsItsScreenOverTheParent) {
    LevelScene* map = openMap();
    ASSERT_NE(map, nullptr);
    const std::vector<Route> routes{
        {Screen::Shop, kShopPlain, is<ShopLayer>},   {Screen::VipCards, 0, is<HuiyuanLayer>},
        {Screen::GiftPanel, 0, is<LibaoLayer>},      {Screen::Leaderboard, 2, is<RankingLayer>},
        {Screen::LevelRanks, 0, is<RanklevelLayer>}, {Screen::Bulletin, 0, is<GonggaoLayer>},
        {Screen::Settings, 0, is<InstallLayer_one>}, {Screen::HeroLook, 0, is<JueseLayer>},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(Navigation::name(r.screen));
        const auto before = children(map);
        ASSERT_TRUE(Navigation::openPopup(r.screen, map, 777, r.variant));
        Node* popup = added(map, before);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(r.builds(popup));
        EXPECT_EQ(popup->getZOrder(), 777);
        // Takes the popup off again so that the next route starts on a map without it.
        popup->removeFromParent();
    }
}

TEST_F(NavigationTest, EverySceneRouteReplacesTheRunningSceneWithItsScreen) {
    const std::vector<Route> routes{
        {Screen::WorldMap, 0, is<LevelScene>},  {Screen::Squad, 0, is<ConfigScene>}, {Screen::Comic, 0, is<ComicScene>},
        {Screen::LuckyWheel, 0, is<Turntable>}, {Screen::Battle, 0, is<GameMain>},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(Navigation::name(r.screen));
        ASSERT_TRUE(Navigation::replaceScene(r.screen));
        wait(1.5); // the 1-second fade has ended
        glen::Scene* running = glen::Director::getInstance()->getRunningScene();
        ASSERT_NE(running, nullptr);
        // Being the only child is what makes index 0 below the routed screen; the ASSERT also
        // stops the test before an empty list is indexed.
        ASSERT_EQ(running->getChildrenCount(), 1u);
        EXPECT_TRUE(r.builds(running->getChildren()[0].get()));
    }
}

TEST_F(NavigationTest, APopupWithoutParentIsNotBuiltAndSaysSo) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local lines, so it must be replaced before the test
    // returns. The check in between is an EXPECT, which carries on after a failure and still
    // reaches that reset.
    glen::setLogSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(Navigation::openPopup(Screen::Shop, nullptr, 999, kShopPlain));
    glen::setLogSink({});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "the shop could not be opened"), lines.end());
}

TEST_F(NavigationTest, TheShopIsOpenUntilItStartsClosing) {
    LevelScene* map = openMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(Navigation::openPopup(Screen::Shop, map, 999, kShopPlain));
    ShopLayer* shop = find<ShopLayer>(map);
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(Navigation::isOpen(Screen::Shop, shop));
    // The node itself is judged, not what it contains: the map holds the open shop as a child and
    // still answers false.
    EXPECT_FALSE(Navigation::isOpen(Screen::Shop, map));
    EXPECT_FALSE(Navigation::isOpen(Screen::Shop, nullptr));
    // A screen registered without a recognizer is never reported open.
    EXPECT_FALSE(Navigation::isOpen(Screen::VipCards, shop));
    shop->resumeCallback();
    // No frame runs after resumeCallback, so the shop is still a child of the map here; the answer
    // has to change when closing starts, not when the node is removed.
    EXPECT_FALSE(Navigation::isOpen(Screen::Shop, shop));
}

} // namespace
