/*
 * Moves two pictures, optional labels and a thumb together under a clip rectangle, and turns taps
 * and drags into an on/off state. on_ is the state, position_ is where the thumb is drawn and
 * target_ is where a slide is heading; layout() places everything from position_. A touch goes
 * through touchBegan() and touchMoved() to touchEnded() or touchCancelled(), and both of these
 * finish with an animated setOn(), whose scheduled slide() brings the thumb to the state.
 */
#include "ui/Switch.h"

#include <algorithm>
#include <cmath>

#include "director/Director.h"
#include "render/Renderer.h"

namespace glen {
namespace {
constexpr const char* kSlideKey = "glen.switch.slide";
// A finger that moves less than this is tapping, not dragging.
constexpr float kDragSlop = 5;
TouchDispatcher& touches() { return Director::getInstance()->getTouchDispatcher(); }
} // namespace

Ptr<Switch> Switch::create(const std::string& mask, const std::string& on, const std::string& off,
                           const std::string& thumb, Node* onLabel, Node* offLabel) {
    return create(Sprite::create(mask).get(), Sprite::create(on).get(), Sprite::create(off).get(),
                  Sprite::create(thumb).get(), onLabel, offLabel);
}

Ptr<Switch> Switch::create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Node* onLabel, Node* offLabel) {
    return makeRef<Switch>(mask, on, off, thumb, onLabel, offLabel);
}

bool Switch::init(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Node* onLabel, Node* offLabel) {
    if (!mask || !on || !off || !thumb) return false;
    anchor_ = {0.5f, 0.5f};
    mask_ = Ptr<Sprite>(mask);
    onPicture_ = Ptr<Sprite>(on);
    offPicture_ = Ptr<Sprite>(off);
    thumb_ = Ptr<Sprite>(thumb);
    onLabel_ = Ptr<Node>(onLabel);
    offLabel_ = Ptr<Node>(offLabel);
    // The mask only lends its size: it is held but not added as a child.
    setContentSize(mask->getContentSize());
    for (Node* n : {static_cast<Node*>(on), static_cast<Node*>(off), onLabel, offLabel}) {
        if (!n) continue;
        n->setAnchorPoint({0.5f, 0.5f});
        addChild(n);
    }
    thumb->setAnchorPoint({0.5f, 0.5f});
    addChild(thumb, 1);
    layout();
    return true;
}

float Switch::travel() const { return std::max(0.f, contentSize_.width - thumb_->getContentSize().width); }

void Switch::layout() {
    const float tw = thumb_->getContentSize().width, h = contentSize_.height / 2;
    // With a switch 100 wide and a thumb 40 wide, travel() is 60 and the thumb's centre runs from
    // 20 (off) to 80 (on).
    const float x = tw / 2 + travel() * position_;
    thumb_->setPosition(x, h);
    // The two pictures meet at the thumb's centre, so the thumb covers the seam.
    onPicture_->setPosition(x - onPicture_->getContentSize().width / 2, h);
    offPicture_->setPosition(x + offPicture_->getContentSize().width / 2, h);
    // Each label is centred in the space its side has when fully shown: in the same example, "on"
    // at 80 - 20 - 30 = 30, the middle of 0 to 60.
    if (onLabel_) onLabel_->setPosition(x - tw / 2 - travel() / 2, h);
    if (offLabel_) offLabel_->setPosition(x + tw / 2 + travel() / 2, h);
}

void Switch::setOn(bool on, bool animated) {
    // The state changes at once, even when animated; only the picture lags behind.
    on_ = on;
    target_ = on ? 1.f : 0.f;
    if (!animated) {
        unschedule(kSlideKey);
        position_ = target_;
        layout();
        return;
    }
    schedule(kSlideKey, [this](float dt) { slide(dt); });
}

void Switch::slide(float dt) {
    // kSlideSeconds is the time for the full way, so a thumb released halfway needs only half of
    // it.
    const float step = dt / kSlideSeconds;
    position_ = position_ < target_ ? std::min(target_, position_ + step) : std::max(target_, position_ - step);
    // Frame steps add up with rounding: the slide ends in the frame its time runs out.
    if (std::fabs(position_ - target_) < 1e-4f) position_ = target_;
    layout();
    // Exact comparison works because min, max or the snap above assigns target_ itself.
    if (position_ == target_) unschedule(kSlideKey);
}

void Switch::setTouchPriority(int priority) {
    priority_ = priority;
    if (handler_) touches().setPriority(handler_, priority);
}

void Switch::onEnter() {
    Node::onEnter();
    if (handler_) return;
    TouchHandler h;
    h.began = [this](const Touch& t) { return touchBegan(t); };
    h.moved = [this](const Touch& t) { touchMoved(t); };
    h.ended = [this](const Touch& t) { touchEnded(t); };
    h.cancelled = [this](const Touch& t) { touchCancelled(t); };
    handler_ = touches().addHandler(this, priority_, true, std::move(h));
}

void Switch::onExit() {
    if (handler_) touches().removeHandler(handler_);
    handler_ = 0;
    // A touch cut off by leaving the scene counts as cancelled, which also clears tracking_ for
    // the next onEnter().
    if (tracking_) touchCancelled({});
    Node::onExit();
}

bool Switch::touchBegan(const Touch& touch) {
    if (!enabled_ || tracking_) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    const Vec2 p = convertToNodeSpace(touch.location);
    if (!Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(p)) return false;
    tracking_ = true;
    dragged_ = false;
    // Remembering where the thumb was held keeps it from jumping to the finger. Thumb at 80, touch
    // at 70: grab_ is -10, and a finger at 50 later puts the thumb at 60.
    grab_ = p.x - thumb_->getPositionX();
    return true;
}

void Switch::touchMoved(const Touch& touch) {
    if (!tracking_) return;
    const Vec2 p = convertToNodeSpace(touch.location);
    // Only sideways movement counts, and once dragged_ is set, returning near the start does not
    // make it a tap again.
    if (!dragged_ && std::fabs(touch.location.x - touch.startLocation.x) < kDragSlop) return;
    dragged_ = true;
    // A slide still running would pull the thumb away from the finger.
    unschedule(kSlideKey);
    const float t = travel();
    const float x = p.x - grab_ - thumb_->getContentSize().width / 2;
    // Without room to travel the position follows on_, so a drag leaves the state unchanged.
    position_ = t > 0 ? std::clamp(x / t, 0.f, 1.f) : (on_ ? 1.f : 0.f);
    layout();
}

void Switch::touchEnded(const Touch& touch) {
    if (!tracking_) return;
    tracking_ = false;
    const bool next = dragged_ ? position_ >= 0.5f : !on_;
    // Worked out before setOn() overwrites on_.
    const bool changed = next != on_;
    Ptr<Switch> keep(this);
    setOn(next, true);
    if (changed && callback_) callback_(this, next);
}

void Switch::touchCancelled(const Touch&) {
    if (!tracking_) return;
    tracking_ = false;
    setOn(on_, true); // back to where it was
}

void Switch::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    // The sliding pictures show only inside the mask's rectangle.
    const AffineTransform toWorld = parentToWorld * nodeToParentTransform();
    // Must be paired with popClip(). toWorld serves only the clip; Node::visit() receives the
    // parent's transform unchanged.
    renderer.pushClip(toWorld.applyToRect({0, 0, contentSize_.width, contentSize_.height}));
    Node::visit(renderer, parentToWorld, parentOpacity);
    renderer.popClip();
}

} // namespace glen
