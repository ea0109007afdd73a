/*
 * Checks when timers on a node fire by stepping the engine a fixed number of frames and counting
 * callback runs. Frames are a sixtieth of a second, so an interval in seconds turns into a whole
 * number of frames and the counts can be exact. The tests schedule a callback under a string key,
 * step frames, and then change the timer, the director or the tree to see what the timer keeps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Scheduler.h"
#include "director/Director.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

using SchedulerTest = EngineFixture;

struct IntervalCase {
    float interval;
    int frames;
    int expectedRuns;
};

// The fixture is already a test class, so only the parameter interface is added to it.
class IntervalRuns : public EngineFixture, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalRuns, RunAtMostOncePerFrame) {
    const auto c = GetParam();
    int runs = 0;
    scene()->schedule(
        "tick", [&](float) { ++runs; }, c.interval);
    frames(c.frames);
    EXPECT_EQ(runs, c.expectedRuns);
}

// With 59 frames, 0.5 s fits once, at frame 30, and 1.0 s, which needs 60, not at all.
INSTANTIATE_TEST_SUITE_P(Cases, IntervalRuns,
                         ::testing::Values(IntervalCase{0, 10, 10},      // every frame
                                           IntervalCase{0.001f, 10, 10}, // shorter than a frame
                                           IntervalCase{0.1f, 60, 10},   // exact: six frames each
                                           IntervalCase{0.5f, 59, 1},    // 30 frames each
                                           IntervalCase{1.0f, 59, 0}));

TEST_F(SchedulerTest, OneShotFiresInTheFrameItsDelayIsReached) {
    std::vector<uint64_t> at;
    scene()->scheduleOnce(
        "once", [&](float) { at.push_back(Director::getInstance()->frameCount()); }, 0.25f);
    const uint64_t start = Director::getInstance()->frameCount();
    frames(40);
    ASSERT_EQ(at.size(), 1u);
    // A delay of 0.25 s is 15 frames of a sixtieth.
    EXPECT_EQ(at[0] - start, 15u);
    EXPECT_FALSE(scene()->isScheduled("once"));
}

TEST_F(SchedulerTest, ReschedulingOnlyChangesTheInterval) {
    int runs = 0, other = 0;
    scene()->schedule(
        "tick", [&](float) { ++runs; }, 0.5f);
    frames(20);
    // Same key: the first function stays, the interval becomes 0.1 s, and the
    // 20 frames already counted are kept (the next run is 0.1 s after that).
    scene()->schedule(
        "tick", [&](float) { ++other; }, 0.1f);
    // Twenty frames are about 0.33 s: too short for the old interval, but already past the new
    // one, so a single frame brings the run.
    frames(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(other, 0);
}

TEST_F(SchedulerTest, UnschedulingInsideACallbackIsSafe) {
    int a = 0, b = 0;
    scene()->schedule("a", [&](float) {
        ++a;
        // The first callback removes itself and a timer that is due in the same frame; that one
        // must not run even once.
        scene()->unschedule("a");
        scene()->unschedule("b");
    });
    scene()->schedule("b", [&](float) { ++b; });
    frames(5);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(SchedulerTest, RepeatCountAndPause) {
    int runs = 0;
    scene()->schedule(
        "r", [&](float) { ++runs; }, 0, 2);
    // Frames stepped during the pause neither run the timer nor use up its repeats.
    Director::getInstance()->pause();
    frames(5);
    EXPECT_EQ(runs, 0);
    Director::getInstance()->resume();
    frames(5);
    EXPECT_EQ(runs, 3); // the first run and two repeats
}

TEST_F(SchedulerTest, NodesOffStageDoNotTick) {
    int runs = 0;
    auto n = Node::create();
    // A timer may be set before the node is on stage; it waits and starts to run once the node is
    // added.
    n->schedule("t", [&](float) { ++runs; });
    frames(3);
    EXPECT_EQ(runs, 0);
    scene()->addChild(n);
    frames(3);
    EXPECT_EQ(runs, 3);
    n->removeFromParent(); // with clean-up: its timers are gone for good
    scene()->addChild(n);
    frames(3);
    EXPECT_EQ(runs, 3);
}

} // namespace
} // namespace glen::test
