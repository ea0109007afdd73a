#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "director/TransitionFade.h"
#include "input/TouchDispatcher.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

std::vector<std::string> events;

class Recorder : public Layer {
public:
    static Ptr<Recorder> make(std::string name) {
        auto r = makeRef<Recorder>();
        r->name = std::move(name);
        return r;
    }
    void onEnter() override {
        Layer::onEnter();
        events.push_back(name + " enter " + std::to_string(Director::getInstance()->frameCount()));
    }
    void onEnterTransitionDidFinish() override {
        Layer::onEnterTransitionDidFinish();
        events.push_back(name + " finished " + std::to_string(Director::getInstance()->frameCount()));
    }
    void onExit() override {
        Layer::onExit();
        events.push_back(name + " exit " + std::to_string(Director::getInstance()->frameCount()));
    }
    std::string name;
};

using TransitionTest = EngineFixture;

TEST_F(TransitionTest, OneSecondFadeCallsTheEntranceFinishedAtTheEnd) {
    auto first = Scene::create();
    first->addChild(Recorder::make("a"));
    Director::getInstance()->replaceScene(first.get());
    frames(1);
    events.clear();

    auto second = Scene::create();
    second->addChild(Recorder::make("b"));
    Director::getInstance()->replaceScene(TransitionFade::create(1.0f, second.get()).get());
    const uint64_t start = Director::getInstance()->frameCount();
    frames(70);
    // The fade starts with the next frame; the outgoing scene leaves halfway;
    // the incoming one is told after 60 frames of fading.
    const std::vector<std::string> expected{"b enter " + std::to_string(start + 1),
                                            "a exit " + std::to_string(start + 30),
                                            "b finished " + std::to_string(start + 60)};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), second.get());
}

// A second scene change while a fade is still running (a double tap on a
// button that changes the scene) replaces the fade itself: whether it comes
// before or after the first fade's midpoint, or after its end but before the
// second fade's own midpoint, every scene but the last ends up gone.
TEST_F(TransitionTest, AFadeReplacedByAnotherTakesBothItsScenesAlong) {
    for (int secondAfter : {10, 40, 55}) {
        SCOPED_TRACE("second change after " + std::to_string(secondAfter) + " frames");
        auto first = Scene::create();
        auto a = Recorder::make("a");
        first->addChild(a);
        Director::getInstance()->replaceScene(first.get());
        frames(1);
        events.clear();

        auto second = Scene::create();
        auto b = Recorder::make("b");
        second->addChild(b);
        b->schedule("tick", [](float) {});
        Director::getInstance()->replaceScene(TransitionFade::create(1.0f, second.get()).get());
        frames(secondAfter);
        auto third = Scene::create();
        auto c = Recorder::make("c");
        third->addChild(c);
        Director::getInstance()->replaceScene(TransitionFade::create(1.0f, third.get()).get());
        const uint64_t thirdStart = Director::getInstance()->frameCount();
        frames(70);

        EXPECT_EQ(Director::getInstance()->getRunningScene(), third.get());
        EXPECT_TRUE(c->isRunning());
        EXPECT_FALSE(a->isRunning());
        EXPECT_FALSE(b->isRunning());
        EXPECT_FALSE(second->isRunning());
        EXPECT_FALSE(b->isScheduled("tick")); // cleaned up, not only paused
        // b left once; only the last scene was told its entrance is over.
        int bExits = 0;
        std::vector<std::string> finished;
        for (const auto& e : events) {
            if (e.rfind("b exit", 0) == 0) ++bExits;
            if (e.find(" finished ") != std::string::npos) finished.push_back(e);
        }
        EXPECT_EQ(bExits, 1);
        EXPECT_EQ(finished, std::vector<std::string>{"c finished " + std::to_string(thirdStart + 60)});
    }
}

class TapCounter : public Layer {
public:
    bool touchBegan(const Touch&) override {
        ++began;
        return true;
    }
    void touchEnded(const Touch&) override { ++ended; }
    void touchCancelled(const Touch&) override { ++cancelled; }
    int began = 0, ended = 0, cancelled = 0;
};

// A tap while a fade runs reaches neither scene (a second tap on the button
// that started the change must not start another); a touch already down is
// cancelled; the incoming scene hears taps once the fade is over.
TEST_F(TransitionTest, TouchesAreHeldWhileAFadeRuns) {
    auto first = Scene::create();
    auto a = makeRef<TapCounter>();
    a->setTouchEnabled(true);
    first->addChild(a);
    Director::getInstance()->replaceScene(first.get());
    frames(1);
    auto& touches = Director::getInstance()->getTouchDispatcher();
    touches.touchBegan(1, {100, 100});
    ASSERT_EQ(a->began, 1);

    auto second = Scene::create();
    auto b = makeRef<TapCounter>();
    b->setTouchEnabled(true);
    second->addChild(b);
    Director::getInstance()->replaceScene(TransitionFade::create(1.0f, second.get()).get());
    frames(1);
    EXPECT_EQ(a->cancelled, 1);
    touches.touchEnded(1, {100, 100});
    // Before, at and after the midpoint (each tap takes two frames).
    for (int gap : {10, 18, 20}) {
        frames(gap);
        host().tap({320, 568});
    }
    EXPECT_EQ(a->began, 1);
    EXPECT_EQ(a->ended, 0);
    EXPECT_EQ(b->began, 0);
    frames(60);
    ASSERT_EQ(Director::getInstance()->getRunningScene(), second.get());
    host().tap({320, 568});
    EXPECT_EQ(b->began, 1);
    EXPECT_EQ(b->ended, 1);
}

TEST_F(TransitionTest, FadeCoversTheScreenHalfway) {
    writePicture("white.png", 640, 1136, {255, 255, 255, 255});
    auto lit = Scene::create();
    auto bg = Sprite::create("white.png");
    bg->setPosition(320, 568);
    lit->addChild(bg);
    Director::getInstance()->replaceScene(TransitionFade::create(1.0f, lit.get()).get());
    frames(1);
    host().renderNow();
    EXPECT_EQ(host().pixelAt({320, 568}) >> 8, 0x000000u); // old (empty) scene, nearly transparent cover
    frames(29);
    host().renderNow();
    EXPECT_LT((host().pixelAt({320, 568}) >> 24), 20u); // fully covered at the midpoint
    frames(30);
    host().renderNow();
    EXPECT_EQ(host().pixelAt({320, 568}) >> 8, 0xffffffu);
}

} // namespace
} // namespace glen::test

namespace glen::test {
namespace {

struct FitCase {
    Size frame;
    float scale;
    Vec2 offset;
};

class ShowAllFit : public ::testing::TestWithParam<FitCase> {};

// The design area always fits whole, centred, with bars on the long sides.
TEST_P(ShowAllFit, ScalesUniformlyCentresAndMapsInputBack) {
    const FitCase c = GetParam();
    ScreenFit fit;
    fit.frame = c.frame;
    fit.design = {640, 1136};
    fit.update();
    EXPECT_NEAR(fit.scale, c.scale, 1e-3);
    EXPECT_NEAR(fit.offset.x, c.offset.x, 0.5);
    EXPECT_NEAR(fit.offset.y, c.offset.y, 0.5);
    // Corners of the design area land on the screen and come back.
    for (Vec2 d : {Vec2{0, 0}, Vec2{640, 1136}, Vec2{320, 568}}) {
        const Vec2 p = fit.designToPixel(d);
        EXPECT_GE(p.x, -0.01f);
        EXPECT_LE(p.x, c.frame.width + 0.01f);
        const Vec2 back = fit.pixelToDesign(p);
        EXPECT_NEAR(back.x, d.x, 1e-3);
        EXPECT_NEAR(back.y, d.y, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ShowAllFit,
                         ::testing::Values(FitCase{{640, 1136}, 1.0f, {0, 0}},
                                           // 4:3 landscape: a centred portrait strip, bars left and right
                                           FitCase{{1024, 768}, 768.0f / 1136, {(1024 - 640 * 768.0f / 1136) / 2, 0}},
                                           // 9:16: nearly fills, thin bars above and below
                                           FitCase{{720, 1280}, 1.125f, {0, (1280 - 1136 * 1.125f) / 2}},
                                           FitCase{
                                               {1080, 1920}, 1080.0f / 640, {0, (1920 - 1136 * 1080.0f / 640) / 2}}));

} // namespace
} // namespace glen::test
