/*
 * Listens for touches while it is in a running scene and claims those that begin inside area while
 * it is visible.
 */
#include "board/TouchBlocker.h"

#include "input/TouchDispatcher.h"

glen::Ptr<TouchBlocker> TouchBlocker::create(const glen::Rect& area) {
    auto blocker = glen::Ptr<TouchBlocker>::adopt(new TouchBlocker());
    if (!blocker->init()) return {};
    blocker->area = area;
    return blocker;
}

void TouchBlocker::onEnter() {
    glen::Layer::onEnter();
    setTouchEnabled(true, glen::TouchDispatcher::kMenuPriority, true);
}

void TouchBlocker::onExit() {
    setTouchEnabled(false);
    glen::Layer::onExit();
}

bool TouchBlocker::touchBegan(const glen::Touch& touch) {
    // area is in the layer's own coordinates, hence the conversion.
    return isVisible() && area.containsPoint(convertToNodeSpace(touch.location));
}
