// The battle's pause screen: resume, flee to the world map, and the music
// switch. Added by the battle layer at z-order 19990, which has already
// stopped the countdown and the enemy timer.
#pragma once

#include "combat/ModalLayer.h"

namespace glen {
class MenuItemToggle;
}

class PauseLayer : public ModalLayer {
public:
    static glen::Ptr<PauseLayer> create();
    bool init() override;
    void keyBackClicked() override { resumeCallback(); }

    void resumeCallback();
    void fleeCallback();
    void musicCallback();

    bool musicOn = true;
    glen::MenuItemToggle* musicToggle() const { return toggle_; }
    bool isResuming() const { return resuming_; }

private:
    glen::MenuItemToggle* toggle_ = nullptr;
    bool resuming_ = false;
    bool fled_ = false;
};
