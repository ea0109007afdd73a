// Frames shown one after another, each for `delay` seconds.
#pragma once

#include <string>
#include <vector>

#include "render/SpriteFrame.h"

namespace glen {

class Animation : public Ref {
public:
    static Ptr<Animation> create(std::vector<Ptr<SpriteFrame>> frames, float delay);
    // Frames named by the cache; names it does not know are skipped (and logged).
    static Ptr<Animation> createWithFrameNames(const std::vector<std::string>& names, float delay);
    // A picture turning clockwise at a steady rate, as `steps` frames turned
    // once here (one texture for every caller): drawn upright, each frame is a
    // plain copy, where a sprite turned every frame is filled triangle by
    // triangle by the software renderer. Each frame is a square wide enough
    // for every turn of what the picture shows, centred where the picture's
    // centre is. None when the picture cannot be read.
    static Ptr<Animation> createTurning(const std::string& file, int steps, float secondsPerTurn);

    const std::vector<Ptr<SpriteFrame>>& frames() const { return frames_; }
    float delayPerFrame() const { return delay_; }
    double duration() const { return double(delay_) * frames_.size(); }

private:
    std::vector<Ptr<SpriteFrame>> frames_;
    float delay_ = 0.1f;
};

} // namespace glen
