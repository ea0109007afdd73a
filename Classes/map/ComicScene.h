// The eight-second comic strip that tells a new player the story before the
// first fight: the village, the eyes in the dark, the flash, the call for help
// and the hero setting out. It cannot be skipped. It leaves for the tutorial
// battle on a first play and for the world map when the player has played
// before ("oldUser").
#pragma once

#include "core/Ref.h"
#include "render/Animation.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

#include <string>

class ComicScene : public glen::Layer {
public:
    static constexpr float kDelayTime = 8.0f;

    static glen::Ptr<glen::Scene> scene();
    static glen::Ptr<ComicScene> create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // The frame of panel 1 or 3 (the two with the hero) for the hero's look
    // ("ISJUES"): "comic1.png" shows him, "comic1_nv.png" her.
    static const char* panelFor(int panel, bool male);

    // The frames "<prefix>NN.png" for NN = 01 .. count, `delay` seconds each.
    static glen::Ptr<glen::Animation> animationWithSingleFrames(const std::string& prefix, int count, float delay);
    // The glow of the monster's eyes, once the second panel has arrived.
    void addeye();
    // Starts the comic's music (scheduled for the next frame).
    void DelayVoice1(float dt);
    // Leaves the comic, kDelayTime seconds after it was built.
    void callbackFunc(float dt);

    // Claims every touch-down and does nothing with it.
    bool touchBegan(const glen::Touch&) override { return true; }

private:
    void addPanels();
    bool left_ = false;
};
