// The prompt layer: the endless run's revive offer (type 5) with its
// countdown, and the not-enough-diamonds notice (type 9) that leads to the
// shop. Added by its caller at z-order 1000.
#pragma once

#include <string>

#include "combat/ModalLayer.h"

namespace glen {
class LabelTTF;
class Sprite;
} // namespace glen

class ZsbzLayer : public ModalLayer {
public:
    static constexpr int kRevive = 5;
    static constexpr int kNotEnoughDiamonds = 9;

    static glen::Ptr<ZsbzLayer> create(int type, bool centred);
    bool initPrompt(int type, bool centred);

    void confirmCallback();
    void cancelCallback();
    void keyBackClicked() override { cancelCallback(); }
    void onEnter() override;

    // The prompt's text for a type ("" for an unknown type).
    static std::string textFor(int type);

    int promptType = 0;
    int countdown = 0;
    glen::Sprite* countdownSprite = nullptr;
    glen::Sprite* panelSprite = nullptr;
    bool centred = true;
    glen::LabelTTF* textLabel = nullptr;
    bool isClosing() const { return closing_; }

private:
    void countdownStep();
    void countdownSound();
    void expire();
    void close();

    bool closing_ = false;
    bool handsBackKey_ = true;
    // The layer beneath had its Back key on when the prompt came: only then is
    // it handed back (a squad panel never listens, and would swallow the key).
    bool parentListened_ = false;
    bool entered_ = false;
};
