// The score screen of a won normal-mode battle: the diamond reward of the
// area, one experience point, the score with the stored best and the share
// button. Rewards and the best score are stored as the screen opens.
#pragma once

#include "combat/ScoreScreen.h"

class WinLayerNext : public ScoreScreen {
public:
    static glen::Ptr<WinLayerNext> create();
    bool init() override;
};
