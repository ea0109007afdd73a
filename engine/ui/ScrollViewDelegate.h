// What a scroll view tells its owner. Every call has an empty default so a
// delegate overrides only what it needs.
#pragma once

namespace glen {

class Node;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // The content offset changed (dragging, deceleration, bounce or a set).
    virtual void scrollViewDidScroll(ScrollView* view) {}
    // The zoom scale changed.
    virtual void scrollViewDidZoom(ScrollView* view) {}
    // A touch went down and up on `child` (a child of the container) without
    // turning into a drag.
    virtual void scrollViewDidClick(ScrollView* view, Node* child) {}
};

} // namespace glen
