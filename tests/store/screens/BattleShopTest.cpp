// The shop over a running fight: from the battle's top bar the fight is held
// while the shop is open and resumed when it closes; from the
// not-enough-diamonds prompt the shop goes on the battle and puts it back in
// place when it closes.
#include "support/OutcomeFixture.h"

#include "combat/ZsbzLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "storage/KeyValueStore.h"
#include "store/ShopLayer.h"

namespace {

class BattleShopTest : public OutcomeFixture {};

TEST_F(BattleShopTest, TheTopBarShopHoldsTheFightUntilItCloses) {
    startBattle(1, false);
    untilPlay();
    ASSERT_TRUE(battle()->timerRunning);
    glen::KeyValueStore::shared().setInt(profile::MYZOBEAN, 1);
    host().tap({120, 1136 - 30});
    host().stepFrames(1);
    ShopLayer* shop = child<ShopLayer>(battle());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->openMode, 1);
    EXPECT_FALSE(battle()->timerRunning);
    EXPECT_FALSE(battle()->isScheduled("EnemyAttack"));
    const float left = battle()->timeLeft;
    const int petHp = battle()->petHp;
    host().advance(5);
    EXPECT_EQ(battle()->timeLeft, left);
    EXPECT_EQ(battle()->petHp, petHp);
    // The Back key closes the shop and does not open the pause screen.
    const int diamonds = glen::KeyValueStore::shared().getInt(profile::MYDIAMOND);
    shop->buychangeCallBack(shop->packButton(50));
    EXPECT_EQ(glen::KeyValueStore::shared().getInt(profile::MYDIAMOND), diamonds + 1000);
    host().backKey();
    host().stepFrames(1);
    EXPECT_TRUE(battle()->timerRunning);
    EXPECT_TRUE(battle()->isScheduled("EnemyAttack"));
    host().advance(0.2);
    EXPECT_EQ(child<ShopLayer>(battle()), nullptr);
    EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
    EXPECT_TRUE(battle()->isKeypadEnabled());
    host().advance(2);
    EXPECT_LT(battle()->timeLeft, left);
}

// Opened while the pet is still walking in, the shop holds the fight from its
// very start: the enemy's timer begins only when the shop closes.
TEST_F(BattleShopTest, AShopOpenedDuringTheEntranceHoldsTheStartOfTheFight) {
    startBattle(1, false);
    host().advance(1.0);
    host().tap({120, 1136 - 30});
    host().stepFrames(1);
    ShopLayer* shop = child<ShopLayer>(battle());
    ASSERT_NE(shop, nullptr);
    const int petHp = battle()->petHp;
    const float left = battle()->timeLeft;
    host().advance(10); // the entrance is long over
    EXPECT_FALSE(battle()->isScheduled("EnemyAttack"));
    EXPECT_EQ(battle()->petHp, petHp);
    EXPECT_EQ(battle()->timeLeft, left);
    shop->resumeCallback();
    host().advance(0.2);
    EXPECT_TRUE(battle()->isScheduled("EnemyAttack"));
    EXPECT_TRUE(battle()->timerRunning);
    host().advance(1);
    EXPECT_LT(battle()->timeLeft, left);
}

TEST_F(BattleShopTest, ThePromptOpensTheShopOnTheBattleWhichClosesBackInPlace) {
    startBattle(1, false);
    untilPlay();
    battle()->addNotEnoughDiamondsPrompt();
    host().stepFrames(1);
    ZsbzLayer* prompt = child<ZsbzLayer>(battle());
    ASSERT_NE(prompt, nullptr);
    battle()->setPosition(12, -8); // as a shaking prompt leaves it
    prompt->confirmCallback();
    host().stepFrames(1);
    ShopLayer* shop = child<ShopLayer>(battle());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->openMode, 2);
    EXPECT_EQ(shop->getZOrder(), 9999);
    EXPECT_EQ(child<ZsbzLayer>(battle()), nullptr);
    shop->resumeCallback();
    host().advance(0.2);
    EXPECT_EQ(child<ShopLayer>(battle()), nullptr);
    EXPECT_EQ(battle()->getPosition().x, 0);
    EXPECT_EQ(battle()->getPosition().y, 0);
}

} // namespace
