// Win, loss, time-out and capture in normal mode: what each screen grants and
// stores as it opens, and where its buttons lead.
#include "support/OutcomeFixture.h"

#include "combat/BattleScreens.h"
#include "combat/CatchLayer.h"
#include "combat/LostLayer.h"
#include "combat/PauseLayer.h"
#include "combat/WinLayer.h"
#include "combat/WinLayerNext.h"
#include "combat/WinLayerNext_wjms.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "storage/KeyValueStore.h"
#include "widgets/MenuScaleItem.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
// readWplJson loads the record into the one itemdata that GameData shares, so a call for another
// id replaces it. Returning the amount at once gives the tests a number that survives later reads.
int itemAmount(int id) {
    auto* data = GameData::shareGameData();
    data->readWplJson(id);
    return data->itemdata.amount;
}
// Looks at the panel's direct children and keeps the LabelTTF ones in child order. The expected
// lists further down therefore depend on the order of the captions as well as on their text.
std::vector<std::string> captions(Node* panel) {
    std::vector<std::string> texts;
    for (const auto& c : panel->getChildren())
        if (auto* l = dynamic_cast<LabelTTF*>(c.get())) texts.push_back(l->getString());
    return texts;
}
} // namespace

class ResultsTest : public OutcomeFixture {};

// A win pays in two stages: the card as the win screen opens, then diamonds and experience as the
// score screen replaces it. The starting balances must be read before getWinLayer, because that
// call already grants the card.
TEST_F(ResultsTest, NormalWinGrantsTheCardBeforeAPickThenTheScoreScreenGrantsDiamondsAndExperience) {
    startBattle(1, false);
    untilPlay();
    auto* data = GameData::shareGameData();
    data->g_score = 4321;
    const int diamonds = store().getInt(profile::MYDIAMOND, 0);
    const int exp = store().getInt(profile::MYEXP, 0);
    // Indexed by item id, so slot 0 stays unused and ids 1 to 19 hold the amounts owned before the
    // win.
    std::vector<int> items(30);
    for (int i = 1; i <= 19; ++i) items[i] = itemAmount(i);

    BattleScreens::getWinLayer(*battle());
    auto* win = child<WinLayer>(battle());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->getZOrder(), 10);
    const int card = win->cardId();
    // Granted at once, before any card is touched.
    if (card >= 27) {
        // Cards from 27 up pay diamonds, and the id less 27 picks the sum: card 28 gives index 1,
        // so 50 diamonds. Lower ids are items and leave the diamonds as they were.
        const int expected[3] = {10, 50, 250};
        EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds + expected[card - 27]);
    } else {
        ASSERT_GE(card, 1);
        ASSERT_LE(card, 19);
        EXPECT_EQ(itemAmount(card), items[card] + 1);
        EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds);
    }
    host().advance(1.0);

    // Outside the three cards nothing is picked.
    host().tap({320, 200});
    EXPECT_FALSE(win->picked());
    EXPECT_FALSE(win->collectButton()->isVisible());
    // Picking a card is what brings up the collect button, which the checks above found hidden
    // after a tap that missed.
    host().tap(win->faceDownCard(2)->getPosition());
    EXPECT_TRUE(win->picked());
    EXPECT_TRUE(win->collectButton()->isVisible());
    host().advance(1.0);
    // Read again here because a diamond card has already raised the balance. With 100 diamonds at
    // the start, card 28 makes this 150, and a reward of 30 must then give 180, so the score
    // screen's share is measured by itself.
    const int afterCard = store().getInt(profile::MYDIAMOND, 0);

    // The button's centre is given in its own space, while the tap needs a point on the screen,
    // hence the conversion.
    host().tap(win->collectButton()->convertToWorldSpace(
        {win->collectButton()->getContentSize().width / 2, win->collectButton()->getContentSize().height / 2}));
    host().stepFrames(1);
    EXPECT_EQ(child<WinLayer>(battle()), nullptr);
    auto* score = child<WinLayerNext>(battle());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getZOrder(), 99);
    EXPECT_GE(score->reward(), 10);
    EXPECT_LE(score->reward(), 49);
    // Checked one frame after the tap, long before the count-up has run: the reward is stored when
    // the screen opens and does not wait for the animation.
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), afterCard + score->reward());
    EXPECT_EQ(store().getInt(profile::MYEXP, 0), exp + 1);
    EXPECT_EQ(store().getInt(profile::MYSCORE, 0), 4321);
    host().advance(3.0);
    // Three seconds let the count-up finish. Before that the shown numbers may lag behind the
    // stored ones.
    EXPECT_EQ(score->shownScore(), 4321);
    EXPECT_EQ(score->shownReward(), score->reward());
}

// Creates the score screen directly, without a win screen before it, so no card can add to the
// balances being compared.
TEST_F(ResultsTest, DoubleCoinInAreaThreeDoublesTheRewardAndUsesTheCharge) {
    startBattle(3, false);
    // The two charges start at different counts so that both outcomes show: one goes from 1 to 0,
    // the other from 2 to 1. Both must be set before create for the screen to find them.
    store().setInt(profile::DOUBLECOIN, 1);
    store().setInt(profile::DOUBLEEXP, 2);
    const int diamonds = store().getInt(profile::MYDIAMOND, 0);
    const int exp = store().getInt(profile::MYEXP, 0);
    auto score = WinLayerNext::create();
    ASSERT_TRUE(score);
    battle()->addChild(score); // its count-up runs on stage, as in the game
    EXPECT_TRUE(score->doubled());
    // The plain reward here is 100 to 149 and doubling gives 200 to 298. A roll of 123 becomes
    // 246, which is why the result must also be even.
    EXPECT_GE(score->reward(), 200);
    EXPECT_LE(score->reward(), 298);
    EXPECT_EQ(score->reward() % 2, 0);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds + score->reward());
    EXPECT_EQ(store().getInt(profile::DOUBLECOIN, 0), 0);
    EXPECT_EQ(store().getInt(profile::DOUBLEEXP, 0), 1);
    EXPECT_EQ(store().getInt(profile::MYEXP, 0), exp + 2);
}

// The stored best of 500 is above this fight's 300, so opening the loss screen must leave it
// alone. The time-out test covers the opposite case, where the new score is stored.
TEST_F(ResultsTest, LossKeepsABetterScoreGrantsNothingAndIgnoresTheBackKey) {
    startBattle(1, false);
    untilPlay();
    store().setInt(profile::MYSCORE, 500);
    const int diamonds = store().getInt(profile::MYDIAMOND, 0);
    GameData::shareGameData()->g_score = 300;
    BattleScreens::getLostLayer(*battle());
    auto* lost = child<LostLayer>(battle());
    ASSERT_NE(lost, nullptr);
    // The screen starts invisible and fades in to 200, short of full opacity, within half a
    // second.
    EXPECT_EQ(lost->getOpacity(), 0);
    host().advance(0.5);
    EXPECT_EQ(lost->getOpacity(), 200);
    EXPECT_EQ(store().getInt(profile::MYSCORE, 0), 500);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds);
    host().advance(1.5);
    // Back is pressed two seconds after the screen opened, well past the fade, so it is not merely
    // ignored during the opening. The two frames that follow give a pause screen the chance to
    // appear if one were coming.
    host().backKey();
    host().stepFrames(2);
    EXPECT_EQ(child<LostLayer>(battle()), lost);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr) << "the finished battle's Back key opened the pause screen";

    // A second result for the same battle is not stacked on the first.
    BattleScreens::getWinLayer(*battle());
    EXPECT_EQ(child<WinLayer>(battle()), nullptr);
}

TEST_F(ResultsTest, TimeOutEndsTheFightAndTheLossScreenStoresANewBest) {
    startBattle(1, false);
    untilPlay();
    GameData::shareGameData()->g_score = 777;
    // Less time than the half second that follows, so the countdown crosses zero during the wait.
    // It must stop at exactly 0 and not run on into negative values.
    battle()->timeLeft = 0.05f;
    host().advance(0.5);
    EXPECT_FLOAT_EQ(battle()->timeLeft, 0);
    bool timeUp = false;
    for (const auto& e : battle()->events()) timeUp |= e.text == "time up";
    EXPECT_TRUE(timeUp);
    EXPECT_FALSE(battle()->isScheduled("runTime"));
    // Asks for the loss screen directly, so the check does not depend on how long the battle takes
    // to show it after a time-out.
    BattleScreens::getLostLayer(*battle());
    EXPECT_EQ(store().getInt(profile::MYSCORE, 0), 777);
}

TEST_F(ResultsTest, CaptureStoresTheEnemyAsANewPetAndBackCollectsLikeTheButton) {
    startBattle(2, false);
    untilPlay();
    auto* data = GameData::shareGameData();
    const int petNum = store().getInt(profile::PETNUM, 0);
    // Taken as a plain number before the capture, to compare with the pet record that is read back
    // later.
    const int enemyHp = data->enemydata.hp;
    const int diamonds = store().getInt(profile::MYDIAMOND, 0);

    BattleScreens::getCatchLayer(*battle());
    auto* capture = child<CatchLayer>(battle());
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(store().getInt(profile::PETNUM, 0), petNum + 1);
    // The new pet goes into the slot after the last one: with one pet owned, it is slot 2. Reading
    // it replaces the petdata held by GameData.
    data->readPetJson(petNum + 1);
    EXPECT_EQ(data->petdata.hp, enemyHp);
    host().advance(1.0);

    // Paused by hand so that the test can see Back resume the director as well as collect. Without
    // this the isPaused check below would pass even if Back resumed nothing.
    Director::getInstance()->pause();
    host().backKey();
    host().stepFrames(1);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_EQ(child<CatchLayer>(battle()), nullptr);
    auto* score = child<WinLayerNext>(battle());
    ASSERT_NE(score, nullptr);
    // The starting balance was read before the capture screen opened, so this also shows that the
    // capture itself adds no diamonds.
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds + score->reward());
}

TEST_F(ResultsTest, TheRewardLabelKeepsFiveDigitsInsideThePanel) {
    startBattle(3, true);
    auto* data = GameData::shareGameData();
    // Enough charges for both passes of the loop, since each rewarded screen uses one.
    store().setInt(profile::DOUBLECOIN, 5);
    // One kill gives a short number and seventy a reward of at least 10000, so the layout is tried
    // with few digits and with five.
    for (int kills : {1, 70}) {
        SCOPED_TRACE(testing::Message() << kills << " enemies beaten");
        data->g_killCount = kills;
        auto score = WinLayerNext_wjms::create();
        ASSERT_TRUE(score);
        battle()->addChild(score.get(), 99);
        host().advance(3.0);
        // The label is measured only once it shows the final number; a width taken during the
        // count-up could be too small and hide an overflow.
        ASSERT_EQ(score->shownReward(), score->reward());
        if (kills == 70) {
            EXPECT_GE(score->reward(), 10000);
        }
        Sprite* panel = score->panel();
        LabelAtlas* label = score->rewardLabel();
        ASSERT_NE(label, nullptr);
        const Size ls = label->getContentSize(), ps = panel->getContentSize();
        // Label and panel each have their own space, so both corners are converted to world
        // coordinates before their edges are compared.
        const Vec2 labelLow = label->convertToWorldSpace({0, 0}),
                   labelHigh = label->convertToWorldSpace({ls.width, ls.height});
        const Vec2 panelLow = panel->convertToWorldSpace({0, 0}),
                   panelHigh = panel->convertToWorldSpace({ps.width, ps.height});
        EXPECT_GE(labelLow.x, panelLow.x);
        EXPECT_LE(labelHigh.x, panelHigh.x);
        EXPECT_LE(labelHigh.x, 640);
        // Takes this screen off the stage so that the next pass does not stack a second one on it.
        score->removeFromParent();
    }
}

TEST_F(ResultsTest, ARunWithoutRewardKeepsItsDoubleCoinCharge) {
    startBattle(1, true);
    // Starting from two charges separates the cases: the run without kills must leave 2, and the
    // later one with a kill must take exactly one.
    store().setInt(profile::DOUBLECOIN, 2);
    GameData::shareGameData()->g_killCount = 0;
    auto none = WinLayerNext_wjms::create();
    ASSERT_TRUE(none);
    battle()->addChild(none); // the score screens run on stage, as in the game
    EXPECT_EQ(none->reward(), 0);
    EXPECT_FALSE(none->doubled());
    EXPECT_EQ(store().getInt(profile::DOUBLECOIN, 0), 2);
    // The same battle goes on with just the kill count changed, so the different result comes from
    // having a reward to double.
    GameData::shareGameData()->g_killCount = 1;
    auto some = WinLayerNext_wjms::create();
    ASSERT_TRUE(some);
    battle()->addChild(some);
    EXPECT_TRUE(some->doubled());
    EXPECT_EQ(store().getInt(profile::DOUBLECOIN, 0), 1);
}

// The blocks share one battle, and each removes its screen before the next opens. The lists are
// compared whole, so a missing, extra or reordered caption fails.
TEST_F(ResultsTest, EveryScoreScreenSaysWhatItsNumbersAre) {
    startBattle(2, false);
    untilPlay();
    auto* data = GameData::shareGameData();
    using Texts = std::vector<std::string>;
    {
        auto score = WinLayerNext::create();
        ASSERT_TRUE(score);
        battle()->addChild(score.get(), 99);
        EXPECT_EQ(captions(score->panel()),
                  (Texts{"本局得分", "最高纪录", "+" + std::to_string(score->reward()) + " 钻石", "经验 +1"}));
        score->removeFromParent();
    }
    {
        // Set after the first block, which expects the plain +1. With the charge the last caption
        // must name the doubled amount.
        store().setInt(profile::DOUBLEEXP, 1);
        auto score = WinLayerNext::create();
        ASSERT_TRUE(score);
        battle()->addChild(score.get(), 99);
        EXPECT_EQ(captions(score->panel()).back(), "经验 +2");
        score->removeFromParent();
    }
    {
        data->g_killCount = 3;
        auto score = WinLayerNext_wjms::create();
        ASSERT_TRUE(score);
        battle()->addChild(score.get(), 99);
        EXPECT_EQ(captions(score->panel()),
                  (Texts{"击杀分数", "最高击杀", "+" + std::to_string(score->reward()) + " 钻石", "击败敌人 3 只"}));
        score->removeFromParent();
    }
    {
        // The loss screen has the two score captions and no reward lines, in keeping with a loss
        // that grants nothing.
        auto lost = LostLayer::create();
        ASSERT_TRUE(lost);
        battle()->addChild(lost.get(), 10);
        EXPECT_EQ(captions(lost->panel()), (Texts{"本局得分", "最高纪录"}));
        lost->removeFromParent();
    }
}
