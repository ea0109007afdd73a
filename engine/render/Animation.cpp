#include "render/Animation.h"

#include "render/SpriteFrameCache.h"

namespace glen {

Ptr<Animation> Animation::create(std::vector<Ptr<SpriteFrame>> frames, float delay) {
    auto a = makePtr<Animation>();
    a->frames_ = std::move(frames);
    a->delay_ = delay;
    return a;
}

Ptr<Animation> Animation::createWithFrameNames(const std::vector<std::string>& names, float delay) {
    std::vector<Ptr<SpriteFrame>> frames;
    for (const auto& n : names)
        if (SpriteFrame* f = SpriteFrameCache::instance().spriteFrameByName(n)) frames.emplace_back(f);
    return create(std::move(frames), delay);
}

} // namespace glen
