// The headless engine fixture with what fighter, effect and widget tests need:
// small sprite sheets, short sounds whose playing can be counted, the hub's
// battle flags reset, and time stepped in whole frames.
#pragma once

#include <string>
#include <vector>

#include "support/EngineFixture.h"

class FighterFixture : public glen::test::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A sheet "<sheet>" over one picture, each named frame a w x h cell.
    void writeSheet(const std::string& sheet, const std::vector<std::string>& frameNames, int w = 8, int h = 8);
    // A short tone under `name` (any extension: effects are recognised by content).
    void writeSound(const std::string& name);
    // Effects sounding now.
    int soundsPlaying() const;
    // Steps the frames that `seconds` take at 60 frames per second.
    void seconds(double s) { frames(int(s * 60 + 0.5)); }
    // Children of `parent` that show `texture`.
    static std::vector<glen::Node*> childrenShowing(glen::Node* parent, const std::string& texture);
};
