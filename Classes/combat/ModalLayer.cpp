#include "combat/ModalLayer.h"

using namespace glen;

bool ModalLayer::initModal(int touchPriority, uint8_t opacity) {
    if (!ColorLayer::init(Color4B{0, 0, 0, 255}, 640, 1136)) return false;
    setOpacity(opacity);
    touchPriority_ = touchPriority;
    return true;
}

void ModalLayer::onEnter() {
    ColorLayer::onEnter();
    setTouchEnabled(true, touchPriority_, true);
}

void ModalLayer::onExit() {
    setTouchEnabled(false);
    ColorLayer::onExit();
}
