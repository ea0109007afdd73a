// Instant steps and their effect on the node and on the actions running it:
// call-backs that remove the node or stop its actions must leave the frame
// intact.
#include <string>
#include <vector>

#include "ActionTestFixture.h"
#include "actions/Delay.h"
#include "actions/InstantActions.h"
#include "actions/Move.h"
#include "actions/Repeat.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"

using namespace glen;

namespace {

// The frame numbers below count 60 frames to the second, so 0.1 s is six calls of step().
class LifecycleTest : public ActionTest {};

TEST_F(LifecycleTest, CallBackGetsTheNodeItRunsOn) {
    Node* seen = nullptr;
    node->runAction(CallFunc::create([&](Node* n) { seen = n; }));
    step();
    EXPECT_EQ(seen, node.get());
}

// Hide takes no time, so the delay counts from frame 1 as well: it is reached in frame 6, and Show
// runs in that same frame. Frames 2 to 5 must still find the node hidden.
TEST_F(LifecycleTest, HideAndShowSwitchVisibilityInTheirFrames) {
    node->runAction(Sequence::create(Hide::create(), Delay::create(0.1), Show::create()));
    step();
    EXPECT_FALSE(node->isVisible());
    step(4);
    EXPECT_FALSE(node->isVisible());
    step();
    EXPECT_TRUE(node->isVisible());
}

// The delay is reached in frame 6, when the ten-second move has barely begun. A move that outlived
// the removal would still shift x during the five frames that follow.
TEST_F(LifecycleTest, RemoveSelfTakesTheNodeOffAndStopsItsOtherActions) {
    node->runAction(MoveBy::create(10, {100, 0}));
    node->runAction(Sequence::create(Delay::create(0.1), RemoveSelf::create()));
    step(6);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    const float x = node->getPositionX();
    step(5);
    EXPECT_EQ(node->getPositionX(), x);
}

TEST_F(LifecycleTest, RemoveSelfWithoutCleanUpKeepsTheActionsForALaterReturn) {
    node->runAction(MoveBy::create(1, {60, 0}));
    // With false the removal leaves the node's actions in place. RemoveSelf itself is finished
    // after the first frame, so the one run still counted is the move.
    node->runAction(RemoveSelf::create(false));
    step();
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    const float x = node->getPositionX();
    step(10);
    EXPECT_EQ(node->getPositionX(), x);
    // The move covers one unit a frame and is far from done, so x grows again as soon as the node
    // is back on the scene, without a new runAction.
    scene->addChild(node);
    step(10);
    EXPECT_GT(node->getPositionX(), x);
}

// Each way a step can end the run of the actions it belongs to, with steps
// behind it that must not run and a second action on the node.
struct EndingCase {
    std::string name;
    // A factory, so that the step is built inside the loop for the node of that case.
    std::function<Ptr<Action>()> ending;
};

TEST_F(LifecycleTest, AStepThatEndsItsOwnActionsLeavesTheFrameIntact) {
    const std::vector<EndingCase> cases = {
        {"call-back removes the node", [] { return CallFunc::create([](Node* n) { n->removeFromParent(); }); }},
        {"call-back stops all actions", [] { return CallFunc::create([](Node* n) { n->stopAllActions(); }); }},
        {"stop-all step", [] { return StopAllActions::create(); }},
        {"remove-self step", [] { return RemoveSelf::create(); }},
    };
    // The ending is due after 0.05 + 0.01 s, which is 3.6 frames, hence in frame 4. The clone
    // right behind it would run in that same frame if the inner sequence went on. The outer
    // `after` is due at 0.25 s, frame 15, so within the ten frames it can run only if a composite
    // takes the ended step for a finished one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = addNode();
        bool afterRan = false;
        // The call-back captures by reference, so the clone and the original set the same flag.
        auto after = CallFunc::create([&] { afterRan = true; });
        // The ending sits deep inside composites, each of which must notice.
        n->runAction(Sequence::create(
            Delay::create(0.05),
            Repeat::create(
                Spawn::create(Sequence::create(Delay::create(0.01), c.ending(), after->clone()), Delay::create(0.1)),
                2),
            after));
        n->runAction(RepeatForever::create(MoveBy::create(0.1, {1, 0})));
        step(10);
        EXPECT_FALSE(afterRan);
        EXPECT_EQ(n->numberOfRunningActions(), 0u);
        // The two stopping cases leave the node on the scene, so it is taken off before the next
        // case.
        n->removeFromParent();
    }
}

// The inner scope drops the test's own handle before the frames run. The call-back still writes
// `ran` after removing the node, through a reference held in its closure, so the closure has to
// outlive the removal too. The move behind it must not be started.
TEST_F(LifecycleTest, ANodeRemovedByItsOwnCallBackMayHaveNoOtherOwner) {
    bool ran = false;
    {
        auto lonely = addNode();
        lonely->runAction(Sequence::create(Delay::create(0.05), CallFunc::create([&](Node* n) {
                                               n->removeFromParent();
                                               ran = true;
                                           }),
                                           MoveBy::create(1, {1, 1})));
    }
    step(10);
    EXPECT_TRUE(ran);
    EXPECT_EQ(scene->getChildrenCount(), 1u); // the fixture's own node
}

// stopAllActions ends the very sequence whose call-back is executing, and the new run is added
// before that call returns. Clearing away the old run must not take the new one with it.
TEST_F(LifecycleTest, ACallBackMayStartANewActionOnItsNode) {
    int second = 0;
    node->runAction(Sequence::create(Delay::create(0.1), CallFunc::create([&](Node* n) {
                                         n->stopAllActions();
                                         n->runAction(Sequence::create(
                                             Delay::create(0.1), CallFunc::create([&] { second = frameNumber; })));
                                     })));
    step(20);
    // Started during frame 6, it counts time from frame 7.
    EXPECT_EQ(second, 12);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// The two moves change different axes, so comparing the whole position would show either of them
// still running.
TEST_F(LifecycleTest, StopAllActionsFromOutsideStopsEveryRun) {
    node->runAction(RepeatForever::create(MoveBy::create(0.1, {1, 0})));
    node->runAction(MoveBy::create(1, {0, 10}));
    step(3);
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    const Vec2 p = node->getPosition();
    step(5);
    EXPECT_EQ(node->getPosition(), p);
}

} // namespace
