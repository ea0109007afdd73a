/*
 * Gives a node the design area as its size and connects it to the touch and Back-key dispatchers,
 * with a variant that draws a solid fill. The dispatcher's number for the touch handler is kept in
 * touchHandler_, where 0 means none, and its callbacks forward to the virtual touch methods. Both
 * registrations hold the raw layer pointer, so they must be gone before the layer is.
 */
#include "scene/Layer.h"

#include "core/EngineContext.h"
#include "input/KeyDispatcher.h"
#include "input/TouchDispatcher.h"
#include "render/Renderer.h"
#include "render/ScreenFit.h"

namespace glen {
namespace {
// Layers fill the design area: game code lays out in design units.
Size designSize() { return EngineContext::current().screenFit->design; }
} // namespace

Ptr<Layer> Layer::create() { return makeRef<Layer>(); }

bool Layer::init() {
    setContentSize(designSize());
    return true;
}

Layer::~Layer() {
    // Clean-up leaves the Back listener in place, so it is taken out here. The engine may already
    // be gone, hence peek and the null tests.
    if (EngineContext* engine = EngineContext::peek(); engine && engine->keys) engine->keys->removeBackListener(this);
}

void Layer::setTouchEnabled(bool on, int priority, bool swallows) {
    auto& dispatcher = *EngineContext::current().touches;
    // Dropping the old handler first lets a second call change the priority or swallowing without
    // leaving two handlers.
    if (touchHandler_) {
        dispatcher.removeHandler(touchHandler_);
        touchHandler_ = 0;
    }
    if (!on) return;
    TouchHandler h;
    h.began = [this](const Touch& t) { return touchBegan(t); };
    h.moved = [this](const Touch& t) { touchMoved(t); };
    h.ended = [this](const Touch& t) { touchEnded(t); };
    h.cancelled = [this](const Touch& t) { touchCancelled(t); };
    touchHandler_ = dispatcher.addHandler(this, priority, swallows, std::move(h));
}

void Layer::cleanup() {
    Node::cleanup();
    // Node::cleanup has already removed the handler; a number left here would make isTouchEnabled
    // report true.
    touchHandler_ = 0;
}

void Layer::setKeypadEnabled(bool on) {
    auto& keys = *EngineContext::current().keys;
    keypad_ = on;
    if (on) {
        keys.addBackListener(this, [this] { keyBackClicked(); });
    } else {
        keys.removeBackListener(this);
    }
}

Ptr<ColorLayer> ColorLayer::create(Color4B color) {
    Size s = designSize();
    return create(color, s.width, s.height);
}

Ptr<ColorLayer> ColorLayer::create(Color4B color, float width, float height) {
    auto layer = makePtr<ColorLayer>();
    if (!layer->init(color, width, height)) return {};
    return layer;
}

bool ColorLayer::init() {
    Size s = designSize();
    return init({0, 0, 0, 0}, s.width, s.height);
}

bool ColorLayer::init(Color4B color, float width, float height) {
    Layer::init();
    setContentSize({width, height});
    color_ = {color.r, color.g, color.b};
    opacity_ = color.a;
    // With a fill opacity of 128 under a parent at 255, children are still drawn at 255.
    cascadeOpacity_ = false;
    return true;
}

void ColorLayer::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    renderer.drawSolid({0, 0, contentSize_.width, contentSize_.height}, toWorld,
                       {color_.r, color_.g, color_.b, opacity});
}

} // namespace glen
