#include "support/StoreFixture.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/ExitLayer.h"
#include "store/ShopLayer.h"

namespace {

class ShopTest : public StoreFixture {
protected:
    // Opens the shop from the map's top bar, as the player does.
    ShopLayer* openShopFromMap(const char* picture = "level_diamond.png") {
        LevelScene* map = openMap();
        glen::MenuItem* button = buttonShowing(map, picture);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned by hand.
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        tapNode(button);
        frames(1);
        return find<ShopLayer>(map);
    }
};

struct Purchase {
    int beans, tag;
    int beansAfter, diamondsAfter; // diamonds start at 100
    bool refused;
};
void PrintTo(const Purchase& c, std::ostream* os) { *os << c.beans << " beans, pack " << c.tag; }

class ShopPurchases : public ShopTest, public ::testing::WithParamInterface<Purchase> {};

// Tapping a pack either moves both balances or neither; a refusal leaves exactly one toast on the
// shop.
TEST_P(ShopPurchases, ExchangesZobeansOrRefusesWithAToast) {
    const Purchase c = GetParam();
    profileStore().setInt(profile::MYZOBEAN, c.beans);
    profileStore().setInt(profile::MYDIAMOND, 100);
    ShopLayer* shop = openShopFromMap();
    ASSERT_NE(shop, nullptr);
    wait(0.5);
    tapNode(shop->packButton(c.tag));
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), c.beansAfter);
    EXPECT_EQ(profileStore().getInt(profile::MYDIAMOND), c.diamondsAfter);
    EXPECT_EQ(countText(shop, ShopLayer::kNotEnoughZobeans), c.refused ? 1 : 0);
    // The counters roll to the new balance.
    wait(2);
    EXPECT_EQ(shop->shownDiamonds, c.diamondsAfter);
    EXPECT_EQ(shop->shownZobeans, c.beansAfter);
}

// Pack 50 gives 1000 diamonds for 1 ZoBean, pack 60 gives 3000 for 3 and pack 70 gives 5000 for 5.
// Having exactly the price is enough here: 5 ZoBeans on pack 70 leave 0, and 9 leave 4 with 100 +
// 5000 = 5100 diamonds.
INSTANTIATE_TEST_SUITE_P(Packs, ShopPurchases,
                         ::testing::Values(Purchase{1, 50, 0, 1100, false}, Purchase{3, 60, 0, 3100, false},
                                           Purchase{5, 70, 0, 5100, false}, Purchase{9, 70, 4, 5100, false},
                                           // one ZoBean short of each pack's cost
                                           Purchase{0, 50, 0, 100, true}, Purchase{2, 60, 2, 100, true},
                                           Purchase{4, 70, 4, 100, true}, Purchase{3, 70, 3, 100, true}));

TEST_F(ShopTest, EveryTopBarButtonOpensTheShopWhichSwallowsTheMapBeneath) {
    for (const char* picture : {"level_diamond.png", "level_zodou.png", "level_shop.png"}) {
        map_.reset();
        ShopLayer* shop = openShopFromMap(picture);
        ASSERT_NE(shop, nullptr) << picture;
        EXPECT_EQ(shop->openMode, 0);
        EXPECT_EQ(shop->getOpacity(), 160);
        EXPECT_FALSE(GameData::shareGameData()->g_noPopup);
        wait(0.5);
        // The shop's own top bar opens no second shop, and the map's buttons
        // under the shop do not react; its "+" badges say where more of each
        // currency comes from.
        for (const char* own : {"level_shop.png", "level_diamond.png", "level_zodou.png"})
            tapNode(buttonShowing(shop, own));
        wait(0.5);
        int shops = 0;
        for (auto& c : map_->getChildren()) shops += dynamic_cast<ShopLayer*>(c.get()) != nullptr;
        EXPECT_EQ(shops, 1) << picture;
        EXPECT_EQ(countText(shop, ShopLayer::kMoreDiamonds), 1) << picture;
        EXPECT_EQ(countText(shop, ShopLayer::kMoreZobeans), 1) << picture;
        // The close button: 0.1 s later the shop is gone and the map's Back key works again.
        tapNode(shop->closeButton());
        wait(0.2);
        EXPECT_EQ(find<ShopLayer>(map_.get()), nullptr) << picture;
        EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
        EXPECT_TRUE(map_->isKeypadEnabled());
    }
}

TEST_F(ShopTest, BackClosesTheShopOnlyAndTwoRefusalsShowTwoToasts) {
    profileStore().setInt(profile::MYZOBEAN, 0);
    ShopLayer* shop = openShopFromMap();
    ASSERT_NE(shop, nullptr);
    wait(0.5);
    // Two taps in a row: the second toast must join the first, not replace it.
    tapNode(shop->packButton(50));
    tapNode(shop->packButton(60));
    EXPECT_EQ(countText(shop, ShopLayer::kNotEnoughZobeans), 2);
    back();
    wait(0.2);
    EXPECT_EQ(find<ShopLayer>(map_.get()), nullptr);
    // The map's exit prompt did not open with the same press.
    EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
    EXPECT_EQ(find<ExitLayer>(map_.get()), nullptr);
}

TEST_F(ShopTest, ABalanceBelowZeroIsShownAndStoredAsZero) {
    profileStore().setInt(profile::MYDIAMOND, -5);
    auto shop = ShopLayer::create(0);
    ASSERT_TRUE(shop);
    show(shop.get());
    frames(1);
    // One frame after the shop is shown, the negative balance has been overwritten with 0 in the
    // profile itself, not just on the label.
    EXPECT_EQ(profileStore().getInt(profile::MYDIAMOND), 0);
    wait(0.2);
    EXPECT_EQ(shop->shownDiamonds, 0);
    EXPECT_EQ(shop->diamondLabel->text(), "0");
}

// The Back key goes back to the parent only if it listened when the shop
// opened: a squad panel that never answers Back must not take the next press.
TEST_F(ShopTest, FromThePromptItPutsTheMovedParentBackOnClosing) {
    for (bool listened : {false, true}) {
        SCOPED_TRACE(listened);
        auto parent = glen::Layer::create();
        show(parent.get());
        parent->setKeypadEnabled(listened);
        parent->setPosition(40, -30);
        auto shop = ShopLayer::create(2);
        ASSERT_TRUE(shop);
        parent->addChild(shop.get(), 9999);
        frames(1);
        EXPECT_FALSE(parent->isKeypadEnabled());
        shop->resumeCallback();
        wait(0.05);
        EXPECT_EQ(parent->getPosition().x, 40); // not before the 0.1 s
        wait(0.1);
        EXPECT_EQ(parent->getPosition().x, 0);
        EXPECT_EQ(parent->getPosition().y, 0);
        EXPECT_EQ(parent->isKeypadEnabled(), listened);
        EXPECT_TRUE(parent->getChildren().empty());
    }
}

} // namespace
