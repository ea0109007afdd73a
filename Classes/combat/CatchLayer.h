// The screen after a successful capture in normal mode: the captured enemy is
// stored as a new pet as the screen opens, shown with a turning glow, and the
// collect button (or the Back key) leads on to the score screen.
#pragma once

#include "combat/ModalLayer.h"

class CatchLayer : public ModalLayer {
public:
    static glen::Ptr<CatchLayer> create();
    bool init() override;
    void keyBackClicked() override;
    void collectCallback();

    glen::Node* container() const { return container_; }
    int storedPetNumber() const { return storedPet_; }

private:
    glen::Node* container_ = nullptr;
    int storedPet_ = 0;
    bool collected_ = false;
};
