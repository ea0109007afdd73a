// The card draw after a won battle, or after an endless run that beat at
// least one enemy. The reward is drawn and granted as the screen opens; the
// player then turns one of three cards over to see it and collects it, which
// leads on to the score screen.
#pragma once

#include <array>

#include "combat/ModalLayer.h"

namespace glen {
class Sprite;
class Menu;
} // namespace glen
class MenuScaleItem;

class WinLayer : public ModalLayer {
public:
    static glen::Ptr<WinLayer> create();
    bool init() override;

    bool touchBegan(const glen::Touch& touch) override;
    void openCard(int index);
    void overCard(int index);
    void resumeCallback();

    // Observation for tests and the automation dump.
    int cardId() const { return cardId_; }
    int amount() const { return amount_; }
    bool picked() const { return picked_; }
    glen::Sprite* faceDownCard(int index) const { return faceDown_[index]; }
    glen::Node* flipCard(int index) const { return flip_[index]; }
    MenuScaleItem* collectButton() const { return collect_; }

private:
    void drawReward();

    std::array<glen::Sprite*, 3> faceDown_{};
    std::array<glen::Node*, 3> flip_{};
    glen::Sprite* caption_ = nullptr;
    MenuScaleItem* collect_ = nullptr;
    int cardId_ = 0;
    int amount_ = 0;
    bool picked_ = false;
    bool collected_ = false;
};
