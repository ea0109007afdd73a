// The settings panel's sound half: music and effects switches and one volume
// slider. Each change is stored in the profile and heard at once.
#pragma once

#include "scene/Sprite.h"
#include "ui/Menu.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "widgets/PopupLayer.h"

class InstallLayer : public PopupLayer {
public:
    static glen::Ptr<InstallLayer> create() { return glen::makeRef<InstallLayer>(); }
    bool init() override;

    void soundbgChanged(glen::Switch* sender, bool on);
    void soundeffectChanged(glen::Switch* sender, bool on);
    void soundsizeChanged(glen::Slider* sender, float value);
    void resumeCallback() { closePopup(); }

protected:
    glen::Ptr<glen::Sprite> panelSprite_;
    glen::Ptr<glen::Switch> musicSwitch_, effectsSwitch_;
    glen::Ptr<glen::Slider> volumeSlider_;
    glen::Menu* closeMenu_ = nullptr;
};
