// The score screen at the end of an endless run: the diamond reward of the
// area times the enemies beaten, the run's kill score against the stored best.
#pragma once

#include "combat/ScoreScreen.h"

class WinLayerNext_wjms : public ScoreScreen {
public:
    static glen::Ptr<WinLayerNext_wjms> create();
    bool init() override;
};
