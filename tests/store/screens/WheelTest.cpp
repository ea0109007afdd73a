#include "support/StoreFixture.h"

#include <climits>
#include <set>

#include "NodeLookup.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "squad/ConfigScene.h"
#include "store/Turntable.h"

namespace {

GameData* data() { return GameData::shareGameData(); }

class WheelTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        if (IsSkipped()) return;
        glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000100));
    }
    void TearDown() override {
        scene_.reset();
        StoreFixture::TearDown();
    }
    void tickets(int n) {
        setItemAmount(1, n);
        profileStore().setInt(profile::LOTTERYNUM, n);
    }
    static void weights(std::array<int, 8> w) { data()->g_drawOdds = w; }
    Turntable* open() {
        scene_ = Turntable::scene();
        EXPECT_TRUE(scene_);
        glen::Director::getInstance()->replaceScene(scene_.get());
        frames(2);
        return wheel();
    }
    Turntable* wheel() const {
        return scene_ ? dynamic_cast<Turntable*>(scene_->getChildren().front().get()) : nullptr;
    }
    // Presses start and runs until the highlight has stopped.
    void spin(Turntable* t) {
        tapNode(t->startButton());
        for (int i = 0; i < 2000 && t->isScheduled("runAct"); ++i) frames(1);
    }
    // Waits for the card to land and taps it.
    void collect(Turntable* t) {
        wait(2.1);
        tapNode(t->prizeCard);
        frames(1);
    }
    int highlightedCell(Turntable* t) const {
        int lit = -1, count = 0;
        for (int i = 0; i < 8; ++i)
            if (t->cell(i) && t->cell(i)->textureName() == "fangkuai1.png") lit = i, ++count;
        return count == 1 ? lit : -1;
    }
    bool hasPetRecord(int n) const {
        return !RecordFiles::readValue(RecordFiles::writablePath(RecordFiles::kPetFile), RecordFiles::petKey(n))
                    .empty();
    }
    glen::Ptr<glen::Scene> scene_;
};

// The ticket is spent by the time the highlight stops, but the pet is written only by the tap on
// the card. Cell 7 is therefore pending as 8 after the spin and 0 after the tap.
TEST_F(WheelTest, AllWeightOnCellSevenGivesAPetEverySpin) {
    tickets(3);
    weights({0, 0, 0, 0, 0, 0, 0, 1});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    // Read after opening, because opening the wheel can draw the four pets anew.
    const int pet4 = profileStore().getInt(profile::PET4);
    for (int spinNo = 1; spinNo <= 3; ++spinNo) {
        const int pets = profileStore().getInt(profile::PETNUM);
        spin(t);
        EXPECT_EQ(highlightedCell(t), 7) << spinNo;
        EXPECT_EQ(t->prizeBox->index, 7);
        EXPECT_EQ(profileStore().getInt(profile::WHEEL_PENDING), 8);
        EXPECT_EQ(turntable_times, 3 - spinNo);
        EXPECT_EQ(itemAmount(1), 3 - spinNo);
        collect(t);
        EXPECT_FALSE(t->prizeCard->isVisible());
        EXPECT_EQ(profileStore().getInt(profile::PETNUM), pets + 1);
        ASSERT_TRUE(hasPetRecord(pets + 1));
        data()->readPetJson(pets + 1);
        // HEROLV 0: tier 1, so the enemy record is PET4 + 9 * grade.
        const int grade = t->prizeCell->grade;
        EXPECT_GE(grade, 1);
        EXPECT_EQ(t->prizeCell->prizeEnemy(), pet4 + 9 * grade);
        EXPECT_EQ(data()->g_enemyId, pet4 + 9 * grade);
        EXPECT_EQ(data()->petdata.name, data()->enemydata.name);
        EXPECT_EQ(profileStore().getInt(profile::WHEEL_CELL), 8);
        EXPECT_EQ(profileStore().getInt(profile::WHEEL_PENDING), 0);
    }
    EXPECT_EQ(profileStore().getInt(profile::LOTTERYNUM), 0);
}

TEST_F(WheelTest, AllWeightOnCellZeroGivesTheTicketBackEverySpin) {
    tickets(2);
    weights({1, 0, 0, 0, 0, 0, 0, 0});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    for (int spinNo = 1; spinNo <= 3; ++spinNo) {
        spin(t);
        EXPECT_EQ(highlightedCell(t), 0) << spinNo;
        EXPECT_EQ(itemAmount(1), 1);
        collect(t);
        EXPECT_EQ(turntable_times, 2);
        EXPECT_EQ(profileStore().getInt(profile::LOTTERYNUM), 2);
        EXPECT_EQ(itemAmount(1), 2);
        EXPECT_EQ(countText(t, "剩余次数：2"), 1);
    }
}

// A spin takes the cell index plus 1, plus the lap offset, plus 16 steps. The offset is what is
// left of the lap after the last stop: from cell 2, 5 steps reach cell 7, the next one lights cell
// 0, and 16 more are two full laps. Without it the second spin would stop 5 steps early.
TEST_F(WheelTest, StepsCarryTheLapOffsetSoEverySpinEndsOnItsCell) {
    tickets(7);
    weights({0, 0, 1, 0, 0, 0, 0, 0});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    spin(t);
    EXPECT_EQ(t->stepCount, 19); // 3 + 0 + 16
    EXPECT_EQ(highlightedCell(t), 2);
    EXPECT_EQ(t->lapOffset, 5);
    collect(t);
    // Weights that change while the screen is open are used at the next press.
    weights({1, 0, 0, 0, 0, 0, 0, 0});
    spin(t);
    EXPECT_EQ(t->stepCount, 22); // 1 + 5 + 16
    EXPECT_EQ(highlightedCell(t), 0);
    collect(t);
    // The cell 3 comes twice in a row, so a spin that has to end where it began is covered as
    // well. The least possible count is 1 + 0 + 16 = 17.
    for (int k : {5, 7, 3, 3, 1}) {
        std::array<int, 8> w{};
        w[k] = 4;
        weights(w);
        spin(t);
        EXPECT_EQ(highlightedCell(t), k);
        EXPECT_GE(t->stepCount, 17);
        collect(t);
    }
}

// The spin is paced on game time: each step comes when it is due (a quick run,
// then eight slowing steps), within one frame, at 60 and at 20 frames a second
// alike, so the spin lasts as long in a window as on the headless host.
TEST_F(WheelTest, EachStepComesWhenItIsDueWhateverTheFrameRate) {
    tickets(2);
    weights({0, 0, 0, 0, 0, 0, 1, 0});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    const double plannedTotal = Turntable::stepDue(23, 23);
    EXPECT_NEAR(plannedTotal, 15 * 0.05 + 1.52, 1e-4); // 2.27 s
    for (double frame : {1.0 / 60, 1.0 / 20}) {
        SCOPED_TRACE(frame);
        glen::Director::getInstance()->setAnimationInterval(frame);
        spin(t);
        const int steps = t->targetSteps; // the second spin carries the first's lap offset
        const auto& times = t->stepTimes();
        ASSERT_EQ(times.size(), size_t(steps));
        for (size_t i = 0; i < times.size(); ++i) {
            const double due = Turntable::stepDue(int(i) + 1, steps);
            EXPECT_GE(times[i] + 1e-4, due) << i;
            EXPECT_LE(times[i], due + frame + 1e-4) << i; // late by less than a frame, never more
        }
        // The gaps grow over the last eight steps: the highlight slows onto the prize.
        for (size_t i = 16; i < times.size(); ++i)
            EXPECT_GT(times[i] - times[i - 1] + frame, times[i - 1] - times[i - 2]) << i;
        EXPECT_EQ(highlightedCell(t), 6);
        // While it runs and while the card is shown, start and return do nothing.
        EXPECT_FALSE(t->startMenu->isEnabled());
        collect(t);
        EXPECT_TRUE(t->startMenu->isEnabled());
    }
    glen::Director::getInstance()->setAnimationInterval(1.0 / 60);
    EXPECT_EQ(profileStore().getInt(profile::MYDIAMOND), 10000); // cell 6: 5000 diamonds a spin
}

// A slow frame delays the step it falls on and no other: the steps after it
// keep to their times, so the spin still ends when it was due.
TEST_F(WheelTest, ASlowFrameDoesNotSlowTheRestOfTheSpin) {
    tickets(1);
    weights({0, 0, 0, 0, 0, 0, 1, 0});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    tapNode(t->startButton());
    frames(1);
    ASSERT_TRUE(t->isScheduled("runAct"));
    wait(0.2);
    const size_t before = t->stepTimes().size();
    glen::Director::getInstance()->setAnimationInterval(0.3); // one frame of 0.3 s
    frames(1);
    glen::Director::getInstance()->setAnimationInterval(1.0 / 60);
    ASSERT_EQ(t->stepTimes().size(), before + 1); // one step, however long the frame
    for (int i = 0; i < 2000 && t->isScheduled("runAct"); ++i) frames(1);
    const auto& times = t->stepTimes();
    ASSERT_EQ(times.size(), 23u);
    EXPECT_NEAR(times.back(), Turntable::stepDue(23, 23), 1.0 / 60 + 1e-4);
    EXPECT_EQ(highlightedCell(t), 6);
}

// The card rests at height 150, so a greater height shows that it is still falling when the first
// tap comes. That tap must neither hide the card nor pay out; the same tap after landing pays one
// bean.
TEST_F(WheelTest, ATapOnTheFallingCardDoesNothing) {
    tickets(1);
    weights({0, 0, 0, 0, 1, 0, 0, 0});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    spin(t);
    frames(5);
    ASSERT_GT(t->prizeCard->getPositionY(), 150);
    tapNode(t->prizeCard);
    EXPECT_TRUE(t->prizeCard->isVisible());
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), 0);
    collect(t);
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), 1);
    // The one ticket is spent: the start button now only says so.
    bridge->clear();
    tapNode(t->startButton());
    EXPECT_EQ(bridge->lastToast(), Turntable::kNoTicket);
    EXPECT_FALSE(t->isScheduled("runAct"));
    EXPECT_EQ(profileStore().getInt(profile::LOTTERYNUM), 0);
}

// The fixture leaves all the weights at zero. The store's write count and the item file's text are
// both compared, because a ticket spent in either place would be a loss.
TEST_F(WheelTest, WithoutWeightsTheSpinOnlySaysSoAndWritesNothing) {
    tickets(2);
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    const uint64_t writes = profileStore().writeCount();
    const std::string items = fileText(RecordFiles::kItemFile);
    tapNode(t->startButton());
    frames(5);
    EXPECT_EQ(bridge->lastToast(), Turntable::kNotAvailable);
    EXPECT_FALSE(t->isScheduled("runAct"));
    EXPECT_TRUE(t->startMenu->isEnabled());
    EXPECT_EQ(turntable_times, 2);
    EXPECT_EQ(profileStore().writeCount(), writes);
    EXPECT_EQ(fileText(RecordFiles::kItemFile), items);
    // The weights arrive while the screen is open: the next press spins.
    weights({0, 0, 0, 0, 0, 0, 3, 0});
    spin(t);
    EXPECT_EQ(highlightedCell(t), 6);
    EXPECT_EQ(turntable_times, 1);
}

// One opening could give four different pets by luck, so the check is repeated. The set drops
// duplicates, and a size of 4 proves that all four differ.
TEST_F(WheelTest, TheFourPetsAreDistinctAtEveryOpening) {
    for (int opening = 0; opening < 20; ++opening) {
        ASSERT_NE(open(), nullptr);
        std::set<int> pets;
        for (const char* key : {profile::PET1, profile::PET2, profile::PET3, profile::PET4}) {
            // The default of -1 makes a key that was never written fail the range check.
            const int p = profileStore().getInt(key, -1);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 7);
            pets.insert(p);
        }
        EXPECT_EQ(pets.size(), 4u);
    }
}

// The game closed between the spin and the tap keeps the prize: the next
// opening shows the same card, landed, and the tap gives it.
TEST_F(WheelTest, APrizeDrawnBeforeTheGameClosedIsCollectedAtTheNextOpening) {
    tickets(2);
    weights({0, 0, 0, 0, 0, 1, 0, 0});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    const int pet3 = profileStore().getInt(profile::PET3);
    const int pets = profileStore().getInt(profile::PETNUM);
    spin(t);
    wait(0.5);
    const int grade = t->prizeCell->grade;
    EXPECT_EQ(profileStore().getInt(profile::WHEEL_PENDING), 6);
    EXPECT_EQ(profileStore().getInt(profile::WHEEL_GRADE), grade);
    // Gone without the tap.
    scene_.reset();
    // Another scene takes the wheel's place, so the next opening has to build the card from the
    // profile. The weights are cleared as well, which rules out a new draw as its source.
    auto other = glen::Scene::create();
    glen::Director::getInstance()->replaceScene(other.get());
    frames(2);
    weights({});
    t = open();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(profileStore().getInt(profile::PET3), pet3); // not drawn again
    EXPECT_TRUE(t->prizeCard->isVisible());
    EXPECT_EQ(t->prizeCard->getPositionY(), 150);
    EXPECT_FALSE(t->startMenu->isEnabled());
    EXPECT_EQ(highlightedCell(t), 5);
    // The ticket was paid at the spin, so neither restoring the card nor collecting it takes
    // another.
    EXPECT_EQ(turntable_times, 1);
    tapNode(t->prizeCard);
    EXPECT_EQ(profileStore().getInt(profile::PETNUM), pets + 1);
    EXPECT_EQ(data()->g_enemyId, pet3 + 9 * grade);
    EXPECT_EQ(profileStore().getInt(profile::WHEEL_PENDING), 0);
    EXPECT_EQ(turntable_times, 1);
    // The next spin from the carried-over cell still ends where it is drawn.
    weights({0, 1, 0, 0, 0, 0, 0, 0});
    spin(t);
    EXPECT_EQ(highlightedCell(t), 1);
}

TEST_F(WheelTest, ThePetPrizeFollowsTierAndGrade) {
    // HEROLV 0 and grade 2 on the PET3 cell with PET3 = 4: enemy record 22,
    // shown as pet4.png.
    profileStore().setInt(profile::HEROLV, 0);
    // The pending keys take the place of a spin: 6 stands for cell 5, the PET3 cell, and the
    // record is 4 + 9 * 2 = 22. They must be written before the screen opens, which is when they
    // are read.
    profileStore().setInt(profile::PET1, 0);
    profileStore().setInt(profile::PET2, 1);
    profileStore().setInt(profile::PET3, 4);
    profileStore().setInt(profile::PET4, 6);
    profileStore().setInt(profile::WHEEL_PENDING, 6);
    profileStore().setInt(profile::WHEEL_GRADE, 2);
    const int pets = profileStore().getInt(profile::PETNUM);
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->prizeCell->prizeEnemy(), 22);
    bool showsPet4 = false;
    // A named std::function is needed because the lambda calls itself to reach sprites at any
    // depth.
    std::function<void(glen::Node*)> walk = [&](glen::Node* n) {
        for (auto& c : n->getChildren()) {
            if (auto* s = dynamic_cast<glen::Sprite*>(c.get()); s && s->textureName() == "pet4.png") showsPet4 = true;
            walk(c.get());
        }
    };
    walk(t->prizeCard);
    EXPECT_TRUE(showsPet4);
    // No wait is needed here, since a card restored at opening has already landed.
    tapNode(t->prizeCard);
    EXPECT_EQ(data()->g_enemyId, 22);
    EXPECT_EQ(data()->g_area, 1);
    EXPECT_EQ(profileStore().getInt(profile::PETNUM), pets + 1);
    EXPECT_TRUE(hasPetRecord(pets + 1));
}

// Weights from the service at the int limit, and a waiting prize whose pets
// and hero level the profile holds out of range: the draw lands on a cell
// with weight and the prize is an enemy record that exists.
TEST_F(WheelTest, OutOfRangeWeightsAndPrizeValuesStayInRange) {
    const struct {
        std::array<int, 8> weights;
        std::set<int> cells; // where the spin may stop
    } draws[] = {
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{0, 0, INT_MAX, 0, 0, 0, 0, INT_MAX}, {2, 7}},
        {{-1, INT_MIN, 0, 0, 0, 0, 0, 5}, {7}},
    };
    for (const auto& d : draws) {
        tickets(1);
        weights(d.weights);
        Turntable* t = open();
        ASSERT_NE(t, nullptr);
        for (int k = 0; k < 8; ++k) EXPECT_GE(t->oddsBounds[k], k == 0 ? 0 : t->oddsBounds[k - 1]) << k;
        spin(t);
        EXPECT_TRUE(d.cells.count(t->prizeBox->index)) << t->prizeBox->index;
        collect(t);
    }

    const struct {
        int pet3, heroLevel, enemy;
    } prizes[] = {
        {INT_MAX, INT_MAX, 7 + 72 + 18}, // pet 7, tier 3, grade 2
        {INT_MIN, INT_MIN, 0 + 0 + 18},  // pet 0, tier 1
        {-1, -1, 0 + 18},
        {4, 1, 4 + 36 + 18},
    };
    for (const auto& p : prizes) {
        profileStore().setInt(profile::PET3, p.pet3);
        profileStore().setInt(profile::HEROLV, p.heroLevel);
        profileStore().setInt(profile::WHEEL_PENDING, 6);
        profileStore().setInt(profile::WHEEL_GRADE, 2);
        profileStore().setInt(profile::WHEEL_TIER, 0);
        Turntable* t = open();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->prizeCell->prizeEnemy(), p.enemy) << p.pet3 << "/" << p.heroLevel;
        EXPECT_GE(t->prizeCell->tier, 1);
        EXPECT_LE(t->prizeCell->tier, 3);
        tapNode(t->prizeCard);
        EXPECT_EQ(data()->g_enemyId, p.enemy);
        EXPECT_FALSE(data()->enemydata.name.empty()) << p.enemy;
    }
}

TEST_F(WheelTest, ReturnLeavesOnlyWhileIdle) {
    tickets(1);
    weights({0, 0, 0, 0, 1, 0, 0, 0});
    Turntable* t = open();
    ASSERT_NE(t, nullptr);
    glen::Scene* running = glen::Director::getInstance()->getRunningScene();
    spin(t);
    tapNode(t->returnButton());
    wait(1.5);
    EXPECT_EQ(glen::Director::getInstance()->getRunningScene(), running);
    collect(t);
    tapNode(t->returnButton());
    wait(1.5);
    EXPECT_NE(glen::Director::getInstance()->getRunningScene(), running);
    EXPECT_EQ(data()->g_configTab, 3);
    // Back to the squad screen, on the item bag.
    ConfigScene* squad = find<ConfigScene>(glen::Director::getInstance()->getRunningScene());
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(named<glen::MenuItem>(squad, "tab44")->getZOrder(), 110); // the raised tab
}

} // namespace
