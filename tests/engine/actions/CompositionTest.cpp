// Reverses, eases and clones: what the composed actions do between their ends.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ActionTestFixture.h"
#include "actions/Delay.h"
#include "actions/Ease.h"
#include "actions/Fade.h"
#include "actions/InstantActions.h"
#include "actions/Jump.h"
#include "actions/Move.h"
#include "actions/Repeat.h"
#include "actions/Rotate.h"
#include "actions/Scale.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"

using namespace glen;

namespace {

class CompositionTest : public ActionTest {};

TEST_F(CompositionTest, MoveByAndItsReverseMakeASmallBounce) {
    node->setPosition(50, 80);
    // 0.05 s is three frames, so the hop ends exactly on the third step and its reverse on the
    // sixth.
    auto hop = MoveBy::create(0.05, {0, 5});
    auto back = hop->reverse();
    // The reverse comes back as a general action; the cast shows that it is again a MoveBy, with
    // the same duration.
    auto* backMove = dynamic_cast<MoveBy*>(back.get());
    ASSERT_NE(backMove, nullptr);
    EXPECT_EQ(backMove->duration(), 0.05);
    node->runAction(Sequence::create(hop, back));
    step(3);
    EXPECT_EQ(node->getPosition(), Vec2(50, 85));
    step(3);
    EXPECT_EQ(node->getPosition(), Vec2(50, 80));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, RelativeMovesRunningTogetherOnOneNodeAddUp) {
    // A knock-out flies off with an upward and a sideways move in one spawn;
    // a second move started while the first is under way adds to it as well.
    node->setPosition(520, 915);
    node->runAction(Spawn::create(MoveBy::create(0.5, {0, 200}), MoveBy::create(0.5, {200, 0})));
    // 15 of 30 frames is half the way: 100 of the 200 points on each axis, so 520 + 100 and 915 +
    // 100.
    step(15);
    EXPECT_NEAR(node->getPosition().x, 620, 0.01);
    EXPECT_NEAR(node->getPosition().y, 1015, 0.01);
    step(15);
    EXPECT_EQ(node->getPosition(), Vec2(720, 1115));

    node->setPosition(120, 915);
    node->runAction(MoveBy::create(0.5, {220, 0}));
    step(10);
    node->runAction(MoveBy::create(0.2, {0, -40}));
    // Three moves overlap here. Their offsets cancel out, 220 - 220 and -40 + 40, so the node must
    // return to its start. If one of them set positions from its own starting point, it would wipe
    // out what the others had added. The last one ends 34 frames after the first began, well
    // within the steps taken.
    node->runAction(Sequence::create(Delay::create(0.1), MoveBy::create(0.3, {-220, 40})));
    step(60);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_NEAR(node->getPosition().x, 120, 0.001);
    EXPECT_NEAR(node->getPosition().y, 915, 0.001);
}

TEST_F(CompositionTest, MoveToStaysAbsoluteWhileARelativeMoveRuns) {
    node->setPosition(0, 0);
    node->runAction(MoveTo::create(0.2, {100, 0}));
    node->runAction(MoveBy::create(0.1, {0, 30}));
    // The relative move is over after 6 frames, the absolute one after 12. The later one writes
    // its target last, so nothing of the 30 points upward remains.
    step(20);
    // The absolute move owns the final position of its own axis pair.
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
}

// Holds a function and not a finished action, so each case builds its action only when its turn
// comes.
struct ReverseCase {
    std::string name;
    std::function<Ptr<Action>()> make;
};

TEST_F(CompositionTest, AnActionFollowedByItsReverseRestoresTheNode) {
    const std::vector<ReverseCase> cases = {
        {"ScaleBy x/y", [] { return ScaleBy::create(0.2, 2, 0.5f); }},
        {"RotateBy", [] { return RotateBy::create(0.1, 20); }},
        {"JumpBy",
         [] {
             return JumpBy::create(0.3, {40, -10}, 15, 2);
         }},
        {"Sequence",
         [] {
             return Sequence::create(MoveBy::create(0.1, {10, 0}), RotateBy::create(0.1, 90));
         }},
        {"Spawn of unequal lengths",
         [] {
             return Spawn::create(MoveBy::create(0.1, {10, 0}), MoveBy::create(0.3, {0, 30}));
         }},
        {"Repeat",
         [] {
             return Repeat::create(MoveBy::create(0.1, {3, 4}), 3);
         }},
        {"eased move",
         [] {
             return Ease::bounceOut(MoveBy::create(0.5, {0, -90}));
         }},
        {"Hide", [] { return Hide::create(); }},
        {"FadeOut", [] { return FadeOut::create(0.2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = addNode();
        // Position and rotation start away from zero, so a reverse that went back to zero instead
        // of the starting value would fail.
        n->setPosition(100, 200);
        n->setRotation(10);
        n->setScale(1);
        auto forward = c.make();
        auto back = forward->reverse();
        ASSERT_TRUE(back);
        n->runAction(Sequence::create(forward, back));
        // framesUntilIdle gives -1 when the node is still busy at its limit, so this also catches
        // a pair that never ends.
        ASSERT_GT(framesUntilIdle(*n), 0);
        EXPECT_NEAR(n->getPositionX(), 100, 1e-3);
        EXPECT_NEAR(n->getPositionY(), 200, 1e-3);
        EXPECT_NEAR(n->getRotation(), 10, 1e-3);
        EXPECT_NEAR(n->getScaleX(), 1, 1e-5);
        EXPECT_NEAR(n->getScaleY(), 1, 1e-5);
        // These two matter for Hide and FadeOut, which leave position, rotation and scale alone.
        EXPECT_TRUE(n->isVisible());
        EXPECT_EQ(n->getOpacity(), 255);
        n->removeFromParent();
    }
}

TEST_F(CompositionTest, ActionsWithoutAReverseSayNoAndASequenceOfThemIsNotBuilt) {
    // An absolute action knows its target but not where it will start from, so it cannot name the
    // way back.
    EXPECT_FALSE(MoveTo::create(0.1, {1, 1})->reverse());
    EXPECT_FALSE(RotateTo::create(0.1, 90)->reverse());
    // Scaling by 0 has no factor that undoes it.
    EXPECT_FALSE(ScaleBy::create(0.1, 0)->reverse());
    // One step without a reverse is enough to leave the whole sequence without one.
    EXPECT_FALSE(Sequence::create(MoveBy::create(0.1, {1, 0}), MoveTo::create(0.1, {0, 0}))->reverse());
    EXPECT_FALSE(Sequence::create(MoveBy::create(0.1, {1, 0}), Ptr<Action>()));
    // Nothing could ever follow an endless step.
    EXPECT_FALSE(Sequence::create(RepeatForever::create(Delay::create(1)), Delay::create(1)));
    // Even with the endless step in last place no ease is made: an ease works on the share of a
    // total length, and here there is none.
    EXPECT_FALSE(Ease::bounceOut(Sequence::create(Delay::create(1), RepeatForever::create(Delay::create(1)))));
}

// `at` is the share of time put into the curve, `expected` the share of the way it returns.
struct CurveCase {
    std::string name;
    EaseCurve curve;
    double at;
    double expected;
};

TEST_F(CompositionTest, EaseCurvesPassTheirKnownPoints) {
    // In-out of rate 3 at a quarter is half of 0.5 cubed, 0.0625; at three quarters it is 1 minus
    // that. The mirrored bounce gives 1 - 0.75 = 0.25, and the first half of bounce-in-out halves
    // that to 0.125.
    const std::vector<CurveCase> cases = {
        {"in-out rate 3, first quarter", easing::inOut(3), 0.25, 0.0625},
        {"in-out rate 3, middle", easing::inOut(3), 0.5, 0.5},
        {"in-out rate 3, third quarter", easing::inOut(3), 0.75, 0.9375},
        {"bounce-out, first landing", easing::bounceOut(), 1 / 2.75, 1},
        {"bounce-out, top of the first rebound", easing::bounceOut(), 1.5 / 2.75, 0.75},
        {"bounce-in mirrors bounce-out", easing::bounceIn(), 1 - 1.5 / 2.75, 0.25},
        {"bounce-in-out, middle", easing::bounceInOut(), 0.5, 0.5},
        {"bounce-in-out, first half is a halved bounce-in", easing::bounceInOut(), (1 - 1.5 / 2.75) / 2, 0.125},
        {"elastic-out, first crossing of the end", easing::elasticOut(), 0.075 + 0.15, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve(c.at), c.expected, 1e-9);
    }
}

TEST_F(CompositionTest, BounceStaysInsideAndElasticOvershoots) {
    double bounceMax = 0, elasticMax = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0;
        bounceMax = std::max(bounceMax, easing::bounceOut()(t));
        elasticMax = std::max(elasticMax, easing::elasticOut()(t));
    }
    // The small margin allows for rounding where the bounce touches 1.
    EXPECT_LE(bounceMax, 1 + 1e-12);
    // The first swing peaks at about 1.35, near t = 0.15.
    EXPECT_GT(elasticMax, 1.3);
}

TEST_F(CompositionTest, ElasticScaleOvershootsOnItsWayToAnExactEnd) {
    node->setScale(0);
    node->runAction(Ease::elasticOut(ScaleTo::create(0.8, 1)));
    float largest = 0;
    // 48 frames are the full 0.8 s, so the last round is the one that finishes the action.
    for (int frame = 0; frame < 48; ++frame) {
        step();
        largest = std::max(largest, node->getScale());
    }
    EXPECT_GT(largest, 1.2f);
    // Compared without tolerance. The usual elastic formula gives about 1.0005 at its end, so the
    // exact value needs the end to be treated apart from the curve.
    EXPECT_EQ(node->getScale(), 1.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, AnEaseOverASequenceDrivesItsStepsByProgress) {
    node->setPosition(0, 0);
    std::vector<int> calls;
    node->runAction(
        Ease::inOut(Sequence::create(MoveBy::create(0.5, {100, 0}), CallFunc::create([&] { calls.push_back(1); }),
                                     MoveBy::create(0.5, {0, 100})),
                    2));
    step(15); // a quarter of the time: in-out of rate 2 gives an eighth of the way
    // An eighth of the full second is 0.125 s, a quarter of the first 0.5 s move, hence 25 of 100
    // points.
    EXPECT_NEAR(node->getPositionX(), 25, 0.01);
    EXPECT_EQ(node->getPositionY(), 0);
    EXPECT_TRUE(calls.empty());
    // Frame 31 is one past the middle. The eased progress is about 0.53, so the first move is
    // complete and the callback between the moves has been passed.
    step(16);
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(calls.size(), 1u);
    step(29);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    // Still one call: running on to the end must not fire the callback a second time.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, AnElasticEaseOverAMoveSequenceStillEndsOnTheEnd) {
    node->setPosition(0, 0);
    node->runAction(Ease::elasticOut(Sequence::create(MoveBy::create(0.3, {30, 0}), MoveBy::create(0.3, {0, 30}))));
    bool wentPast = false;
    for (int frame = 0; frame < 36; ++frame) {
        step();
        // Progress goes above 1 on the first swing, and the last move must follow it past its own
        // end. Cutting progress off at 1 would keep y at 30 or below.
        wentPast |= node->getPositionY() > 30.5f;
    }
    EXPECT_TRUE(wentPast);
    EXPECT_EQ(node->getPosition(), Vec2(30, 30));
}

TEST_F(CompositionTest, JumpHopsOnTopOfTheStraightLine) {
    node->setPosition(0, 0);
    // Two hops share the 60 frames, 30 each. The top of a hop lies 15 frames after its start,
    // while x goes on evenly by one point per frame.
    node->runAction(JumpBy::create(1, {60, 0}, 20, 2));
    step(15); // top of the first hop
    EXPECT_NEAR(node->getPositionX(), 15, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
    step(15); // landing between the hops
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 0, 1e-3);
    step(15);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
    step(15);
    EXPECT_EQ(node->getPosition(), Vec2(60, 0));
}

TEST_F(CompositionTest, AClonedActionRunsOnItsOwnNode) {
    auto wobble = Sequence::create(ScaleTo::create(0.1, 1.1f, 0.9f), ScaleTo::create(0.1, 1));
    auto other = addNode();
    node->runAction(wobble);
    step(3);
    // Cloned while the original is half way through its first step. The clone must start from the
    // beginning and not take over that progress.
    other->runAction(wobble->clone());
    step(3);
    EXPECT_EQ(node->getScaleX(), 1.1f);
    // The clone has run 3 of the 6 frames of its first step, so it is half way from 1 to 1.1,
    // while the original has just completed that step.
    EXPECT_NEAR(other->getScaleX(), 1.05f, 1e-4);
    step(6);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->getScaleX(), 1.0f);
    // The clone started 3 frames later, so it has run 9 of its 12 frames when the original is
    // done.
    EXPECT_EQ(framesUntilIdle(*other), 3);
    EXPECT_EQ(other->getScaleY(), 1.0f);
}

TEST_F(CompositionTest, FadesInterpolateOpacity) {
    node->setOpacity(0);
    node->runAction(Sequence::create(FadeIn::create(0.1), FadeTo::create(0.1, 155)));
    step(3);
    // Half of 255 is 127.5, and opacity is a whole number, so a difference of 1 is allowed. The
    // second fade starts from the 255 that the first one reached, which puts its middle at 205.
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    step(3);
    EXPECT_EQ(node->getOpacity(), 255);
    step(3);
    EXPECT_NEAR(node->getOpacity(), 205, 1);
    step(3);
    EXPECT_EQ(node->getOpacity(), 155);
}

} // namespace
