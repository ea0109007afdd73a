// A headless battle for one test: the engine fixture's temporary folder as the
// writable directory, the resource pack as the resources, a fresh profile, a
// fixed random seed, and the battle scene of a direct battle start.
#pragma once

#include "support/EngineFixture.h"

#include "board/GameLayer.h"
#include "scene/Scene.h"

class OutcomeFixture : public glen::test::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a battle in the area; `firstBattle` keeps the scripted first battle.
    void startBattle(int area, bool endless, bool firstBattle = false);
    // Runs until the pet has walked in and play has started.
    void untilPlay() { host().advance(2.7); }

    GameLayer* battle() const { return battle_; }
    glen::Scene* battleScene() const { return battleScene_.get(); }

    // The first child of `parent` of type T.
    template <class T>
    static T* child(glen::Node* parent) {
        if (!parent) return nullptr;
        for (const auto& c : parent->getChildren())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    glen::Ptr<glen::Scene> battleScene_;
    GameLayer* battle_ = nullptr;
};
