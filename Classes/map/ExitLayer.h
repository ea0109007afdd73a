// The prompt asking whether to leave the game, opened by the Back key on the
// title and on the world map. The opener adds it at z 999 and switches its own
// Back key off; the prompt switches the opener's Back key on again when it
// closes (cancel button or a second Back).
#pragma once

#include "scene/Layer.h"
#include "scene/Sprite.h"

class ExitLayer : public glen::ColorLayer {
public:
    static glen::Ptr<ExitLayer> create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void menuCloseCallback(); // confirm: ends the application
    void resumeCallback();    // cancel: closes the prompt
    void keyBackClicked() override;

    bool touchBegan(const glen::Touch&) override { return true; }

    glen::Sprite* panel() const { return panel_.get(); }
    bool isClosing() const { return closing_; }

private:
    void close();

    glen::Ptr<glen::Sprite> panel_;
    bool closing_ = false;
};
