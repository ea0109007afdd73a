/*
 * Lays a dark sheet clipped by a picture over the screen and waits for a tap in the matching
 * rectangle. initHelp records the hole's centre and size and scales the stencil from the same
 * numbers; setpicture and addSpotlight only add pictures. touchBegan tests taps against holeRect()
 * and, on the first hit, resumes the director, gives the parent layer its Back key and removes the
 * overlay.
 */
#include "map/HelpLayer.h"

#include "director/Director.h"
#include "render/Texture.h"
#include "scene/ClippingNode.h"
#include "scene/Sprite.h"

using namespace glen;

Ptr<HelpLayer> HelpLayer::create(int x, int y, const std::string& stencil, int extraWidth, int extraHeight,
                                 bool swallows, bool inverted) {
    auto layer = makePtr<HelpLayer>();
    if (!layer->initHelp(x, y, stencil, extraWidth, extraHeight, swallows, inverted)) return {};
    return layer;
}

bool HelpLayer::initHelp(int x, int y, const std::string& stencilPicture, int extraWidth, int extraHeight,
                         bool swallowTouches, bool inverted) {
    if (!Layer::init()) return false;
    auto picture = Sprite::create(stencilPicture);
    if (!picture) return false;
    const Size s = picture->getContentSize();
    // The extras add to the picture's own size: a picture 100 wide with extraWidth 20 gives a hole
    // 120 wide and a horizontal scale of 1.2.
    holeWidth = int(float(extraWidth) + s.width);
    holeHeight = int(float(extraHeight) + s.height);
    holeX = x;
    holeY = y;
    swallows = swallowTouches;

    auto clip = ClippingNode::create();
    clip->setInverted(inverted);
    clip->setAlphaThreshold(1);
    addChild(clip.get(), 1);
    // A plain pointer that owns nothing; touchBegan clears it once the node is removed.
    clipper = clip.get();
    const Size win = Director::getInstance()->getWinSize();
    auto dark = ColorLayer::create({0, 0, 0, 225}, win.width, win.height);
    clip->addChild(dark.get());

    auto stencil = Node::create();
    stencil->setPosition(float(x), float(y));
    if (s.width > 0 && s.height > 0) picture->setScale(float(holeWidth) / s.width);
    // setScale sets both axes, so the vertical factor has to come after it.
    if (s.width > 0 && s.height > 0) picture->setScaleY(float(holeHeight) / s.height);
    stencil->addChild(picture.get(), -20);
    clip->setStencil(stencil.get());
    return true;
}

void HelpLayer::setpicture(const std::string& path, float x, float y, float scale) {
    auto hint = Sprite::create(path);
    hint->setPosition(x, y);
    hint->setScale(scale);
    addChild(hint.get(), 999);
}

void HelpLayer::addSpotlight(const Rect& area) {
    auto spot = ClippingNode::create();
    spot->setInverted(true);
    const Size win = Director::getInstance()->getWinSize();
    spot->addChild(ColorLayer::create({0, 0, 0, 150}, win.width, win.height).get());
    auto hole = Node::create();
    // The stencil is an empty node whose size is the hole; the zero anchor makes its position the
    // area's lower-left corner.
    hole->setAnchorPoint({0, 0});
    hole->setPosition(area.origin.x, area.origin.y);
    hole->setContentSize(area.size);
    spot->setStencil(hole.get());
    addChild(spot.get(), 2, kSpotlightTag);
    // The ring is decoration: without its picture the lit rectangle alone shows the control.
    if (auto ring = Sprite::create("config/cwjh_kk.png");
        ring && ring->getTexture() && !ring->getTexture()->isPlaceholder()) {
        const Size s = ring->getContentSize();
        ring->setPosition(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2);
        if (s.width > 0 && s.height > 0) {
            // The extra 24 leaves 12 on each side: a 100 by 40 area gets a ring of 124 by 64.
            ring->setScaleX((area.size.width + 24) / s.width);
            ring->setScaleY((area.size.height + 24) / s.height);
        }
        addChild(ring.get(), 3);
    }
}

void HelpLayer::onEnter() {
    Layer::onEnter();
    setTouchEnabled(true, kTouchPriority, swallows);
}

void HelpLayer::onExit() {
    setTouchEnabled(false);
    Layer::onExit();
}

Rect HelpLayer::holeRect() const {
    // holeX and holeY are the centre, and the halving is in integers: centre 320 with width 101
    // spans x from 270 to 371.
    return {float(holeX - holeWidth / 2), float(holeY - holeHeight / 2), float(holeWidth), float(holeHeight)};
}

bool HelpLayer::touchBegan(const Touch& touch) {
    if (!closed_ && holeRect().containsPoint(touch.location)) {
        closed_ = true;
        Director::getInstance()->resume();
        if (clipper) {
            clipper->removeFromParent();
            clipper = nullptr;
        }
        if (auto* parent = dynamic_cast<Layer*>(getParent())) parent->setKeypadEnabled(true);
        // Keep this overlay alive until the dispatcher is done with the touch.
        Ptr<HelpLayer> keep(this);
        removeFromParent(true);
    }
    // The answer ignores where the tap fell: a swallowing overlay also claims taps outside the
    // hole, and a non-swallowing one claims none, not even the tap that closes it.
    return swallows;
}
