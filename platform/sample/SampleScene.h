// The engine's sample: five coloured gems bobbing and spinning over a dark
// backdrop under a Chinese caption. Tapping a gem makes it jump and counts the
// taps in the caption. Its pictures are drawn in code, so it needs no files.
#pragma once

#include "scene/Layer.h"
#include "scene/Scene.h"

namespace glen {

class LabelTTF;
class Sprite;

class SampleLayer : public Layer {
public:
    static Ptr<Scene> scene();
    bool init() override;
    bool touchBegan(const Touch& touch) override;

    int taps() const { return taps_; }
    Sprite* gem(int i) const { return gems_[i]; }
    // Where gem i rests (design units).
    static Vec2 gemHome(int i);

private:
    Sprite* gems_[5] = {};
    LabelTTF* caption_ = nullptr;
    int taps_ = 0;
};

} // namespace glen
