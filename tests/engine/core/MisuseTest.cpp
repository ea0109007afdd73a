// Calls that break a rule of the node API do nothing, name themselves in the
// log once per engine, and stop a debug build at an assertion. Nodes made and
// dropped are freed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestEngine.h"
#include "actions/Delay.h"
#include "core/Log.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using namespace glen;

namespace {

// One broken rule, run as a test of its own through the parameter list at the end of the suite.
struct Misuse {
    // Has to match the name the engine logs, because both the debug and the release check search
    // for it.
    const char* name;
    // Breaks the rule once with the parent (running) and a node already under it.
    std::function<void(Node& parent, Node& child, Node& stranger)> call;
};

// GoogleTest finds this by argument type. Without it, a failing parameter would be printed as raw
// bytes.
void PrintTo(const Misuse& m, std::ostream* os) { *os << m.name; }

class MisuseTest : public ::testing::TestWithParam<Misuse> {
protected:
    void SetUp() override {
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_.get());
        // The frame makes the scene the running one, so the nodes added below join a live tree.
        Director::getInstance()->frame(1.0 / 60, false);
        parent_ = Node::create();
        child_ = Node::create();
        stranger_ = Node::create();
        scene_->addChild(parent_);
        parent_->addChild(child_);
    }
    // A sink may capture a test's local variables, so none may stay installed after the test.
    void TearDown() override { setLogSink({}); }

    Ptr<Scene> scene_;
    Ptr<Node> parent_, child_, stranger_;
};

TEST_P(MisuseTest, DoesNothingAndIsNamedOnceInTheLog) {
    const Misuse& m = GetParam();
#ifndef NDEBUG
    // In this style the child process starts the test program afresh and goes through SetUp again,
    // rather than carrying on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(m.call(*parent_, *child_, *stranger_), std::string("misuse: ") + m.name);
#else
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    m.call(*parent_, *child_, *stranger_);
    // The second call is the point of the test: the same misuse must not add another line.
    m.call(*parent_, *child_, *stranger_);
    setLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 matches only at the start of the line, and the closing ": " keeps a
    // longer name from passing.
    EXPECT_EQ(lines[0].rfind(std::string("misuse: ") + m.name + ": ", 0), 0u) << lines[0];
    // The tree is as it was.
    EXPECT_EQ(parent_->getChildrenCount(), 1u);
    EXPECT_EQ(child_->getParent(), parent_.get());
    EXPECT_EQ(stranger_->getParent(), nullptr);
    EXPECT_EQ(parent_->getParent(), scene_.get());
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Node, MisuseTest,
    ::testing::Values(Misuse{"addChild-null", [](Node& p, Node&, Node&) { p.addChild(static_cast<Node*>(nullptr)); }},
                      Misuse{"addChild-self", [](Node& p, Node&, Node&) { p.addChild(&p); }},
                      Misuse{"addChild-has-parent", [](Node&, Node& c, Node& s) { s.addChild(&c, 3, 7); }},
                      Misuse{"removeChild-not-a-child", [](Node& p, Node&, Node& s) { p.removeChild(&s); }},
                      Misuse{"runAction-never-running",
                             [](Node&, Node&, Node&) {
                                 // The node has no parent and is dropped when the lambda returns,
                                 // so its action can never get a frame.
                                 auto lost = Node::create();
                                 lost->runAction(Delay::create(1));
                             }}),
    [](const auto& info) {
        // GoogleTest allows no dashes in test names, so "addChild-null" becomes "addChildnull".
        // Names must still differ once the dashes are gone.
        std::string n = info.param.name;
        std::erase(n, '-');
        return n;
    });

TEST(NodeLifetime, ANodeMadeAndDroppedIsFreed) {
    struct Probe : Node {
        bool* gone = nullptr;
        // Writes through the pointer unconditionally, so gone must be set before a probe is
        // destroyed.
        ~Probe() override { *gone = true; }
    };
    bool gone = false;
    {
        auto probe = makeRef<Probe>();
        ASSERT_TRUE(probe);
        probe->gone = &gone;
        EXPECT_EQ(probe->referenceCount(), 1u);
        auto sprite = Sprite::create();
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
        // The local pointers end with this block in reverse order: the probe's goes first, then
        // the parent's, which frees the parent and with it the last hold on the probe.
        auto parent = Node::create();
        auto probe = makeRef<Probe>();
        probe->gone = &gone;
        parent->addChild(probe);
        scene->addChild(parent);
        probe->runAction(Delay::create(10));
        // There is no third count for the action. If it held its node, the probe would outlive the
        // block.
        EXPECT_EQ(probe->referenceCount(), 2u); // ours and the parent's
        // Drops the scene's hold on the parent while the 10 s delay is still unfinished.
        scene->removeChild(parent.get());
    }
    EXPECT_TRUE(gone);
}

} // namespace
