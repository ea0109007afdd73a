// Calls at the engine's API edges that cannot do what they were asked (a null
// action, a timer with negative time, a repeat of nothing, a null request, an
// effect id no play returned) do nothing, name themselves in the log once per
// engine, and stop a debug build at an assertion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/Delay.h"
#include "actions/Ease.h"
#include "actions/Repeat.h"
#include "core/Log.h"
#include "director/Director.h"
#include "media/SoundEngine.h"
#include "net/HttpClient.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace glen;

namespace {

struct EdgeMisuse {
    const char* name;
    // Breaks the rule once on a running node.
    std::function<void(Node& node)> call;
    // What must still hold afterwards: the call changed nothing.
    std::function<void(Node& node)> unchanged;
};

void PrintTo(const EdgeMisuse& m, std::ostream* os) { *os << m.name; }

class ApiEdgeMisuseTest : public ::testing::TestWithParam<EdgeMisuse> {
protected:
    void SetUp() override {
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_.get());
        Director::getInstance()->frame(1.0 / 60, false);
        node_ = Node::create();
        scene_->addChild(node_);
    }
    void TearDown() override { setLogSink({}); }

    Ptr<Scene> scene_;
    Ptr<Node> node_;
};

TEST_P(ApiEdgeMisuseTest, DoesNothingAndIsNamedOnceInTheLog) {
    const EdgeMisuse& m = GetParam();
#ifndef NDEBUG
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(m.call(*node_), std::string("misuse: ") + m.name + ": ");
#else
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    m.call(*node_);
    m.call(*node_);
    setLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(std::string("misuse: ") + m.name + ": ", 0), 0u) << lines[0];
    m.unchanged(*node_);
#endif
}

void noActions(Node& n) { EXPECT_EQ(n.numberOfRunningActions(), 0u); }
void notScheduled(Node& n) { EXPECT_FALSE(n.isScheduled("tick")); }
void nothing(Node&) {}

INSTANTIATE_TEST_SUITE_P(
    Engine, ApiEdgeMisuseTest,
    ::testing::Values(
        EdgeMisuse{"runAction-null", [](Node& n) { n.runAction(static_cast<Action*>(nullptr)); }, noActions},
        EdgeMisuse{"schedule-negative-time",
                   [](Node& n) {
                       n.schedule(
                           "tick", [](float) {}, -0.5f);
                   },
                   notScheduled},
        EdgeMisuse{"schedule-negative-time",
                   [](Node& n) {
                       n.scheduleOnce(
                           "tick", [](float) {}, -1);
                   },
                   notScheduled},
        EdgeMisuse{"schedule-empty-callback", [](Node& n) { n.schedule("tick", nullptr, 1); }, notScheduled},
        EdgeMisuse{"Repeat-null-action", [](Node& n) { EXPECT_FALSE(Repeat::create(nullptr, 3)); }, noActions},
        EdgeMisuse{"RepeatForever-null-action", [](Node& n) { EXPECT_FALSE(RepeatForever::create(nullptr)); },
                   noActions},
        EdgeMisuse{"Ease-null", [](Node&) { EXPECT_FALSE(Ease::bounceOut(nullptr)); }, nothing},
        EdgeMisuse{"HttpClient::send-null", [](Node&) { HttpClient::instance().send(nullptr); }, nothing},
        EdgeMisuse{"stopEffect-unknown-id", [](Node&) { SoundEngine::shared().stopEffect(100000); }, nothing}),
    [](const auto& info) {
        std::string n = info.param.name;
        std::erase_if(n, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        return n + std::to_string(info.index);
    });

// A timer that is already scheduled and asked again with a negative interval
// keeps the interval it had: the refused call changes nothing.
TEST_F(ApiEdgeMisuseTest, ARefusedRescheduleKeepsTheTimerAsItWas) {
    int runs = 0;
    node_->schedule(
        "tick", [&](float) { ++runs; }, 0.5f);
#ifdef NDEBUG
    setLogSink([](const std::string&) {});
    node_->schedule(
        "tick", [&](float) { ++runs; }, -1);
    setLogSink({});
#endif
    for (int i = 0; i < 60; ++i) Director::getInstance()->frame(1.0 / 60, false);
    EXPECT_EQ(runs, 2); // every half second, not every frame
}

} // namespace
