// A running scene with one node on it, stepped in frames of exactly 1/60 s
// without drawing.
#pragma once

#include <gtest/gtest.h>

#include "actions/ActionManager.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"

class ActionTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;

    void SetUp() override {
        scene = glen::Scene::create();
        glen::Director::getInstance()->runWithScene(scene.get());
        node = addNode();
    }

    void TearDown() override {
        // Nodes reach the director when they die: let them go before it does.
        node.reset();
        scene.reset();
    }

    glen::Ptr<glen::Node> addNode() {
        auto n = glen::Node::create();
        scene->addChild(n);
        return n;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++frameNumber;
            glen::Director::getInstance()->frame(kFrame, false);
        }
    }

    // Steps until the node runs no action; the number of frames that took.
    int framesUntilIdle(glen::Node& n, int limit = 2000) {
        for (int frame = 1; frame <= limit; ++frame) {
            step();
            if (n.numberOfRunningActions() == 0) return frame;
        }
        return -1;
    }

    glen::Ptr<glen::Scene> scene;
    glen::Ptr<glen::Node> node;
    // The frame being run (during step) or last run, counted from 1 per test.
    int frameNumber = 0;
};
