// A headless battle for one test: the engine fixture's temporary folder as the
// writable directory, the resource pack as the resources, a fresh profile, a
// fixed random seed, and the battle scene of a direct battle start.
#pragma once

#include "support/EngineFixture.h"

#include <string>

#include "board/GameLayer.h"
#include "scene/Scene.h"
#include "widgets/MenuScale.h"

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

    // The scaling button under `root` whose picture is `picture`.
    static MenuScale* buttonWith(glen::Node* root, const std::string& picture);
    static glen::Vec2 centreOf(glen::Node* node);
    // Taps that button and steps one frame.
    void tapButton(glen::Node* root, const std::string& picture);
    // The pet's next near hit knocks the enemy out (its bar, and with it the
    // knock-out, comes 0.8 s later); the enemy's next one knocks the pet out.
    void knockOutEnemy();
    void knockOutPet();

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
