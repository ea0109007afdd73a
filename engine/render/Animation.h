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

    const std::vector<Ptr<SpriteFrame>>& frames() const { return frames_; }
    float delayPerFrame() const { return delay_; }
    double duration() const { return double(delay_) * frames_.size(); }

private:
    std::vector<Ptr<SpriteFrame>> frames_;
    float delay_ = 0.1f;
};

} // namespace glen
