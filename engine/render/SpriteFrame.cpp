/*
 * Builds a sprite frame that holds its own reference to the texture, or none without one.
 */
#include "render/SpriteFrame.h"

namespace glen {

Ptr<SpriteFrame> SpriteFrame::create(Texture* texture, const Rect& rect, const std::string& name) {
    if (!texture) return {};
    auto f = makePtr<SpriteFrame>();
    f->texture_ = Ptr<Texture>(texture);
    f->rect_ = rect;
    f->name_ = name;
    return f;
}

} // namespace glen
