#include "director/TransitionFade.h"

#include <algorithm>

#include "director/Director.h"
#include "input/TouchDispatcher.h"
#include "render/Renderer.h"

namespace glen {
namespace {
constexpr double kEpsilon = 1e-6;
}

Ptr<TransitionFade> TransitionFade::create(float duration, Scene* incoming, Color3B color) {
    if (!incoming) return {};
    auto t = makePtr<TransitionFade>();
    if (!t->init()) return {};
    t->in_ = Ptr<Scene>(incoming);
    t->color_ = color;
    t->duration_ = std::max(0.0f, duration);
    return t;
}

bool TransitionFade::adoptsOutgoingScene(Scene* outgoing) {
    out_ = Ptr<Scene>(outgoing);
    return true;
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    if (out_) out_->onExitTransitionDidStart();
    in_->onEnter();
    // Taps during the fade would reach both scenes and could start another change.
    Director::getInstance()->getTouchDispatcher().hold();
    holdingInput_ = true;
    schedule("transition", [this](float dt) { step(dt); });
}

void TransitionFade::releaseInput() {
    if (!holdingInput_) return;
    holdingInput_ = false;
    if (Director* d = Director::peek()) d->getTouchDispatcher().release();
}

void TransitionFade::step(float dt) {
    elapsed_ += dt;
    if (!swapped_ && elapsed_ + kEpsilon >= duration_ / 2) {
        swapped_ = true;
        retireOutgoing();
    }
    if (elapsed_ + kEpsilon >= duration_) finish();
}

void TransitionFade::retireOutgoing() {
    if (!out_) return;
    Ptr<Scene> out = std::move(out_);
    out->onExit();
    out->cleanup();
}

void TransitionFade::finish() {
    if (finished_) return;
    finished_ = true;
    unschedule("transition");
    releaseInput();
    Ptr<TransitionFade> keep(this);
    Ptr<Scene> in = in_;
    Director::getInstance()->finishTransition(this, in.get());
    // A fade that another scene change has replaced hands nothing over: its
    // incoming scene is already on its way out with it.
    if (handedOver()) in->onEnterTransitionDidFinish();
}

bool TransitionFade::handedOver() const { return in_ && Director::getInstance()->getRunningScene() == in_.get(); }

void TransitionFade::onExitTransitionDidStart() {
    Scene::onExitTransitionDidStart();
    if (in_ && in_->isRunning() && !handedOver()) in_->onExitTransitionDidStart();
}

void TransitionFade::onExit() {
    // Ended before it handed the stage over (the director was reset, or a new
    // scene change replaced this fade, even one that came after the fade's
    // own end): both of its scenes leave with it.
    releaseInput();
    retireOutgoing();
    if (in_ && in_->isRunning() && !handedOver()) {
        in_->onExit();
        in_->cleanup();
    }
    Scene::onExit();
}

void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    const double half = duration_ / 2;
    Scene* shown = swapped_ ? in_.get() : out_.get();
    if (shown) shown->visit(renderer, parentToWorld, parentOpacity);
    double cover = half > 0 ? (swapped_ ? 1 - (elapsed_ - half) / half : elapsed_ / half) : 1;
    cover = std::clamp(cover, 0.0, 1.0);
    const Size s = Director::getInstance()->getWinSize();
    renderer.drawSolid({0, 0, s.width, s.height}, parentToWorld,
                       {color_.r, color_.g, color_.b, static_cast<uint8_t>(cover * 255 + 0.5)});
}

} // namespace glen
