/*
 * Moves a container node inside a fixed view rectangle, driven by touches, the wheel, animations
 * and flicks. The container's position is the content offset, and moveContainer() is the path by
 * which scrolling changes it and tells the delegate. A drag records timed offsets; on release they
 * give a speed, which step() then decays frame by frame until relocate() stops the motion or
 * animates back inside the limits. step() is scheduled under one key and also advances clock_, so
 * it must run while a finger is down, even with nothing moving.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "director/Director.h"
#include "input/Touch.h"
#include "input/TouchDispatcher.h"
#include "render/Renderer.h"
#include "scene/Layer.h"

namespace glen {

namespace {
constexpr const char* kStepKey = "glen.ScrollView.step";
// Puts the bar above the container, which is added without a z-order of its own.
constexpr int kScrollBarZ = 1 << 24;
// The flick's speed is measured over the drag's last tenth of a second.
constexpr double kFlickWindow = 0.1;
// Below this speed (units a second) a flick is a plain release.
constexpr float kMinFlickSpeed = 60;
// Once a coasting speed falls below this, relocate() ends the motion.
constexpr float kStopSpeed = 10;
// Speed kept per 1/60 s while decelerating, inside and past the limits.
constexpr float kFriction = 0.95f;
// Multiplies kFriction: past a limit 0.95 * 0.6 = 0.57 of the speed is kept per 1/60 s.
constexpr float kOverscrollFriction = 0.6f;

float clampf(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
} // namespace

Ptr<ScrollView> ScrollView::create(Size viewSize, Node* container) {
    auto view = makePtr<ScrollView>();
    if (!view->init(viewSize, container)) return {};
    return view;
}

bool ScrollView::init(Size viewSize, Node* container) {
    // Goes to Node directly, since setViewSize() would report an offset change before there is a
    // container.
    Node::setContentSize(viewSize);
    if (container) {
        setContainer(container);
    } else {
        // The offset, size and zoom methods use container_ without a null check, so a view made
        // without one gets an empty container.
        auto empty = Node::create();
        empty->setContentSize(viewSize);
        setContainer(empty.get());
    }
    return true;
}

ScrollView::~ScrollView() = default;

// --- Geometry ----------------------------------------------------------------

void ScrollView::setViewSize(Size size) {
    Node::setContentSize(size);
    contentOffsetChanged(); // what is visible changed
}

void ScrollView::setContainer(Node* container) {
    if (!container || container == container_.get()) return;
    // The pressed child belongs to the old container and must hear its release before that
    // container goes; a running motion was aimed at the old content's limits.
    forgetPressedChild();
    stopScrolling();
    if (container_) container_->removeFromParent();
    container_ = Ptr<Node>(container);
    // Offsets name the container's bottom-left corner, and zoom scales about it.
    container_->setAnchorPoint({0, 0});
    if (container_->getParent() != this) {
        if (container_->getParent()) container_->removeFromParent(false);
        addChild(container_.get());
    }
    contentOffsetChanged();
}

void ScrollView::setContainerSize(Size size) { container_->setContentSize(size); }

Size ScrollView::getContainerSize() const { return container_->getContentSize(); }

// --- Offset --------------------------------------------------------------------

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

Vec2 ScrollView::minContainerOffset() const {
    const Size c = getContainerSize();
    const float w = c.width * container_->getScaleX(), h = c.height * container_->getScaleY();
    // For a view 300 high, content 1000 high gives a lowest y of -700, where the tops of both
    // meet; content 200 high gives 100. Content narrower than the view gives x = 0.
    return {std::min(0.f, contentSize_.width - w), contentSize_.height - h};
}

Vec2 ScrollView::maxContainerOffset() const {
    const Size c = getContainerSize();
    const float h = c.height * container_->getScaleY();
    // Content 1000 high in a view of 300 gives 0, its bottom end. Content 200 high gives 100, the
    // same as the minimum, so short content is pinned to the top of the view.
    return {0, std::max(0.f, contentSize_.height - h)};
}

Vec2 ScrollView::clampOffset(Vec2 o) const {
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return {clampf(o.x, lo.x, hi.x), clampf(o.y, lo.y, hi.y)};
}

Vec2 ScrollView::constrain(Vec2 moved, Vec2 from) const {
    // The locked axis is taken from `from`. Drags pass the offset at touch down; a flick passes
    // zero, which removes the speed across the scroll direction.
    switch (direction_) {
    case Direction::Vertical: return {from.x, moved.y};
    case Direction::Horizontal: return {moved.x, from.y};
    case Direction::Both: break;
    }
    return moved;
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationSeconds);
        return;
    }
    stopScrolling();
    moveContainer(clampOffset(offset));
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
    stopScrolling();
    const Vec2 target = clampOffset(offset);
    // Also keeps a zero duration out of step(), which divides by it.
    if (seconds <= 0) {
        moveContainer(target);
        return;
    }
    startAnimation(target, seconds);
}

void ScrollView::moveContainer(Vec2 offset) {
    // A move to the same place is not reported, so the delegate hears only of real changes.
    if (offset == container_->getPosition()) return;
    container_->setPosition(offset);
    contentOffsetChanged();
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::stopScrolling() {
    // Leaves step() scheduled; its next run removes itself if there is still no motion and no
    // finger.
    motion_ = Motion::None;
    velocity_ = {};
}

void ScrollView::startAnimation(Vec2 to, float seconds) {
    motion_ = Motion::Animating;
    animFrom_ = getContentOffset();
    animTo_ = to;
    animSeconds_ = seconds;
    animElapsed_ = 0;
    // An earlier motion or the current touch may have scheduled the step already; a running one is
    // reused.
    if (!isScheduled(kStepKey)) schedule(kStepKey, [this](float dt) { step(dt); });
}

void ScrollView::startDeceleration(Vec2 velocity) {
    motion_ = Motion::Decelerating;
    velocity_ = velocity;
    if (!isScheduled(kStepKey)) schedule(kStepKey, [this](float dt) { step(dt); });
}

void ScrollView::relocate() {
    // An offset within the limits just stops. One left outside by a drag or a flick is animated
    // back to the nearest allowed offset.
    const Vec2 now = getContentOffset(), inside = clampOffset(now);
    if (inside == now) {
        stopScrolling();
        return;
    }
    startAnimation(inside, kBounceSeconds);
}

void ScrollView::step(float dt) {
    // The clock runs only while this step is scheduled. It times the drag samples and has no
    // meaning beyond differences between them.
    clock_ += dt;
    if (motion_ == Motion::Animating) {
        animElapsed_ += dt;
        const float t = std::min(1.f, animElapsed_ / animSeconds_);
        // Starts fast and slows towards the end: at half the time, 1 - 0.5 * 0.5 * 0.5 = 0.875 of
        // the way is done.
        const float eased = 1 - (1 - t) * (1 - t) * (1 - t);
        const bool done = t >= 1;
        // Cleared before the move, so that a delegate starting a new scroll from its callback is
        // not overwritten. The last move uses animTo_ itself, free of rounding.
        if (done) motion_ = Motion::None;
        moveContainer(done ? animTo_ : animFrom_ + (animTo_ - animFrom_) * eased);
    } else if (motion_ == Motion::Decelerating) {
        const Vec2 now = getContentOffset();
        Vec2 next = now + velocity_ * dt;
        const Vec2 inside = clampOffset(next);
        const bool outside = !(inside == next);
        if (outside && !bounceable_) {
            motion_ = Motion::None;
            moveContainer(inside);
        } else {
            // The power makes the decay independent of the frame rate: a step of 1/30 s keeps 0.95
            // squared, about 0.9, the same as two steps of 1/60 s.
            const float keep = std::pow(outside ? kFriction * kOverscrollFriction : kFriction, dt * 60);
            velocity_ = velocity_ * keep;
            moveContainer(next);
            if (velocity_.length() < kStopSpeed) relocate();
        }
    }
    // A finger that is down keeps the step alive, because its samples need the clock.
    if (motion_ == Motion::None && trackedTouch_ < 0) unschedule(kStepKey);
}

// --- Zoom ----------------------------------------------------------------------

float ScrollView::getZoomScale() const { return container_->getScale(); }

void ScrollView::setZoomLimits(float minScale, float maxScale) {
    minScale_ = std::min(minScale, maxScale);
    maxScale_ = std::max(minScale, maxScale);
    // Brings the present scale inside the new limits; nothing is reported if it already is.
    setZoomScale(getZoomScale());
}

void ScrollView::setZoomScale(float scale) {
    scale = clampf(scale, minScale_, maxScale_);
    if (scale == container_->getScaleX() && scale == container_->getScaleY()) return;
    container_->setScale(scale);
    // The limits depend on the scale, so the old offset may now lie outside them. moveContainer()
    // does nothing when the offset stays the same, hence the separate contentOffsetChanged() after
    // it.
    moveContainer(clampOffset(getContentOffset()));
    contentOffsetChanged();
    if (delegate_) delegate_->scrollViewDidZoom(this);
}

// --- Touch ---------------------------------------------------------------------

void ScrollView::registerTouches() {
    if (touchHandler_) return;
    TouchHandler h;
    h.began = [this](const Touch& t) { return touchBegan(t); };
    h.moved = [this](const Touch& t) { touchMoved(t); };
    h.ended = [this](const Touch& t) { touchEnded(t, false); };
    h.cancelled = [this](const Touch& t) { touchEnded(t, true); };
    h.wheel = [this](Vec2 location, float lines) { return wheelScrolled(location, lines); };
    touchHandler_ =
        Director::getInstance()->getTouchDispatcher().addHandler(this, touchPriority_, swallows_, std::move(h));
}

void ScrollView::unregisterTouches() {
    if (touchHandler_) Director::getInstance()->getTouchDispatcher().removeHandler(touchHandler_);
    touchHandler_ = 0;
    // The end of this touch will no longer arrive. Were trackedTouch_ left set, touchBegan() would
    // refuse every later touch.
    if (trackedTouch_ >= 0) {
        trackedTouch_ = -1;
        dragging_ = false;
        forgetPressedChild();
    }
}

void ScrollView::setTouchPriority(int priority) {
    touchPriority_ = priority;
    if (touchHandler_) Director::getInstance()->getTouchDispatcher().setPriority(touchHandler_, priority);
}

void ScrollView::setSwallowsTouches(bool on) {
    if (swallows_ == on) return;
    swallows_ = on;
    if (touchHandler_) {
        // The swallow flag is handed over at registration, so the handler is made anew; a drag in
        // progress is dropped with the old one.
        unregisterTouches();
        registerTouches();
    }
}

void ScrollView::setTouchEnabled(bool on) {
    touchEnabled_ = on;
    if (!on) {
        unregisterTouches();
    } else if (running_) {
        registerTouches();
    }
}

void ScrollView::onEnter() {
    Node::onEnter();
    if (touchEnabled_) registerTouches();
}

void ScrollView::onExit() {
    unregisterTouches();
    Node::onExit();
}

void ScrollView::cleanup() {
    unregisterTouches();
    stopScrolling();
    Node::cleanup();
}

bool ScrollView::isShownOnScreen() const {
    if (!running_) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::containsWorldPoint(Vec2 world) const {
    const Vec2 p = convertToNodeSpace(world);
    return p.x >= 0 && p.y >= 0 && p.x <= contentSize_.width && p.y <= contentSize_.height;
}

Node* ScrollView::childAt(Vec2 world) const {
    const Vec2 p = container_->convertToNodeSpace(world);
    Node* best = nullptr;
    const auto& children = container_->getChildren();
    // The topmost hit: highest z-order, and among equals the latest added.
    for (const auto& child : children) {
        if (!child->isVisible() || !child->boundingBox().containsPoint(p)) continue;
        if (!best || child->getZOrder() >= best->getZOrder()) best = child.get();
    }
    return best;
}

bool ScrollView::wheelScrolled(Vec2 location, float lines) {
    // A finger on the content owns it; the wheel waits.
    if (trackedTouch_ >= 0 || !isShownOnScreen() || !containsWorldPoint(location)) return false;
    stopScrolling();
    // Wheel up shows what is above: a vertical view's top is at its minimum
    // offset, a horizontal view's start at its maximum.
    Vec2 now = getContentOffset();
    // With a step of 40, one line up takes a vertical offset from -500 to -540, nearer the top at,
    // say, -700. A view that scrolls both ways moves vertically.
    const float delta = lines * wheelStep_;
    if (direction_ != Direction::Horizontal) now.y -= delta;
    if (direction_ == Direction::Horizontal) now.x += delta;
    // Clamps at the ends without overscroll. The wheel event counts as handled even if the content
    // could not move.
    setContentOffset(now, false);
    return true;
}

void ScrollView::forgetPressedChild() {
    if (!pressedChild_) return;
    // Emptied before the call, so a nested call finds nothing to release; the local reference
    // keeps the child alive meanwhile.
    Ptr<Node> pressed = std::move(pressedChild_);
    childReleased(pressed.get());
}

bool ScrollView::touchBegan(const Touch& touch) {
    if (trackedTouch_ >= 0 || !isShownOnScreen() || !containsWorldPoint(touch.location)) return false;
    stopScrolling();
    trackedTouch_ = touch.id;
    dragging_ = false;
    // Measured in the view's space, because the container's own space moves along with the drag.
    touchStart_ = convertToNodeSpace(touch.location);
    offsetAtTouch_ = getContentOffset();
    samples_.clear();
    samples_.emplace_back(clock_, offsetAtTouch_);
    // Starts the clock for the samples even though nothing is moving yet.
    if (!isScheduled(kStepKey)) schedule(kStepKey, [this](float dt) { step(dt); });
    pressedChild_ = Ptr<Node>(childAt(touch.location));
    if (pressedChild_) childPressed(pressedChild_.get());
    return true;
}

void ScrollView::touchMoved(const Touch& touch) {
    if (touch.id != trackedTouch_) return;
    const Vec2 delta = convertToNodeSpace(touch.location) - touchStart_;
    if (!dragging_) {
        // Up to this distance the touch may still become a click. Beyond it the child is released
        // and the touch stays a drag until it ends, even if the finger returns.
        if (delta.length() <= clickSlop_) return;
        dragging_ = true;
        forgetPressedChild();
    }
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // Past an end the content follows the finger at half speed (or not at all).
    auto resist = [&](float v, float min, float max) {
        if (v > max) return bounceable_ ? max + (v - max) / 2 : max;
        if (v < min) return bounceable_ ? min + (v - min) / 2 : min;
        return v;
    };
    // Counted from the offset at touch down, not from the last move, so the resistance past an end
    // does not add up. With a maximum of 0, a finger pulling 80 past it shows 40.
    Vec2 target = constrain(offsetAtTouch_ + delta, offsetAtTouch_);
    if (direction_ != Direction::Vertical) target.x = resist(target.x, lo.x, hi.x);
    if (direction_ != Direction::Horizontal) target.y = resist(target.y, lo.y, hi.y);
    moveContainer(target);
    // The trimming below keeps the newest sample that has left the window along with those inside
    // it, so a slow series of moves still has a starting point.
    samples_.emplace_back(clock_, target);
    while (samples_.size() > 2 && clock_ - samples_[1].first > kFlickWindow) samples_.pop_front();
}

void ScrollView::touchEnded(const Touch& touch, bool cancelled) {
    if (touch.id != trackedTouch_) return;
    trackedTouch_ = -1;
    Ptr<Node> clicked;
    // A click needs a touch that did not drag, a child still in this container, and that same
    // child topmost under the finger at the end.
    if (!cancelled && !dragging_ && pressedChild_ && pressedChild_->getParent() == container_.get() &&
        childAt(touch.location) == pressedChild_.get())
        clicked = pressedChild_;
    forgetPressedChild();

    const bool wasDragging = std::exchange(dragging_, false);
    Vec2 velocity;
    // A finger that rested longer than the window before lifting leaves the speed at zero, so the
    // content does not fly off.
    if (wasDragging && !samples_.empty() && clock_ - samples_.back().first <= kFlickWindow) {
        // The oldest sample inside the window (or the last one before it).
        size_t first = 0;
        while (first + 1 < samples_.size() && clock_ - samples_[first + 1].first >= kFlickWindow) ++first;
        // Samples can share one clock value, so the span is at least one frame, which also avoids
        // a division by zero. A move of 30 over 0.1 s gives 300 units a second.
        const double span = std::max(clock_ - samples_[first].first, 1.0 / 60);
        velocity = (samples_.back().second - samples_[first].second) * float(1 / span);
    }
    samples_.clear();
    if (!cancelled && decelerates_ && velocity.length() >= kMinFlickSpeed) {
        startDeceleration(constrain(velocity, {}));
    } else {
        relocate();
    }
    // A flick or a bounce back still needs the step; otherwise nothing does now that the finger is
    // up.
    if (motion_ == Motion::None) unschedule(kStepKey);
    // Runs last, after the release and with the touch state settled, since the handler may change
    // the view. clicked keeps the child alive until then.
    if (clicked) childClicked(clicked.get());
}

void ScrollView::childClicked(Node* child) {
    if (delegate_) delegate_->scrollViewDidClick(this, child);
}

// --- Scroll bar ----------------------------------------------------------------

void ScrollView::setScrollBar(Node* bar, float width) {
    if (scrollBar_) scrollBar_->removeFromParent();
    scrollBar_ = Ptr<Node>(bar);
    scrollBarWidth_ = width;
    // A null bar just takes the old one away.
    if (!bar) return;
    if (bar->getParent()) bar->removeFromParent(false);
    bar->setAnchorPoint({0, 0});
    addChild(bar, kScrollBarZ);
    layoutScrollBar();
}

void ScrollView::setScrollBarColor(Color4B color, float width) {
    auto bar = ColorLayer::create(color, width, width);
    setScrollBar(bar.get(), width);
}

void ScrollView::layoutScrollBar() {
    if (!scrollBar_) return;
    const bool vertical = direction_ != Direction::Horizontal;
    const float view = vertical ? contentSize_.height : contentSize_.width;
    const float content = vertical ? getContainerSize().height * container_->getScaleY()
                                   : getContainerSize().width * container_->getScaleX();
    // Content that fits needs no bar. Past this check the offset range is more than half a unit
    // wide, so the divisions below have a nonzero divisor.
    if (content <= view + 0.5f || view <= 0) {
        scrollBar_->setVisible(false);
        return;
    }
    // The bar takes the share of the view that the view takes of the content: 300 of 1000 gives
    // 90. Very long content would make it tiny, so it is at least twice its width, but not longer
    // than the view.
    const float length = std::min(view, std::max(view * view / content, 2 * scrollBarWidth_));
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset(), now = getContentOffset();
    // 0 at the top (left) end of the content, 1 at the bottom (right) end.
    const float progress =
        vertical ? clampf((now.y - lo.y) / (hi.y - lo.y), 0, 1) : clampf((hi.x - now.x) / (hi.x - lo.x), 0, 1);
    scrollBar_->setVisible(true);
    if (vertical) {
        scrollBar_->setContentSize({scrollBarWidth_, length});
        // y grows upwards, so the top of the content, progress 0, puts the bar at its highest
        // place: 300 - 90 = 210 in that example.
        scrollBar_->setPosition(contentSize_.width - scrollBarWidth_, (view - length) * (1 - progress));
    } else {
        scrollBar_->setContentSize({length, scrollBarWidth_});
        scrollBar_->setPosition((view - length) * progress, 0);
    }
}

// --- Drawing -------------------------------------------------------------------

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    // Laid out at each draw, so a container resized or scaled directly still gets a matching bar.
    layoutScrollBar();
    if (!clips_) {
        Node::visit(renderer, parentToWorld, parentOpacity);
        return;
    }
    const AffineTransform toWorld = parentToWorld * nodeToParentTransform();
    // The clip is the view rectangle in world space. Node::visit() below applies this node's
    // transform itself and so gets the parent's.
    renderer.pushClip(toWorld.applyToRect({0, 0, contentSize_.width, contentSize_.height}));
    Node::visit(renderer, parentToWorld, parentOpacity);
    renderer.popClip();
}

} // namespace glen
