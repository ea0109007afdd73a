// Progress timers drawn in the headless host and probed pixel by pixel, and
// the actions that run their percentage.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "actions/ProgressFromTo.h"
#include "actions/ProgressTo.h"
#include "actions/Sequence.h"
#include "scene/ProgressTimer.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

// Packed red, green, blue, alpha from the high byte down, as pixelAt returns them.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlack = 0x000000FF;
constexpr Vec2 kOrigin{100, 400}; // bottom-left corner of every timer below

// Places timers by their bottom-left corner, so an offset handed to shownAt is a position in the
// picture itself, with y pointing up.
class ProgressTimerTest : public EngineFixture {
protected:
    ProgressTimer* addTimer(const std::string& picture) {
        auto timer = ProgressTimer::create(Sprite::create(picture).get());
        timer->setAnchorPoint({0, 0});
        timer->setPosition(kOrigin);
        scene()->addChild(timer.get());
        return timer.get();
    }
    // Shown means not black, which works because the test pictures have no black in them.
    bool shownAt(float dx, float dy) { return host().pixelAt(kOrigin + Vec2(dx, dy)) != kBlack; }
};

// The midpoint is the point the bar grows from, as a fraction of the picture, and the change rate
// picks the axis. At 50 % of a 200-pixel picture 100 pixels show: 0 to 100 from the left, 50 to
// 150 from the centre.
TEST_F(ProgressTimerTest, BarsGrowFromTheirMidpointAlongTheirChangeRate) {
    writePicture("bar.png", 200, 200, {255, 0, 0, 255});
    // The part shown at 50 %, as an interval along the growing axis.
    const struct Case {
        const char* name;
        Vec2 midpoint, rate;
        bool reverse;
        float lo, hi;
    } cases[] = {
        {"from the left", {0, 0.5f}, {1, 0}, false, 0, 100},
        {"from the right", {1, 0.5f}, {1, 0}, false, 100, 200},
        {"from the centre", {0.5f, 0.5f}, {1, 0}, false, 50, 150},
        {"reversed left is from the right", {0, 0.5f}, {1, 0}, true, 100, 200},
        {"from the bottom", {0, 0}, {0, 1}, false, 0, 100},
        {"from the top", {0, 1}, {0, 1}, false, 100, 200},
    };
    for (const Case& c : cases) {
        ProgressTimer* timer = addTimer("bar.png");
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseDirection(c.reverse);
        const bool vertical = c.rate.y > 0;
        for (float percent : {0.f, 50.f, 100.f}) {
            timer->setPercentage(percent);
            host().renderNow();
            // Probes fall on 5, 15, 25 and so on, so none lands on an edge at 50, 100 or 150,
            // where rounding would decide the result.
            for (float along = 5; along < 200; along += 10) {
                const bool expected = percent == 100 || (percent == 50 && along > c.lo && along < c.hi);
                // Across the growing axis the bar always spans the whole picture.
                for (float across : {5.f, 195.f}) {
                    const bool shown = vertical ? shownAt(across, along) : shownAt(along, across);
                    EXPECT_EQ(shown, expected) << c.name << " at " << percent << "%, " << along;
                }
            }
        }
        // The next case's timer stands in the same place, and this one would show through its
        // empty part.
        timer->removeFromParent();
    }
}

TEST_F(ProgressTimerTest, ABarShowsTheMatchingPartOfAMirroredPicture) {
    // Left half red, right half green.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 20, 32, SDL_PIXELFORMAT_RGBA32);
    // The whole picture is filled green first, then the left half is painted over in red.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    SDL_Rect left{0, 0, 50, 20};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    IMG_SavePNG(s, path("halves.png").c_str());
    SDL_FreeSurface(s);

    ProgressTimer* timer = addTimer("halves.png");
    timer->setMidpoint({0, 0.5f});
    timer->setBarChangeRate({1, 0});
    timer->setPercentage(50);
    host().renderNow();
    EXPECT_EQ(host().pixelAt(kOrigin + Vec2(25, 10)), kRed);
    EXPECT_EQ(host().pixelAt(kOrigin + Vec2(75, 10)), kBlack);
    // Mirroring changes which part of the picture is seen, not where the bar is: the left half is
    // still the part shown, but it now holds the green that was on the right.
    timer->getSprite()->setFlipX(true);
    host().renderNow();
    EXPECT_EQ(host().pixelAt(kOrigin + Vec2(25, 10)), kGreen);
    EXPECT_EQ(host().pixelAt(kOrigin + Vec2(75, 10)), kBlack);
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelveOClock) {
    writePicture("dial.png", 100, 100, {255, 0, 0, 255});
    // Quadrants probed: top right, bottom right, bottom left, top left.
    const Vec2 quadrants[] = {{75, 75}, {75, 25}, {25, 25}, {25, 75}};
    // Each 25 % uncovers one more quadrant, clockwise from the top right. Reversed, the sweep
    // starts with the top left, so 50 % shows the left half instead of the right.
    const struct Case {
        float percent;
        bool reverse;
        bool shown[4];
    } cases[] = {
        {0, false, {false, false, false, false}}, {25, false, {true, false, false, false}},
        {50, false, {true, true, false, false}},  {75, false, {true, true, true, false}},
        {100, false, {true, true, true, true}},   {25, true, {false, false, false, true}},
        {50, true, {false, false, true, true}},
    };
    // One timer serves all cases, so each sets both percentage and direction and nothing carries
    // over from the case before.
    ProgressTimer* timer = addTimer("dial.png");
    timer->setType(ProgressTimerType::Radial);
    timer->setMidpoint({0.5f, 0.5f});
    for (const Case& c : cases) {
        timer->setPercentage(c.percent);
        timer->setReverseDirection(c.reverse);
        host().renderNow();
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(shownAt(quadrants[q].x, quadrants[q].y), c.shown[q])
                << c.percent << "% reverse " << c.reverse << " quadrant " << q;
    }
    // At 12.5 % the sweep's edge runs from the centre to the top-right corner.
    timer->setReverseDirection(false);
    // 12.5 % is 45 degrees. Seen from the centre at (50, 50), the probe at (60, 90) lies about 14
    // degrees from twelve o'clock, inside the sweep, and the one at (90, 60) about 76 degrees,
    // outside it.
    timer->setPercentage(12.5f);
    host().renderNow();
    EXPECT_TRUE(shownAt(60, 90));
    EXPECT_FALSE(shownAt(90, 60));
}

TEST_F(ProgressTimerTest, ProgressToEndsInTheFrameItsDurationIsReached) {
    writePicture("bar.png", 10, 10, {255, 0, 0, 255});
    ProgressTimer* timer = addTimer("bar.png");
    timer->setPercentage(20);
    timer->runAction(ProgressTo::create(0.5, 80));
    // The run goes from 20 to 80 in 30 frames, so frame 15 stands at 20 + 60 / 2 = 50.
    frames(15); // a quarter of a second: halfway
    EXPECT_NEAR(timer->getPercentage(), 50, 1e-3);
    frames(14);
    EXPECT_LT(timer->getPercentage(), 80);
    EXPECT_EQ(timer->numberOfRunningActions(), 1u);
    frames(1);
    // Compared exactly, unlike the halfway value: the last step has to land on the target itself,
    // and the action has to be gone in that same frame.
    EXPECT_EQ(timer->getPercentage(), 80);
    EXPECT_EQ(timer->numberOfRunningActions(), 0u);
}

TEST_F(ProgressTimerTest, ChainedProgressStepsHandOnLeftoverTime) {
    writePicture("bar.png", 10, 10, {255, 0, 0, 255});
    ProgressTimer* timer = addTimer("bar.png");
    // Six frames up from 0 to 100, then six frames back down through the reversed action.
    auto there = ProgressFromTo::create(0.1, 0, 100);
    timer->runAction(Sequence::create(there, there->reverse()));
    frames(6); // the way back has begun with the frame's few nanoseconds of leftover
    EXPECT_NEAR(timer->getPercentage(), 100, 1e-3);
    frames(3);
    EXPECT_NEAR(timer->getPercentage(), 50, 1e-3);
    // Twelve frames are exactly the two runs of 0.1 s. Time lost where they join would leave the
    // timer short of 0 here, with an action still running.
    frames(3);
    EXPECT_EQ(timer->getPercentage(), 0);
    EXPECT_EQ(timer->numberOfRunningActions(), 0u);
}

TEST_F(ProgressTimerTest, ARunToAFullTimerStartsAgainFromZero) {
    writePicture("bar.png", 10, 10, {255, 0, 0, 255});
    ProgressTimer* timer = addTimer("bar.png");
    timer->setPercentage(100);
    // Going from 100 to 100 would show no movement, so the run starts from 0 instead and stands at
    // 50 after three of its six frames.
    timer->runAction(ProgressTo::create(0.1, 100));
    frames(3);
    EXPECT_NEAR(timer->getPercentage(), 50, 1e-3);
    // Emptying a full timer is a real run, not a restart.
    frames(3);
    timer->runAction(ProgressTo::create(0.1, 0));
    frames(3);
    EXPECT_NEAR(timer->getPercentage(), 50, 1e-3);
}

TEST_F(ProgressTimerTest, ProgressActionsLeaveOtherNodesAlone) {
    auto node = Node::create();
    scene()->addChild(node.get());
    node->runAction(ProgressTo::create(0.05, 100));
    // The run lasts three frames. On a node that is no progress timer it still has to run out and
    // be removed.
    frames(4);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

} // namespace
} // namespace glen::test
