// A headless battle for one test: a fresh engine, a temporary folder that is
// both the resources (small pictures and records, unless the generated pack is
// available) and the writable directory, a pinned clock, and helpers to tap
// stones and step time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "board/GameLayer.h"
#include "board/GameMain.h"
#include "board/Star.h"
#include "desktop/HeadlessHost.h"

class BattleFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the battle scene and runs it until the board takes touches
    // (entrance, the walk-in and the touch registration).
    void startBattle(bool tutorialSeen = true);
    void frames(int n) { host_->stepFrames(n); }
    void seconds(double s) { host_->advance(s); }
    void tapCell(int column, int row);
    // Gives every stone of the board the type of a pattern (rows listed from the top).
    void setTypes(const std::vector<std::string>& rowsFromTop);

    GameLayer& battle() { return *battle_; }

    std::filesystem::path dir_;
    std::unique_ptr<glen::HeadlessHost> host_;
    GameLayer* battle_ = nullptr;
};
