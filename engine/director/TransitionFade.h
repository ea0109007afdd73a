// Replaces the running scene through a fade: the outgoing scene fades to a
// colour over the first half, the incoming one fades in from it over the
// second. The incoming scene enters at the start (it runs, hidden, during the
// first half) and gets its entrance-finished call when the fade is over.
#pragma once

#include "core/Color.h"
#include "scene/Scene.h"

namespace glen {

class TransitionFade : public Scene {
public:
    static Ptr<TransitionFade> create(float duration, Scene* incoming, Color3B color = Color3B::black());

    bool adoptsOutgoingScene(Scene* outgoing) override;
    bool deliversTransitionFinished() const override { return true; }
    void onEnter() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;

    Scene* incomingScene() const { return in_.get(); }
    Scene* outgoingScene() const { return out_.get(); }

private:
    void step(float dt);
    void retireOutgoing();
    void finish();
    // Whether the director now runs the incoming scene itself.
    bool handedOver() const;
    void releaseInput();

    Ptr<Scene> in_;
    Ptr<Scene> out_;
    Color3B color_;
    double duration_ = 1;
    double elapsed_ = 0;
    bool swapped_ = false;
    bool finished_ = false;
    bool holdingInput_ = false;
};

} // namespace glen
