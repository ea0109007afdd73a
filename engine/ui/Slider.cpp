/*
 * Turns a finger's position into a value between min_ and max_ and places three sprites to match.
 * Program and touch changes both pass through setValue(), which clamps and calls layout(), but
 * only follow() runs the callback. The touch handler is registered from onEnter() to onExit(), and
 * tracking_ ties the slider to one touch from touchBegan() until it ends or is cancelled.
 */
#include "ui/Slider.h"

#include <algorithm>

#include "director/Director.h"

namespace glen {
namespace {
TouchDispatcher& touches() { return Director::getInstance()->getTouchDispatcher(); }
} // namespace

Ptr<Slider> Slider::create(const std::string& track, const std::string& progress, const std::string& thumb) {
    return create(Sprite::create(track).get(), Sprite::create(progress).get(), Sprite::create(thumb).get());
}

Ptr<Slider> Slider::create(Sprite* track, Sprite* progress, Sprite* thumb) {
    return makeRef<Slider>(track, progress, thumb);
}

bool Slider::init(Sprite* track, Sprite* progress, Sprite* thumb) {
    if (!track || !progress || !thumb) return false;
    anchor_ = {0.5f, 0.5f};
    track_ = Ptr<Sprite>(track);
    progress_ = Ptr<Sprite>(progress);
    thumb_ = Ptr<Sprite>(thumb);
    // The uncut rectangle is kept because layout() overwrites the sprite's own; each cut must
    // start from the full picture.
    progressRect_ = progress->getTextureRect();
    setContentSize(track->getContentSize());
    track->setAnchorPoint({0.5f, 0.5f});
    track->setPosition(contentSize_.width / 2, contentSize_.height / 2);
    progress->setAnchorPoint({0, 0.5f});
    thumb->setAnchorPoint({0.5f, 0.5f});
    addChild(track);
    addChild(progress, 1);
    addChild(thumb, 2);
    layout();
    return true;
}

void Slider::setMinimumValue(float v) {
    min_ = v;
    // Dragging the other limit along keeps min_ <= max_, which std::clamp requires. With a range
    // of 0 to 1, a new minimum of 5 gives 5 to 5.
    if (max_ < min_) max_ = min_;
    setValue(value_);
}

void Slider::setMaximumValue(float v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    setValue(value_);
}

void Slider::setValue(float v) {
    value_ = std::clamp(v, min_, max_);
    layout();
}

void Slider::layout() {
    // An empty range puts the thumb at the left end instead of dividing by zero.
    const float share = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    const float w = contentSize_.width, h = contentSize_.height / 2;
    // The progress picture is cut, not squeezed: its left part shows up to the value.
    const float shown = std::min(progressRect_.size.width, w) * share;
    Rect cut = progressRect_;
    cut.size.width = shown;
    progress_->setTextureRect(cut);
    progress_->setVisible(shown > 0);
    // A picture narrower than the track is centred: 180 wide on 200 starts at x 10.
    progress_->setPosition((w - std::min(progressRect_.size.width, w)) / 2, h);
    thumb_->setPosition(w * share, h);
}

void Slider::setTouchPriority(int priority) {
    priority_ = priority;
    if (handler_) touches().setPriority(handler_, priority);
}

void Slider::onEnter() {
    Node::onEnter();
    if (handler_) return;
    TouchHandler h;
    h.began = [this](const Touch& t) { return touchBegan(t); };
    h.moved = [this](const Touch& t) { follow(t); };
    h.ended = [this](const Touch& t) {
        // Must run before tracking_ is cleared, since follow() ignores touches that are not
        // tracked.
        follow(t);
        tracking_ = false;
    };
    h.cancelled = [this](const Touch&) { tracking_ = false; };
    handler_ = touches().addHandler(this, priority_, true, std::move(h));
}

void Slider::onExit() {
    if (handler_) touches().removeHandler(handler_);
    handler_ = 0;
    // A drag cut off here gets no end call, and a leftover true would make touchBegan() refuse
    // later touches.
    tracking_ = false;
    Node::onExit();
}

bool Slider::touchBegan(const Touch& touch) {
    if (!enabled_ || tracking_) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    // The thumb may stand out of the track: its reach counts as the slider's.
    const Size thumb = thumb_->getContentSize();
    // A 40x50 thumb on a 200x30 track gives padY 10, so the area runs from -20 to 220 and from -10
    // to 40.
    const float padY = std::max(0.f, (thumb.height - contentSize_.height) / 2);
    const Rect area{-thumb.width / 2, -padY, contentSize_.width + thumb.width, contentSize_.height + 2 * padY};
    if (!area.containsPoint(convertToNodeSpace(touch.location))) return false;
    tracking_ = true;
    follow(touch);
    return true;
}

void Slider::follow(const Touch& touch) {
    if (!tracking_) return;
    const float x = convertToNodeSpace(touch.location).x;
    const float share = contentSize_.width > 0 ? std::clamp(x / contentSize_.width, 0.f, 1.f) : 0;
    // Compared after clamping, so a finger moving beyond either end causes no further callbacks.
    const float before = value_;
    setValue(min_ + share * (max_ - min_));
    if (value_ != before && callback_) {
        Ptr<Slider> keep(this);
        callback_(this, value_);
    }
}

} // namespace glen
