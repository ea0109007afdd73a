// Frame-exact timing: an action of d seconds ends in the frame where d is
// reached, and composites hand unused time on to what follows.
#include <functional>
#include <string>
#include <vector>

#include "ActionTestFixture.h"
#include "actions/CardinalSpline.h"
#include "actions/Delay.h"
#include "actions/Ease.h"
#include "actions/Fade.h"
#include "actions/InstantActions.h"
#include "actions/Jump.h"
#include "actions/Move.h"
#include "actions/OrbitCamera.h"
#include "actions/Repeat.h"
#include "actions/Rotate.h"
#include "actions/Scale.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"

using namespace glen;

namespace {

// One row of the timing table. `make` builds a new action when the test asks for it, and
// `endFrame` is the number of frames after which the node must be idle.
struct TimingCase {
    std::string name;
    std::function<Ptr<Action>()> make;
    int endFrame;
    // The node's state once the action has ended (values must be exact).
    std::function<void(const Node&)> expectEnd;
};

// The expected values rest on the state the test sets before each run: position (100, 100), scale
// 0.5, rotation 30 and opacity 100. RotateBy -20 therefore ends at 10. `endFrame` is the duration
// times 60, rounded up: 0.25 s gives 15 and 0.01 s gives 1. A change to the starting state changes
// the relative rows.
std::vector<TimingCase> timingCases() {
    return {
        {"MoveBy 0.1 s",
         [] {
             return MoveBy::create(0.1, {10, -5});
         },
         6, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(110, 95)); }},
        {"MoveTo 0.3 s",
         [] {
             // In float arithmetic 100 + (0.3f - 100) does not give 0.3f back, so this row holds
             // only if the last step sets the target itself instead of adding up a distance.
             return MoveTo::create(0.3, {0.3f, 1136});
         },
         18, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(0.3f, 1136)); }},
        {"ScaleTo x/y 0.25 s", [] { return ScaleTo::create(0.25, 1.1f, 0.9f); }, 15,
         [](const Node& n) {
             EXPECT_EQ(n.getScaleX(), 1.1f);
             EXPECT_EQ(n.getScaleY(), 0.9f);
         }},
        {"ScaleBy 0.4 s", [] { return ScaleBy::create(0.4, 1.2f); }, 24,
         [](const Node& n) { EXPECT_EQ(n.getScaleX(), 0.5f * 1.2f); }},
        {"RotateBy 0.1 s", [] { return RotateBy::create(0.1, -20); }, 6,
         [](const Node& n) { EXPECT_EQ(n.getRotation(), 10.0f); }},
        {"RotateTo 1.3 s", [] { return RotateTo::create(1.3, 720); }, 78,
         [](const Node& n) { EXPECT_EQ(n.getRotation(), 720.0f); }},
        {"FadeTo 0.4 s", [] { return FadeTo::create(0.4, 200); }, 24,
         [](const Node& n) { EXPECT_EQ(n.getOpacity(), 200); }},
        {"FadeOut 0.01 s ends in the first frame", [] { return FadeOut::create(0.01); }, 1,
         [](const Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
        {"JumpBy 0.5 s, 10 hops in place",
         [] {
             // The hops must add exactly nothing at the end: any rest of the last arc would leave
             // y off 100.
             return JumpBy::create(0.5, {0, 0}, 10, 10);
         },
         30, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(100, 100)); }},
        {"JumpTo 0.5 s",
         [] {
             return JumpTo::create(0.5, {-3, 7}, 20, 8);
         },
         30, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(-3, 7)); }},
        {"Delay 0.1 s", [] { return Delay::create(0.1); }, 6, [](const Node&) {}},
        {"OrbitCamera 0.5 s to edge-on", [] { return OrbitCamera::create(0.5, 1, 0, 0, 90, 0, 0); }, 30,
         [](const Node& n) { EXPECT_EQ(n.getTurnScaleX(), 0.0f); }},
        {"CardinalSplineTo 1.5 s",
         [] {
             // The last point differs from the first by one unit, so ending on the starting point
             // would be noticed.
             return CardinalSplineTo::create(1.5, {{320, 518}, {370, 568}, {320, 618}, {270, 568}, {320, 519}}, 0);
         },
         90, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(320, 519)); }},
        {"bounce-out MoveTo 1 s",
         [] {
             // Easing changes the pace within the run, not its length or its end: the frame count
             // is that of the bare action, and the curve must land exactly on the target.
             return Ease::bounceOut(MoveTo::create(1, {0, 1091}));
         },
         60, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(0, 1091)); }},
        {"elastic-out ScaleTo 0.8 s", [] { return Ease::elasticOut(ScaleTo::create(0.8, 1)); }, 48,
         [](const Node& n) { EXPECT_EQ(n.getScale(), 1.0f); }},
        {"in-out rate 3 RotateBy 0.7 s", [] { return Ease::inOut(RotateBy::create(0.7, 45), 3); }, 42,
         [](const Node& n) { EXPECT_EQ(n.getRotation(), 75.0f); }},
        {"Sequence of two 0.25 s moves",
         [] {
             return Sequence::create(MoveBy::create(0.25, {10, 0}), MoveBy::create(0.25, {0, 10}));
         },
         30, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(110, 110)); }},
        // 0.11 s is 6.6 frames: without the hand-over every step would take 7.
        {"Sequence of five 0.11 s delays",
         [] {
             // Five times 0.11 s is 0.55 s, exactly 33 frames, whereas five separate roundings to
             // 7 would give 35. The Repeat row below asks the same of a single action run five
             // times.
             std::vector<Ptr<Action>> steps;
             for (int i = 0; i < 5; ++i) steps.push_back(Delay::create(0.11));
             return Sequence::create(steps);
         },
         33, [](const Node&) {}},
        {"Repeat 5 x 0.11 s", [] { return Repeat::create(Delay::create(0.11), 5); }, 33, [](const Node&) {}},
        {"Repeat 3 x MoveBy 0.1 s",
         [] {
             // Each run is relative to where the one before it ended, so three runs lead from x =
             // 100 to 130.
             return Repeat::create(MoveBy::create(0.1, {10, 0}), 3);
         },
         18, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(130, 100)); }},
        {"Spawn ends with its longest action",
         [] {
             // The delay of 0.35 s sets the end at frame 21. The move is done by frame 6 and the
             // fade by frame 12, and both must hold their end values until then.
             return Spawn::create(MoveBy::create(0.1, {5, 0}), Delay::create(0.35), FadeTo::create(0.2, 0));
         },
         21,
         [](const Node& n) {
             EXPECT_EQ(n.getPosition(), Vec2(105, 100));
             EXPECT_EQ(n.getOpacity(), 0);
         }},
        {"Spawn's leftover goes to the next step",
         [] {
             // The spawn's unused time is what its longest action leaves. It ends in frame 14 with
             // about 0.013 s over, and the whole takes 0.44 s, or 26.4 frames, hence 27. Without
             // the hand-over it would be 14 + 7 + 7 = 28; with the shorter delay's leftover it
             // would end too early.
             return Sequence::create(Spawn::create(Delay::create(0.11), Delay::create(0.22)), Delay::create(0.11),
                                     Delay::create(0.11));
         },
         27, [](const Node&) {}},
        {"Sequence nested in a repeat",
         [] {
             // Six runs of 0.07 + 0.04 s make 0.66 s, or 39.6 frames, so the unused time has to
             // pass through both the sequence and the repeat to end in frame 40.
             return Repeat::create(Sequence::create(Delay::create(0.07), MoveBy::create(0.04, {1, 0})), 6);
         },
         40, [](const Node& n) { EXPECT_EQ(n.getPosition().x, 106); }},
        {"zero-length steps end with the frame",
         [] {
             // With a duration of 0 there is no share of time to compute, yet the move must still
             // reach its target and the steps behind it must follow within the same frame.
             return Sequence::create(MoveTo::create(0, {1, 2}), Delay::create(0), Show::create());
         },
         1, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(1, 2)); }},
    };
}

class TimingTest : public ActionTest {};

TEST_F(TimingTest, EachActionEndsInTheFrameItsDurationIsReachedOnItsExactEndValue) {
    for (const auto& c : timingCases()) {
        SCOPED_TRACE(c.name);
        auto n = addNode();
        n->setPosition(100, 100);
        n->setScale(0.5f);
        n->setRotation(30);
        n->setOpacity(100);
        n->runAction(c.make());
        // Adding an action does not advance it, so even a zero-length one still counts as running
        // here and ends in the first frame.
        ASSERT_EQ(n->numberOfRunningActions(), 1u);
        EXPECT_EQ(framesUntilIdle(*n), c.endFrame);
        c.expectEnd(*n);
        n->removeFromParent();
    }
}

// The delay ends in frame 6 and the move 15 frames later, in frame 21. Both closing call-backs
// take no time and share that frame. Running on to frame 60 would reveal a call made twice.
TEST_F(TimingTest, AnInstantStepAfterADelayRunsInTheFrameTheDelayEnds) {
    std::vector<int> calls;
    auto record = [&] { calls.push_back(frameNumber); };
    node->runAction(Sequence::create(Delay::create(0.1), CallFunc::create(record), MoveBy::create(0.25, {1, 0}),
                                     CallFunc::create(record), CallFunc::create(record)));
    step(60);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls, (std::vector<int>{6, 21, 21}));
}

TEST_F(TimingTest, RepeatForeverCarriesUnusedTimeIntoTheNextRun) {
    int runs = 0;
    // 0.07 s is 4.2 frames: without the carry every run would take 5 frames.
    node->runAction(RepeatForever::create(Sequence::create(Delay::create(0.07), CallFunc::create([&] { ++runs; }))));
    step(60);
    // Sixty frames are one second, and 1 / 0.07 is about 14.3, so 14 runs are complete. At 5
    // frames a run it would be only 12.
    EXPECT_EQ(runs, 14);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

// An instant uses up no time, so repeating it until the frame's time is spent would never end. One
// run a frame is the rule that keeps the loop finite.
TEST_F(TimingTest, RepeatForeverOfAnInstantRunsOnceAFrame) {
    int runs = 0;
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++runs; })));
    step(10);
    EXPECT_EQ(runs, 10);
}

// A run of 1.3 s is 78 frames, so frames 39 and 117 are the middles of the first and second run.
// If the angle stayed at 720 after the first run, the second would have no way to go.
TEST_F(TimingTest, RepeatedRotateToKeepsTurning) {
    node->runAction(RepeatForever::create(RotateTo::create(1.3, 720)));
    step(39);
    EXPECT_NEAR(node->getRotation(), 360, 1e-2);
    // The first run ends in frame 78 and the next one starts in the same
    // frame from the reduced angle, so the node never stands still.
    step(39);
    EXPECT_NEAR(node->getRotation(), 0, 1e-2);
    step(39);
    EXPECT_NEAR(node->getRotation(), 360, 1e-2);
}

// The move covers 10 units a frame, so three frames give 30. The ten frames under pause must not
// count towards the duration, or the move would end in the first frame after resume instead of the
// third.
TEST_F(TimingTest, DirectorPauseHoldsActionsAndResumeCarriesOn) {
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(0.1, {60, 0}));
    step(3);
    const float x = node->getPositionX();
    EXPECT_NEAR(x, 30, 1e-3);
    Director::getInstance()->pause();
    step(10);
    EXPECT_EQ(node->getPositionX(), x);
    Director::getInstance()->resume();
    EXPECT_EQ(framesUntilIdle(*node), 3);
    EXPECT_EQ(node->getPositionX(), 60);
}

// Ten frames are more than the move needs, so x = 0 shows that no time is counted off stage. After
// addChild the full six frames are still due; time saved up while waiting would shorten them.
TEST_F(TimingTest, ActionsOfANodeOffStageWaitUntilItEnters) {
    auto offStage = Node::create();
    offStage->runAction(MoveBy::create(0.1, {10, 0}));
    step(10);
    EXPECT_EQ(offStage->getPositionX(), 0);
    scene->addChild(offStage);
    EXPECT_EQ(framesUntilIdle(*offStage), 6);
    EXPECT_EQ(offStage->getPositionX(), 10);
}

} // namespace
