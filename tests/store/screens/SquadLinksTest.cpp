// The squad screen's ways into the store: its top bar opens the plain shop
// over it, and the item bag's lottery ticket opens the wheel, which comes
// back to the bag.
#include "support/StoreFixture.h"

#include "NodeLookup.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "scene/Sprite.h"
#include "squad/ConfigScene.h"
#include "squad/WplLayer.h"
#include "store/ShopLayer.h"
#include "store/Turntable.h"

namespace {

class SquadLinksTest : public StoreFixture {
protected:
    ConfigScene* openSquad(int tab) {
        GameData::shareGameData()->g_configTab = tab;
        scene_ = ConfigScene::scene();
        EXPECT_TRUE(scene_);
        glen::Director::getInstance()->replaceScene(scene_.get());
        wait(1.6); // the top bar has dropped in
        return find<ConfigScene>(scene_.get());
    }
    void TearDown() override {
        scene_.reset();
        StoreFixture::TearDown();
    }
    glen::Ptr<glen::Scene> scene_;
};

TEST_F(SquadLinksTest, TheTopBarOpensThePlainShopOverTheSquadScreen) {
    for (const char* picture : {"level_diamond.png", "level_zodou.png", "level_shop.png"}) {
        ConfigScene* squad = openSquad(1);
        ASSERT_NE(squad, nullptr);
        tapNode(buttonShowing(squad, picture));
        frames(1);
        ShopLayer* shop = find<ShopLayer>(squad);
        ASSERT_NE(shop, nullptr) << picture;
        EXPECT_EQ(shop->getParent(), squad);
        EXPECT_EQ(shop->openMode, 0);
        EXPECT_EQ(shop->getZOrder(), 999);
        shop->resumeCallback();
        wait(0.2);
        EXPECT_EQ(find<ShopLayer>(squad), nullptr);
    }
}

TEST_F(SquadLinksTest, TheBagsTicketOpensTheWheelWhichSpendsItAndReturnsToTheBag) {
    setItemAmount(1, 2);
    ConfigScene* squad = openSquad(3);
    ASSERT_NE(squad, nullptr);
    auto* bag = dynamic_cast<WplLayer*>(squad->getPanel());
    ASSERT_NE(bag, nullptr);
    // The frame stands on the ticket, the item the use button acts on.
    EXPECT_TRUE(
        bag->getCell(1)->boundingBox().containsPoint(named<glen::Sprite>(bag, "selectionFrame")->getPosition()));
    tapNode(named<glen::MenuItem>(bag, "useButton"));
    wait(1.5);
    Turntable* wheel = find<Turntable>(glen::Director::getInstance()->getRunningScene());
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(turntable_times, 2);
    EXPECT_EQ(itemAmount(1), 2); // the bag does not spend it
    scene_.reset();
    tapNode(wheel->returnButton());
    wait(1.5);
    ConfigScene* back = find<ConfigScene>(glen::Director::getInstance()->getRunningScene());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(named<glen::MenuItem>(back, "tab44")->getZOrder(), 110); // the raised tab
}

} // namespace
