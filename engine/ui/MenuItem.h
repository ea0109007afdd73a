// The base of every menu button. A menu drives its items through three hooks
// that subclasses extend (call the base version too): selected() when a
// finger goes down on the item or comes back onto it, unselected() when the
// finger leaves it or lifts, and activate() when it lifts inside, which runs
// the item's callback. A disabled item is skipped by its menu. The item's
// touch area is its content rectangle in its own space. A bare item draws
// nothing: with a content size it makes an invisible touch area.
#pragma once

#include <functional>

#include "scene/Node.h"

namespace glen {

class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem*)>;

    static Ptr<MenuItem> create(Callback callback = {});
    bool init() override { return init(Callback{}); }
    virtual bool init(Callback callback);

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    bool hasCallback() const { return bool(callback_); }

    virtual void selected();
    virtual void unselected();
    // Runs the callback when the item is enabled.
    virtual void activate();

    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }

    // The touch area in the item's own space.
    Rect rect() const { return {0, 0, contentSize_.width, contentSize_.height}; }
    bool containsWorldPoint(Vec2 world) const { return rect().containsPoint(convertToNodeSpace(world)); }

protected:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

} // namespace glen
