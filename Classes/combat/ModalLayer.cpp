/*
 * Covers the stage with a dimming layer whose touch handling and hold on the battle's Back key
 * follow its enter and exit.
 */
#include "combat/ModalLayer.h"

#include "board/GameLayer.h"
#include "combat/ResultCommon.h"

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
    // Calling holdBattleBackKey after the layer has entered has no effect until its next entry.
    if (holdsBattleBackKey_)
        if (GameLayer* battle = outcome::battleLayerNear(this)) battle->setKeypadEnabled(false);
}

void ModalLayer::onExit() {
    setTouchEnabled(false);
    ColorLayer::onExit();
}
