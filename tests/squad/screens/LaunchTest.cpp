// What a launch does for the squad screen: the first pet level-up and the
// first evolution after it draw from the engine's clock (a relaunch is no way
// to a known result, a pinned clock repeats them), and a stored profile out
// of range is brought into range before any panel computes with it.
#include "support/SquadFixture.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "NodeLookup.h"
#include "core/Clock.h"
#include "data/ProfileKeys.h"
#include "director/Engine.h"
#include "scene/LabelAtlas.h"
#include "shell/AppDelegate.h"
#include "squad/ConfigScene.h"
#include "squad/CwjhLayer.h"
#include "squad/CwpzLayer.h"
#include "squad/JspzLayer.h"

class LaunchTest : public SquadFixture {
protected:
    void TearDown() override {
        app_.reset();
        SquadFixture::TearDown();
    }
    // A launch by the host with its clock at `seconds`, in a new process: the
    // C library's generator starts from its fixed initial state.
    void launchAt(int64_t seconds) {
        glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(seconds));
        unsigned short initialState[3] = {0x330E, 0xABCD, 0x1234};
        seed48(initialState);
        app_ = std::make_unique<AppDelegate>([] { return glen::Scene::create(); });
        ASSERT_TRUE(host().launch(*app_));
        frames(1);
    }
    // Pet 0 after the first level-up of a launch at `seconds`.
    PetRecord firstLevelUp(int64_t seconds) {
        writePets({pet(1, 1, "小火")});
        store().setInt(profile::HEROLV, 2);
        store().setInt(profile::MYDIAMOND, 5000);
        launchAt(seconds);
        auto* pets = dynamic_cast<CwpzLayer*>(openSquad(2)->getPanel());
        EXPECT_NE(pets, nullptr);
        if (!pets) return {};
        tapButton(named<glen::MenuItem>(pets, "levelUpButton"));
        wait(1.6);
        return storedPet(0);
    }
    // Pet 0 after it devours pet 1 in the first evolution of a launch.
    PetRecord firstEvolution(int64_t seconds) {
        PetRecord target = pet(1, 1, "目标");
        target.exp = 2; // the new points raise the grade: a skill is drawn too
        writePets({target, pet(4, 3, "被吞")});
        store().setInt(profile::HEROLV, 2);
        store().setInt(profile::PETTYPE, 0);
        launchAt(seconds);
        ConfigScene* screen = openSquad(1);
        tapButton(named<glen::MenuItem>(screen, "tab33"));
        auto* panel = dynamic_cast<CwjhLayer*>(screen->getPanel());
        EXPECT_NE(panel, nullptr);
        if (!panel) return {};
        for (int n : {0, 1}) {
            glen::ScrollView* list = panel->getPetList();
            const float centre = ConfigBasic::cardTopLeft(n).y - ConfigBasic::kCardHeight / 2;
            list->setContentOffset({0, list->getViewSize().height / 2 - centre});
            frames(1);
            tapListChild(panel->petCard(n));
        }
        evolve(panel);
        wait(2);
        return storedPet(0);
    }
    std::unique_ptr<AppDelegate> app_;
};

TEST_F(LaunchTest, TheFirstLevelUpAndEvolutionDrawFromTheLaunchClock) {
    const int64_t a = 1700000000, b = 1700000001;
    const PetRecord upA = firstLevelUp(a), upB = firstLevelUp(b), upAgain = firstLevelUp(a);
    ASSERT_EQ(upA.level, 2);
    ASSERT_EQ(upB.level, 2);
    EXPECT_EQ(upA, upAgain); // the same clock, the same draws
    EXPECT_NE(std::tie(upA.hp, upA.ap, upA.mp), std::tie(upB.hp, upB.ap, upB.mp));

    const PetRecord evoA = firstEvolution(a), evoB = firstEvolution(b), evoAgain = firstEvolution(a);
    ASSERT_EQ(evoA.name, "目标");
    ASSERT_GT(evoA.hp, 500); // grown: the evolution happened
    ASSERT_GT(evoB.hp, 500);
    EXPECT_EQ(evoA, evoAgain);
    EXPECT_NE(std::tie(evoA.hp, evoA.ap, evoA.mp, evoA.skills2), std::tie(evoB.hp, evoB.ap, evoB.mp, evoB.skills2));
}

TEST_F(LaunchTest, AHeroLevelOutOfRangeIsTheTopLevelOnceLaunched) {
    store().setInt(profile::HEROLV, INT_MAX);
    store().setInt(profile::MYEXP, INT_MIN);
    store().setInt(profile::SKILL2, 99);
    launchAt(1700000000);
    EXPECT_EQ(store().getInt(profile::HEROLV), 2);
    EXPECT_EQ(store().getInt(profile::MYEXP), 0);
    EXPECT_EQ(store().getInt(profile::SKILL2), 0);
    auto* hero = dynamic_cast<JspzLayer*>(openSquad(1)->getPanel());
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(named<glen::LabelAtlas>(hero, "levelLabel"), nullptr);
    EXPECT_EQ(named<glen::LabelAtlas>(hero, "levelLabel")->getString(), "3");
    EXPECT_EQ(named<glen::LabelAtlas>(hero, "expLabel")->getString(), "-.0/1000"); // none of the level's 1000
    EXPECT_EQ(named<glen::LabelTTF>(hero, "costLabel")->getString(), "(您当前已满级)");
}
