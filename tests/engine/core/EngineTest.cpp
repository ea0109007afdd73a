// The engine context: one owner of the services, a fresh engine is fresh all
// through, the wall clock is the one the host hands in, and using the engine
// without one stops with a named message.
#include <gtest/gtest.h>

#include "TestEngine.h"
#include "core/Clock.h"
#include "core/EngineContext.h"
#include "director/Director.h"
#include "notify/NotificationCenter.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "scene/Scene.h"

using namespace glen;

TEST(Engine, AFreshEngineHasFreshServicesAndItsOwnClock) {
    FileUtils::instance().setSearchPaths({"/nowhere"});
    int heard = 0;
    NotificationCenter::shared().addObserver(&heard, "ping", [&](Ref*) { ++heard; });
    auto scene = Scene::create();
    Director::getInstance()->runWithScene(scene.get());
    Director::getInstance()->frame(1.0 / 60, false);
    ASSERT_EQ(Director::getInstance()->frameCount(), 1u);
    scene.reset();

    Engine& engine = test::restartEngine(std::make_unique<PinnedClock>(1234));
    EXPECT_EQ(&Engine::current(), &engine);
    EXPECT_EQ(Director::getInstance()->frameCount(), 0u);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_TRUE(FileUtils::instance().searchPaths().empty());
    EXPECT_EQ(TextureCache::instance().count(), 0u);
    NotificationCenter::shared().postNotification("ping");
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(wallClock().seconds(), 1234);
    EXPECT_EQ(wallClock().millis(), 1234000);
}

TEST(Engine, ReleasingTheSurfaceEndsTheScenesAndKeepsTheOtherServices) {
    FileUtils::instance().setSearchPaths({"/somewhere"});
    auto scene = Scene::create();
    Director::getInstance()->runWithScene(scene.get());
    Director::getInstance()->frame(1.0 / 60, false);
    EXPECT_TRUE(scene->isRunning());
    Engine::current().releaseSurface();
    EXPECT_FALSE(scene->isRunning());
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_EQ(Director::getInstance()->frameCount(), 0u);
    ASSERT_EQ(FileUtils::instance().searchPaths().size(), 1u);
}

TEST(EngineDeathTest, UsingTheEngineWithoutOneStopsWithANamedMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            test::restartEngine();
            // The test engine goes; nothing stands in for it.
            test::destroyEngine();
            Director::getInstance();
        },
        "engine: no engine context");
}
