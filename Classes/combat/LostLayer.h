// The screen after a defeat or a time-out: no reward, the score against the
// stored best (kept locally, not sent).
#pragma once

#include "combat/ScoreScreen.h"

class LostLayer : public ScoreScreen {
public:
    static glen::Ptr<LostLayer> create();
    bool init() override;
};
