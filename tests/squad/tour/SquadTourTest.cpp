// The squad screen from the world map, played by automation scripts on the
// headless host: each tab in turn, a screenshot of every screen, and the
// profile and record files checked after each part.
#include "support/SquadFixture.h"

#include <filesystem>

#include "automation/Script.h"
#include "automation/ScriptRunner.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/LevelScene.h"
#include "squad/ConfigScene.h"

namespace fs = std::filesystem;

class SquadTour : public SquadFixture {
protected:
    void play(const std::string& name) {
        std::string error;
        auto script = glen::Script::load(std::string(SQUAD_SCRIPT_DIR) + "/" + name, &error);
        ASSERT_TRUE(script) << error;
        glen::ScriptRunner runner(host());
        runner.setOutputDir(SQUAD_OUTPUT_DIR);
        ASSERT_TRUE(runner.run(*script)) << runner.error();
        for (const auto& cmd : script->commands())
            if (cmd.kind == glen::ScriptCommand::Kind::Screenshot) {
                const fs::path shot = fs::path(SQUAD_OUTPUT_DIR) / cmd.text;
                EXPECT_TRUE(fs::exists(shot) && fs::file_size(shot) > 1000) << shot;
            }
    }
};

TEST_F(SquadTour, FromTheMapThroughEveryTab) {
    fs::create_directories(SQUAD_OUTPUT_DIR);
    store().setInt(profile::HEROLV, 0);
    store().setInt(profile::MYEXP, 50);
    store().setInt(profile::MYDIAMOND, 20000);
    store().setInt(profile::PETTYPE, 0);
    writePets({pet(1, 1, "小火"), pet(2, 1, "小水"), pet(1, 1, "小草")});
    writeItems({{2, 1}, {5, 1}, {8, 1}, {11, 1}, {14, 1}, {17, 1}, {18, 1}, {19, 1}});
    auto map = LevelScene::create();
    auto mapScene = glen::Scene::create();
    mapScene->addChild(map.get());
    glen::Director::getInstance()->replaceScene(mapScene.get());
    wait(1);
    map.reset();
    mapScene.reset();

    // Hero: a level for half the base (50 of 100 experience), slot 2 emptied...
    play("01_hero.txt");
    ASSERT_NE(squad(), nullptr);
    EXPECT_EQ(store().getInt(profile::HEROLV), 1);
    EXPECT_EQ(store().getInt(profile::MYEXP, -1), 0);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 15000);
    EXPECT_EQ(store().getInt(profile::SKILL2, -1), 0);
    // ... and filled with skill 5.
    play("02_hero_fill.txt");
    EXPECT_EQ(store().getInt(profile::SKILL2), 5);
    EXPECT_EQ(store().getInt(profile::SKILL1), 6);
    EXPECT_EQ(store().getInt(profile::SKILL3), 4);

    // Pets: pet 1 deployed, levelled for 2000 and renamed.
    const PetRecord before = storedPet(1);
    play("03_pets.txt");
    EXPECT_EQ(store().getInt(profile::PETTYPE), 1);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND), 13000);
    const PetRecord levelled = storedPet(1);
    EXPECT_EQ(levelled.level, 2);
    EXPECT_EQ(levelled.picture, before.picture + 9);
    EXPECT_GE(levelled.hp, before.hp + 1000);
    EXPECT_EQ(levelled.name, "小水闪电");

    // Evolution: pet 2 devours pet 1 (the deployed one: pet 0 is deployed now).
    const PetRecord target = storedPet(2);
    play("04_evolve.txt");
    EXPECT_EQ(store().getInt(profile::PETNUM), 1);
    EXPECT_EQ(store().getInt(profile::PETTYPE), 0);
    const PetRecord evolved = storedPet(1);
    EXPECT_EQ(evolved.name, "小草");
    EXPECT_EQ(evolved.exp, target.exp + 2); // a grade-2 pet gives 2 points
    EXPECT_GT(evolved.hp, target.hp + 200);
    EXPECT_EQ(storedPet(0).name, "小火");

    // Items: one of each family on the deployed pet 0 and the hero.
    const PetRecord deployed = storedPet(0);
    play("05_items.txt");
    const PetRecord used = storedPet(0);
    EXPECT_EQ(used.ap, deployed.ap + 1);
    EXPECT_EQ(used.mp, deployed.mp + 1);
    EXPECT_EQ(used.hp, deployed.hp + 5);
    EXPECT_EQ(used.exp, deployed.exp + 1);
    EXPECT_EQ(store().getInt(profile::MYEXP), 10);
    EXPECT_EQ(store().getInt(profile::DOUBLEEXP), 40);
    EXPECT_EQ(store().getInt(profile::DOUBLECOIN), 40);
    for (int item : {2, 5, 8, 11, 14, 17, 18, 19}) EXPECT_EQ(storedItem(item).amount, 0) << item;
    EXPECT_EQ(storedItem(3).amount, 3);
}
