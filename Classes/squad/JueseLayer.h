// The hero look choice a new player makes before the intro comic: male or
// female, stored at once under "ISJUES" (true = male) on every tap, so the last
// tapped look counts. The confirm button stays hidden until a look is chosen
// and leaves for the intro comic. The layer is modal and has no Back-key action
// of its own.
#pragma once

#include "widgets/PopupLayer.h"

#include "scene/Sprite.h"
#include "ui/MenuItem.h"

class JueseLayer : public PopupLayer {
public:
    static constexpr int kMaleTag = 1;
    static constexpr int kFemaleTag = 2;

    static glen::Ptr<JueseLayer> create();
    bool init() override;
    void onEnter() override;
    void keyBackClicked() override {}

    // A look button was tapped; the sender's tag is kMaleTag or kFemaleTag.
    void choiceback(glen::MenuItem* sender);
    // The confirm button: the intro comic, through the 1-second fade.
    void menuMainCallback(glen::MenuItem* sender);

    glen::Sprite* panel() const { return panel_.get(); }
    glen::MenuItem* maleButton() const { return male_.get(); }
    glen::MenuItem* femaleButton() const { return female_.get(); }
    glen::MenuItem* confirmButton() const { return confirm_.get(); }
    glen::Sprite* greyConfirm() const { return grey_.get(); }
    glen::Sprite* highlight() const { return highlight_.get(); }

private:
    glen::Ptr<glen::Sprite> panel_, grey_, highlight_;
    glen::Ptr<glen::MenuItem> male_, female_, confirm_;
    bool leaving_ = false;
};
