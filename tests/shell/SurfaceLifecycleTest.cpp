/*
 * Runs the surface and background handling against a headless host. surfaceCreated plays the part
 * of the platform announcing a drawing surface: the first call launches the game through the host
 * and makes a scene, and a later one keeps both and posts the foreground event. The tests watch
 * this through the shared Director and NotificationCenter.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "notify/NotificationCenter.h"
#include "resources/FileUtils.h"
#include "shell/SurfaceLifecycle.h"

namespace {

class SurfaceLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / "marbleglen-lifecycle-test";
        std::filesystem::create_directories(dir_);
        glen::FileUtils::instance().setWritablePath(dir_.string());
        host_ = std::make_unique<glen::HeadlessHost>();
    }
    void TearDown() override {
        // The launch callback reaches into host_, so the lifecycle is shut down while the host
        // still exists.
        SurfaceLifecycle::shutdown();
        host_.reset();
        std::filesystem::remove_all(dir_);
    }
    void surfaceCreated() {
        SurfaceLifecycle::rendererInit(
            1080, 1920, [&](glen::Application& app) { return host_->launch(app); },
            [&] {
                // Counts the calls to the scene factory, so a relaunch on the second surface would
                // show as 2.
                ++scenesMade_;
                return glen::Scene::create();
            });
    }
    std::filesystem::path dir_;
    std::unique_ptr<glen::HeadlessHost> host_;
    int scenesMade_ = 0;
};

TEST_F(SurfaceLifecycleTest, ASecondSurfaceRestoresDrawingWithoutRelaunching) {
    int foregroundEvents = 0;
    glen::NotificationCenter::shared().addObserver(this, SurfaceLifecycle::kForegroundEvent,
                                                   [&](glen::Ref*) { ++foregroundEvents; });
    surfaceCreated();
    AppDelegate* first = SurfaceLifecycle::delegate();
    ASSERT_NE(first, nullptr);
    host_->stepFrames(1);
    glen::Scene* running = glen::Director::getInstance()->getRunningScene();
    EXPECT_EQ(scenesMade_, 1);
    EXPECT_EQ(foregroundEvents, 0);
    EXPECT_EQ(glen::Director::getInstance()->getWinSize(), glen::Size(640, 1136));
    EXPECT_DOUBLE_EQ(glen::Director::getInstance()->getAnimationInterval(), 1.0 / 60);

    surfaceCreated();
    host_->stepFrames(1);
    EXPECT_EQ(SurfaceLifecycle::delegate(), first);
    EXPECT_EQ(scenesMade_, 1);
    EXPECT_EQ(glen::Director::getInstance()->getRunningScene(), running);
    EXPECT_EQ(foregroundEvents, 1);
    // The observer refers to a local variable and the notification centre is shared, so it has to
    // be gone before the test returns.
    glen::NotificationCenter::shared().removeAllObservers(this);
}

TEST_F(SurfaceLifecycleTest, BackgroundStopsFramesAndForegroundRestartsThem) {
    surfaceCreated();
    host_->stepFrames(1);
    const uint64_t before = glen::Director::getInstance()->frameCount();
    host_->enterBackground();
    EXPECT_FALSE(glen::Director::getInstance()->isAnimating());
    host_->stepFrames(5);
    EXPECT_EQ(glen::Director::getInstance()->frameCount(), before);
    host_->enterForeground();
    EXPECT_TRUE(glen::Director::getInstance()->isAnimating());
    host_->stepFrames(2);
    // Exactly the two new steps count: the five made in the background are dropped and not caught
    // up later.
    EXPECT_EQ(glen::Director::getInstance()->frameCount(), before + 2);
}

} // namespace
