// A headless engine with the game's resource pack behind a fresh temporary
// folder, which is also the writable directory (profile and record files), and
// the game data hub set back to its starting values.
#pragma once

#include "support/EngineFixture.h"

#include <string>

#include "scene/Layer.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

class GameScreenFixture : public glen::test::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the running scene with `layer` inside a new scene, at once.
    void show(glen::Layer* layer);
    // Frames until `seconds` of virtual time have passed.
    void wait(double seconds) { host().advance(seconds); }
    void tapNode(glen::Node* node);
    void back() {
        host().backKey();
        frames(1);
    }

    // The button under `node` whose face shows `picture`, searched through the
    // whole tree.
    static glen::MenuItem* buttonShowing(glen::Node* node, const std::string& picture);
    static glen::MenuItem* firstItem(glen::Menu* menu);

    template <class T>
    T* childOf(glen::Node* parent) const {
        for (auto& c : parent->getChildren())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    glen::Ptr<glen::Scene> shown_;
};
