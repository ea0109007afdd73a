// A window onto a larger container node. The container holds the content and
// moves under the view: its position is the content offset. The user drags it
// with one finger; past the ends it follows at half speed and bounces back when
// released, and a flick can carry on with deceleration. A touch that goes down
// and up on a child of the container without moving further than the click
// slop clicks that child. The content is clipped to the view rectangle; an
// optional scroll bar shows the visible fraction and the position.
//
// Offsets: (0, 0) puts the container's bottom-left corner on the view's. A
// vertical view is at its top at minContainerOffset() and at its bottom at
// maxContainerOffset(); content shorter than the view sits at the top.
#pragma once

#include <deque>

#include "scene/Node.h"
#include "ui/ScrollViewDelegate.h"

namespace glen {

struct Touch;

class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal, Both };

    // `container` null makes an empty container node of the view's size.
    static Ptr<ScrollView> create(Size viewSize, Node* container = nullptr);
    bool init() override { return init({0, 0}, nullptr); }
    bool init(Size viewSize, Node* container);

    // --- Geometry ----------------------------------------------------------
    void setViewSize(Size size);
    Size getViewSize() const { return contentSize_; }
    // The view's own content size is its view size.
    void setContentSize(Size size) override { setViewSize(size); }
    void setContainer(Node* container);
    Node* getContainer() const { return container_.get(); }
    // Shorthand for the container's content size, which bounds the scrolling.
    void setContainerSize(Size size);
    Size getContainerSize() const;
    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    // --- Offset ------------------------------------------------------------
    Vec2 getContentOffset() const;
    // Clamped to the limits. Animated moves take kAnimationSeconds.
    void setContentOffset(Vec2 offset, bool animated = false);
    void setContentOffsetInDuration(Vec2 offset, float seconds);
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // Stops an animation, deceleration or bounce in progress where it is.
    void stopScrolling();
    bool isScrolling() const { return motion_ != Motion::None; }

    // --- Zoom --------------------------------------------------------------
    // The container's scale, clamped to [min, max]; the offset is re-clamped.
    void setZoomScale(float scale);
    float getZoomScale() const;
    void setZoomLimits(float minScale, float maxScale);

    // --- Behaviour ---------------------------------------------------------
    // Not owned: a delegate that goes away first sets it back to null.
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }
    // Past-the-end dragging and bouncing back (on by default); off clamps.
    void setBounceable(bool on) { bounceable_ = on; }
    bool isBounceable() const { return bounceable_; }
    // Flicks carry on and slow down (on by default).
    void setDecelerationEnabled(bool on) { decelerates_ = on; }
    bool isDecelerationEnabled() const { return decelerates_; }
    // How far (design units) a touch may move and still click.
    void setClickSlop(float units) { clickSlop_ = units; }
    float getClickSlop() const { return clickSlop_; }
    void setClippingToBounds(bool on) { clips_ = on; }
    bool isClippingToBounds() const { return clips_; }
    // Touches that begin inside the view are claimed and, by default, swallowed.
    void setTouchPriority(int priority);
    int getTouchPriority() const { return touchPriority_; }
    void setSwallowsTouches(bool on);
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    bool isDragging() const { return dragging_; }
    // How far (design units) one notch of the mouse wheel moves the content.
    void setWheelStep(float units) { wheelStep_ = units; }
    float getWheelStep() const { return wheelStep_; }

    // --- Scroll bar --------------------------------------------------------
    // `bar` (for example a nine-slice sprite) is sized to `width` by the
    // visible fraction of the view and placed along the right edge (the bottom
    // edge for a horizontal view); it is hidden while everything fits. Null
    // removes the bar.
    void setScrollBar(Node* bar, float width);
    // A plain solid bar.
    void setScrollBarColor(Color4B color, float width);
    Node* getScrollBar() const { return scrollBar_.get(); }

    static constexpr float kDefaultClickSlop = 10;
    static constexpr float kDefaultWheelStep = 60;
    static constexpr float kAnimationSeconds = 0.15f;
    static constexpr float kBounceSeconds = 0.2f;

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    ~ScrollView() override;

protected:
    // Hooks for views built on this one (a table view highlights its cells).
    // A touch went down on `child`.
    virtual void childPressed(Node* child) {}
    // The touch on `child` ended, was cancelled or became a drag.
    virtual void childReleased(Node* child) {}
    // The touch on `child` clicked it; by default tells the delegate.
    virtual void childClicked(Node* child);
    // The container moved (before the delegate hears of it).
    virtual void contentOffsetChanged() {}
    // Forgets the child under the current touch (after the content was rebuilt).
    void forgetPressedChild();

private:
    enum class Motion { None, Animating, Decelerating };

    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch, bool cancelled);
    bool wheelScrolled(Vec2 location, float lines);
    void registerTouches();
    void unregisterTouches();

    Vec2 clampOffset(Vec2 offset) const;
    // Moves the container without clamping and tells whoever listens.
    void moveContainer(Vec2 offset);
    // Keeps only the components the direction allows to change.
    Vec2 constrain(Vec2 moved, Vec2 from) const;
    Node* childAt(Vec2 world) const;
    bool containsWorldPoint(Vec2 world) const;
    bool isShownOnScreen() const;
    void startAnimation(Vec2 to, float seconds);
    void startDeceleration(Vec2 velocity);
    void relocate(); // back inside the limits, animated
    void step(float dt);
    void layoutScrollBar();

    Ptr<Node> container_;
    ScrollViewDelegate* delegate_ = nullptr;
    Direction direction_ = Direction::Vertical;
    bool bounceable_ = true;
    bool decelerates_ = true;
    bool clips_ = true;
    float clickSlop_ = kDefaultClickSlop;
    float wheelStep_ = kDefaultWheelStep;
    float minScale_ = 0.5f, maxScale_ = 2;

    // Touch.
    bool touchEnabled_ = true;
    int touchPriority_ = 0;
    bool swallows_ = true;
    int touchHandler_ = 0;
    int trackedTouch_ = -1;
    bool dragging_ = false;
    Vec2 touchStart_;
    Vec2 offsetAtTouch_;
    Ptr<Node> pressedChild_;
    // Recent (time, offset) samples of the drag, for the flick's speed.
    std::deque<std::pair<double, Vec2>> samples_;
    double clock_ = 0;

    // Motion after the finger.
    Motion motion_ = Motion::None;
    Vec2 animFrom_, animTo_;
    float animSeconds_ = 0, animElapsed_ = 0;
    Vec2 velocity_;

    Ptr<Node> scrollBar_;
    float scrollBarWidth_ = 0;
};

} // namespace glen
