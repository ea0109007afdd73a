// Calls that break a rule of the engine's API (the node tree, actions, timers,
// the HTTP client, the sound engine) do nothing, name themselves in the log
// once per engine, and stop a debug build at an assertion. Nodes made and
// dropped are freed.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "TestEngine.h"
#include "actions/Delay.h"
#include "actions/Ease.h"
#include "actions/Repeat.h"
#include "core/Log.h"
#include "director/Director.h"
#include "media/SoundEngine.h"
#include "net/HttpClient.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using namespace glen;

namespace {

// One row of the table: the name is both the text expected in the log and the base of the
// generated test's name.
struct Misuse {
    const char* name;
    // Breaks the rule once with the parent (running) and a node already under it.
    std::function<void(Node& parent, Node& child, Node& stranger)> call;
    // What else must hold afterwards, beyond the tree being as it was.
    std::function<void(Node& parent)> unchanged = [](Node&) {};
};

// GoogleTest finds this overload by argument lookup and prints the name when a case fails, in
// place of the object's raw bytes.
void PrintTo(const Misuse& m, std::ostream* os) { *os << m.name; }

// Builds the tree scene, parent, child for each case and keeps a third node outside it, so a case
// can try a wrong parent or a wrong child.
class MisuseTest : public ::testing::TestWithParam<Misuse> {
protected:
    void SetUp() override {
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_.get());
        // A frame is stepped before the nodes are added, so that the scene is on stage and the
        // parent is running when the case begins.
        Director::getInstance()->frame(1.0 / 60, false);
        parent_ = Node::create();
        child_ = Node::create();
        stranger_ = Node::create();
        scene_->addChild(parent_);
        parent_->addChild(child_);
    }
    // Clears the sink even when a test returns early at a failed assertion, because the sink may
    // refer to that test's local variables.
    void TearDown() override { setLogSink({}); }

    Ptr<Scene> scene_;
    Ptr<Node> parent_, child_, stranger_;
};

TEST_P(MisuseTest, DoesNothingAndIsNamedOnceInTheLog) {
    const Misuse& m = GetParam();
#ifndef NDEBUG
    // The threadsafe style runs the test binary again for the dying child, rather than only
    // forking a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(m.call(*parent_, *child_, *stranger_), std::string("misuse: ") + m.name);
#else
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    // The same misuse is made twice and must leave one line. Two rows share the name
    // schedule-negative-time, so the later one passes only if the log's memory of named misuses
    // does not carry over from the earlier test.
    m.call(*parent_, *child_, *stranger_);
    m.call(*parent_, *child_, *stranger_);
    setLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind(std::string("misuse: ") + m.name + ": ", 0), 0u) << lines[0];
    // The tree is as it was.
    EXPECT_EQ(parent_->getChildrenCount(), 1u);
    EXPECT_EQ(child_->getParent(), parent_.get());
    EXPECT_EQ(stranger_->getParent(), nullptr);
    EXPECT_EQ(parent_->getParent(), scene_.get());
    m.unchanged(*parent_);
#endif
}

void noActions(Node& n) { EXPECT_EQ(n.numberOfRunningActions(), 0u); }
// The key must be the one the schedule rows use, or the check would pass without testing them.
void notScheduled(Node& n) { EXPECT_FALSE(n.isScheduled("tick")); }

// Rows without a third member take the empty default check, and the tree checks in the test body
// still apply to them.
INSTANTIATE_TEST_SUITE_P(
    EngineApi, MisuseTest,
    ::testing::Values(
        Misuse{"addChild-null", [](Node& p, Node&, Node&) { p.addChild(static_cast<Node*>(nullptr)); }},
        Misuse{"addChild-self", [](Node& p, Node&, Node&) { p.addChild(&p); }},
        Misuse{"addChild-has-parent", [](Node&, Node& c, Node& s) { s.addChild(&c, 3, 7); }},
        Misuse{"removeChild-not-a-child", [](Node& p, Node&, Node& s) { p.removeChild(&s); }},
        Misuse{"runAction-never-running",
               [](Node&, Node&, Node&) {
                   // This node is never added to a scene, so it has never run when it is given the
                   // action.
                   auto lost = Node::create();
                   lost->runAction(Delay::create(1));
               }},
        Misuse{"runAction-null", [](Node& p, Node&, Node&) { p.runAction(static_cast<Action*>(nullptr)); }, noActions},
        Misuse{"schedule-negative-time",
               [](Node& p, Node&, Node&) {
                   p.schedule(
                       "tick", [](float) {}, -0.5f);
               },
               notScheduled},
        Misuse{"schedule-negative-time",
               [](Node& p, Node&, Node&) {
                   p.scheduleOnce(
                       "tick", [](float) {}, -1);
               },
               notScheduled},
        Misuse{"schedule-empty-callback", [](Node& p, Node&, Node&) { p.schedule("tick", nullptr, 1); }, notScheduled},
        Misuse{"Repeat-null-action", [](Node&, Node&, Node&) { EXPECT_FALSE(Repeat::create(nullptr, 3)); }},
        Misuse{"RepeatForever-null-action", [](Node&, Node&, Node&) { EXPECT_FALSE(RepeatForever::create(nullptr)); }},
        Misuse{"Ease-null", [](Node&, Node&, Node&) { EXPECT_FALSE(Ease::bounceOut(nullptr)); }},
        Misuse{"HttpClient::send-null", [](Node&, Node&, Node&) { HttpClient::instance().send(nullptr); }},
        Misuse{"stopEffect-unknown-id", [](Node&, Node&, Node&) { SoundEngine::shared().stopEffect(100000); }}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest does not accept dashes or colons in test names. The cast is needed because
        // isalnum is undefined for negative char values.
        std::erase_if(n, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        // The index keeps names unique: the two negative time rows become schedulenegativetime6
        // and schedulenegativetime7.
        return n + std::to_string(info.index);
    });

// A timer asked again with a negative interval keeps the interval it had.
TEST_F(MisuseTest, ARefusedRescheduleKeepsTheTimerAsItWas) {
    int runs = 0;
    parent_->schedule(
        "tick", [&](float) { ++runs; }, 0.5f);
#ifdef NDEBUG
    // Only builds without assertions make the refused call, as a debug build would stop at it. The
    // empty sink keeps the expected line out of the output.
    setLogSink([](const std::string&) {});
    parent_->schedule(
        "tick", [&](float) { ++runs; }, -1);
    setLogSink({});
#endif
    // Sixty frames are one second, so an interval of 0.5 s gives two runs. Both callbacks raise
    // the same counter, so the count shows the interval and not which callback ran.
    for (int i = 0; i < 60; ++i) Director::getInstance()->frame(1.0 / 60, false);
    EXPECT_EQ(runs, 2); // every half second, not every frame
}

TEST(NodeLifetime, ANodeMadeAndDroppedIsFreed) {
    struct Probe : Node {
        bool* gone = nullptr;
        ~Probe() override { *gone = true; }
    };
    bool gone = false;
    {
        auto probe = makeRef<Probe>();
        ASSERT_TRUE(probe);
        // Must be set before the last reference goes, since the destructor writes through this
        // pointer.
        probe->gone = &gone;
        EXPECT_EQ(probe->referenceCount(), 1u);
        auto sprite = Sprite::create();
        // A count of 1 means that create left no extra reference behind that would keep the sprite
        // alive.
        EXPECT_EQ(sprite->referenceCount(), 1u);
    }
    EXPECT_TRUE(gone);
}

TEST(NodeLifetime, AChildIsFreedWithItsParentAndAnActionThatRanOutWithItsNode) {
    bool gone = false;
    struct Probe : Node {
        bool* gone = nullptr;
        ~Probe() override { *gone = true; }
    };
    auto scene = Scene::create();
    Director::getInstance()->runWithScene(scene.get());
    Director::getInstance()->frame(1.0 / 60, false);
    {
        auto parent = Node::create();
        auto probe = makeRef<Probe>();
        probe->gone = &gone;
        parent->addChild(probe);
        scene->addChild(parent);
        probe->runAction(Delay::create(10));
        // The running action adds no reference of its own; if it did, the node would outlive its
        // parent for as long as the delay lasts.
        EXPECT_EQ(probe->referenceCount(), 2u); // ours and the parent's
        // Drops the scene's reference to the parent. The local handles go at the end of the block,
        // and the probe must then be freed although its 10 s delay has not run out.
        scene->removeChild(parent.get());
    }
    EXPECT_TRUE(gone);
}

} // namespace
