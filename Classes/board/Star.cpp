/*
 * Cuts stones out of a texture and hangs the selection frame on them as a child sprite.
 */
#include "board/Star.h"

glen::Ptr<Star> Star::createWithTexture(glen::Texture* texture, const glen::Rect& rect) {
    auto star = glen::makePtr<Star>();
    // A null texture or a failed init yields an empty pointer, so callers must check.
    if (!texture || !star->initWithTexture(texture, rect)) return {};
    return star;
}

glen::Ptr<Star> Star::createWithTexture(glen::Texture* texture) {
    if (!texture) return {};
    const glen::Size px = texture->contentSize();
    return createWithTexture(texture, glen::Rect(0, 0, px.width, px.height));
}

void Star::isSelected(bool flag) {
    if (flag) {
        auto frame = glen::Sprite::create("StarsAtlas.png", kSelectionRect);
        if (!frame) return;
        frame->setAnchorPoint({0, 0});
        addChild(frame.get());
        selectedSprite = frame.get();
    } else if (selectedSprite) {
        selectedSprite->removeFromParent(true);
        // hasSelectionFrame() reads this pointer, so it must not outlive the frame.
        selectedSprite = nullptr;
    }
}
