// A full-screen node that game screens derive from. A layer can take touches
// (one targeted handler at a priority of its choosing) and the Back key, each
// switched on and off by the layer itself.
#pragma once

#include "input/Touch.h"
#include "scene/Node.h"

namespace glen {

class Layer : public Node {
public:
    static Ptr<Layer> create();
    bool init() override;

    // Registers the layer's touch handler: touchBegan decides whether the layer
    // claims a touch; a swallowing layer hides claimed touches from handlers
    // served after it.
    void setTouchEnabled(bool on, int priority = 0, bool swallows = false);
    bool isTouchEnabled() const { return touchHandler_ != 0; }
    virtual bool touchBegan(const Touch& touch) { return false; }
    virtual void touchMoved(const Touch& touch) {}
    virtual void touchEnded(const Touch& touch) {}
    virtual void touchCancelled(const Touch& touch) {}

    // Back-key handling: while on, keyBackClicked runs when the Back key is pressed.
    void setKeypadEnabled(bool on);
    bool isKeypadEnabled() const { return keypad_; }
    virtual void keyBackClicked() {}

    // Clean-up drops the touch handler with the rest of the node's hooks.
    void cleanup() override;
    ~Layer() override;

protected:
    int touchHandler_ = 0;
    bool keypad_ = false;
};

// A layer filled with one colour.
class ColorLayer : public Layer {
public:
    static Ptr<ColorLayer> create(Color4B color);
    static Ptr<ColorLayer> create(Color4B color, float width, float height);
    bool init() override;
    bool init(Color4B color, float width, float height);
    void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) override;
};

} // namespace glen
