/*
 * Opens the card popup from the map's crown and buys cards with zobeans held in the profile store.
 * Each purchase is checked in two places: the profile, which changes as soon as the button is
 * tapped, and the popup's labels, which catch up over time. The parameterised suite covers single
 * purchases on both sides of each price. The last test buys twice in one popup and then closes it.
 */
#include "support/StoreFixture.h"

#include "NodeLookup.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "store/HuiyuanLayer.h"
#include "store/ShopLayer.h"

namespace {

class VipCardsTest : public StoreFixture {
protected:
    // Returns null when the tap opened no popup, so callers assert before using the result. The
    // wait lets the pop-in finish before a button is tapped.
    HuiyuanLayer* openFromCrown() {
        LevelScene* map = openMap();
        tapNode(named<glen::Sprite>(map, "vipCrown"));
        frames(1);
        HuiyuanLayer* cards = find<HuiyuanLayer>(map);
        if (cards) wait(0.6); // popped in
        return cards;
    }
};

struct Buy {
    int beans, card;
    bool sold;
    int coin, exp, beansAfter; // charges start at 0
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in Buy's namespace.
void PrintTo(const Buy& c, std::ostream* os) { *os << c.beans << " beans, card " << c.card; }

class VipPurchases : public VipCardsTest, public ::testing::WithParamInterface<Buy> {};

TEST_P(VipPurchases, SellsOnlyToMoreThanThePrice) {
    const Buy c = GetParam();
    profileStore().setInt(profile::MYZOBEAN, c.beans);
    HuiyuanLayer* cards = openFromCrown();
    ASSERT_NE(cards, nullptr);
    EXPECT_FALSE(GameData::shareGameData()->g_noPopup);
    tapNode(cards->buyButton(c.card));
    EXPECT_EQ(profileStore().getInt(profile::DOUBLECOIN), c.coin);
    EXPECT_EQ(profileStore().getInt(profile::DOUBLEEXP), c.exp);
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), c.beansAfter);
    // A refusal says why.
    EXPECT_EQ(countText(cards, ShopLayer::kNotEnoughZobeans), c.sold ? 0 : 1);
    // The charge labels roll to the new values; the map's crown lights.
    wait(2);
    EXPECT_EQ(cards->doubleCoinLabel->getString(), std::to_string(c.coin));
    EXPECT_EQ(cards->doubleExpLabel->getString(), std::to_string(c.exp));
    EXPECT_EQ(named<glen::Sprite>(map_, "vipCrown")->textureName(),
              c.sold ? "vip_huangguan1.png" : "vip_huangguan2.png");
}

// Each card appears as a pair, first with exactly its price in zobeans and then with more. Card 0
// costs 3: 3 zobeans are refused, while 4 leave 1 and add 90 to both charges.
INSTANTIATE_TEST_SUITE_P(Cards, VipPurchases,
                         ::testing::Values(Buy{3, 0, false, 0, 0, 3}, Buy{4, 0, true, 90, 90, 1},
                                           Buy{1, 1, false, 0, 0, 1}, Buy{2, 1, true, 30, 0, 1},
                                           Buy{1, 2, false, 0, 0, 1}, Buy{5, 2, true, 0, 30, 4}));

TEST_F(VipCardsTest, ASecondCardAtTheLastZobeanIsRefusedAndTheLabelsRoll) {
    profileStore().setInt(profile::MYZOBEAN, 2);
    profileStore().setInt(profile::DOUBLECOIN, 5);
    HuiyuanLayer* cards = openFromCrown();
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->shownDoubleCoin, 5);
    tapNode(cards->buyButton(1));
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), 1);
    frames(1);
    EXPECT_GT(cards->shownDoubleCoin, 5); // rolling, not jumping
    EXPECT_LT(cards->shownDoubleCoin, 35);
    // One zobean is left and the price is 1, so having exactly the price is again too little. The
    // charge stays at 5 + 30 = 35.
    tapNode(cards->buyButton(1));
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), 1);
    EXPECT_EQ(profileStore().getInt(profile::DOUBLECOIN), 35);
    wait(2);
    EXPECT_EQ(cards->shownDoubleCoin, 35);
    // Closing: the popup close, then the map's Back key and g_noPopup are back.
    tapNode(cards->closeButton());
    wait(0.3);
    EXPECT_EQ(find<HuiyuanLayer>(map_.get()), nullptr);
    EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
    EXPECT_TRUE(map_->isKeypadEnabled());
}

} // namespace
