// The attack and capture visuals that fighters play between an attacker and
// its target. An Effect only describes one kind of animation and spawns the
// sprites that show it in a parent node; it is never added to the scene itself
// and changes no game state.
#pragma once

#include <string>

#include "core/Color.h"
#include "core/Geometry.h"
#include "render/Animation.h"
#include "scene/Node.h"

class Effect : public glen::Node {
public:
    // Highest known kind; any other kind loads nothing and shows nothing.
    static constexpr int kKindCount = 9;

    static glen::Ptr<Effect> create();
    bool init() override;
    // Picks the kind's sheet, frames and timing, and loads the sheet into the
    // sprite-frame cache. An unknown kind leaves the effect empty (still true:
    // an unknown kind is a silent effect, not a failure).
    bool init(int kind);

    // Spawns the kind's sprites in `parent` (positions in the parent's space):
    // on the spot at `to` for kinds 0, 1 and 5, travelling from `from` toward
    // `to` for the others. Kind 0 adds the capture ending decided by the roll.
    void addExplode(glen::Node* parent, glen::Vec2 from, glen::Vec2 to);

    // Clockwise rotation in degrees that turns an upward-pointing sprite at
    // (x1, y1) toward (x2, y2).
    static float CalDirection(float x1, float y1, float x2, float y2);

    // The frames prefix + two-digit i + ".png" for i = 1..count.
    static glen::Ptr<glen::Animation> animationWithSingleFrames(const std::string& prefix, int count, float delay);

    // Capture ending sounds.
    static void YesCatchEfect();
    static void NoCatchEfect();

    // Start colour of the particles of a broken stone of `type` (0..4): magenta,
    // red, yellow, blue and dark green; white for any other type. The table is
    // kept on the 0..255 scale of the game's art, and handed out converted to
    // the engine's 0..1 colour channels so that the dark green stays dark
    // (the renderer would clamp 66 to full green).
    static glen::Color4F setMyParticleColor(int type);

    int effectKind = -1;
    std::string firstFrame;
    std::string framePrefix;
    int frameCount = 0;
    float frameDelay = 0;

private:
    void addCaptureEnding(glen::Node* parent, glen::Vec2 to);
};
