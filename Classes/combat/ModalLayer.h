// A black layer over the battle that claims every touch while it is on stage:
// its handler is registered when it enters and removed when it leaves, at the
// priority the screen asks for; its own menus use a lower number so that they
// are served first.
#pragma once

#include "scene/Layer.h"

class ModalLayer : public glen::ColorLayer {
public:
    bool initModal(int touchPriority, uint8_t opacity);
    // For the screens that end or hold up a fight: while one opens, the battle
    // layer's own Back key (which opens the pause screen) is switched off. The
    // screen that hands the fight back switches it on again.
    void holdBattleBackKey() { holdsBattleBackKey_ = true; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(const glen::Touch& touch) override { return true; }
    int touchPriority() const { return touchPriority_; }

private:
    int touchPriority_ = -128;
    bool holdsBattleBackKey_ = false;
};
