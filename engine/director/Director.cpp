/*
 * Steps the engine frame by frame and moves scenes on and off the stage. frame() swaps in a
 * pending scene, lets the scheduler run actions and callbacks, then draws. A replacement requested
 * during that work waits in next_ for the following frame, while finishTransition() changes the
 * running scene at once. The constructor publishes the owned services in EngineContext and the
 * destructor withdraws them.
 */
#include "director/Director.h"

#include <algorithm>

#include "actions/ActionManager.h"
#include "core/EngineContext.h"
#include "core/Scheduler.h"
#include "input/KeyDispatcher.h"
#include "input/TouchDispatcher.h"
#include "render/Renderer.h"
#include "scene/Scene.h"

namespace glen {

Director* Director::getInstance() { return EngineContext::current().director; }

Director* Director::peek() {
    EngineContext* engine = EngineContext::peek();
    return engine ? engine->director : nullptr;
}

void Director::shutdown() {
    next_.reset();
    setOverlay(nullptr);
    if (running_) {
        Ptr<Scene> old = std::move(running_);
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()), actions_(std::make_unique<ActionManager>()),
      touches_(std::make_unique<TouchDispatcher>()), keys_(std::make_unique<KeyDispatcher>()) {
    scheduler_->setSystemUpdate([this](float dt) { actions_->update(dt); });
    fit_.update();
    EngineContext& engine = EngineContext::current();
    engine.scheduler = scheduler_.get();
    engine.actions = actions_.get();
    engine.touches = touches_.get();
    engine.keys = keys_.get();
    engine.screenFit = &fit_;
}

Director::~Director() {
    // Clears the entries only while they are still this director's, so one that has since taken
    // its place keeps its own.
    if (EngineContext* engine = EngineContext::peek(); engine && engine->scheduler == scheduler_.get()) {
        engine->scheduler = nullptr;
        engine->actions = nullptr;
        engine->touches = nullptr;
        engine->keys = nullptr;
        engine->screenFit = nullptr;
        engine->renderer = nullptr;
    }
}

void Director::setRenderer(Renderer* renderer) {
    renderer_ = renderer;
    EngineContext::current().renderer = renderer;
}

void Director::runWithScene(Scene* scene) {
    if (running_) {
        replaceScene(scene);
        return;
    }
    next_ = Ptr<Scene>(scene);
    swapScene();
}

// A second call before the next frame overrides the first, whose scene is then not entered.
void Director::replaceScene(Scene* scene) { next_ = Ptr<Scene>(scene); }

void Director::swapScene() {
    Ptr<Scene> incoming = std::move(next_);
    if (!incoming) return;
    touches_->cancelAll();
    Ptr<Scene> outgoing = std::move(running_);
    // Set before the exit calls, so an unfinished outgoing fade sees that its own incoming scene
    // is not the one running and takes it out too.
    running_ = incoming;
    // A transition scene takes over the outgoing scene and ends its life itself.
    if (outgoing && !incoming->adoptsOutgoingScene(outgoing.get())) {
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        outgoing->cleanup();
    }
    incoming->onEnter();
    if (!incoming->deliversTransitionFinished()) incoming->onEnterTransitionDidFinish();
}

void Director::setOverlay(Node* overlay) {
    if (overlay_) {
        overlay_->onExit();
        overlay_->cleanup();
    }
    overlay_ = Ptr<Node>(overlay);
    if (overlay_) overlay_->onEnter();
}

void Director::setFrameSize(Size pixels) {
    fit_.frame = pixels;
    fit_.update();
    if (renderer_) renderer_->setScreenFit(fit_);
}

void Director::setDesignResolution(Size design) {
    fit_.design = design;
    fit_.update();
    if (renderer_) renderer_->setScreenFit(fit_);
}

void Director::finishTransition(Scene* transition, Scene* incoming) {
    // A transition that another scene change has already replaced must not put its scene on the
    // stage.
    if (running_.get() != transition) return;
    Ptr<Scene> keep = std::move(running_);
    // Set before onExit(), because a fade asks there whether its incoming scene is the running one
    // and would otherwise take it out as well. The scene is not entered here: the fade did that at
    // its start.
    running_ = Ptr<Scene>(incoming);
    keep->onExit();
    keep->cleanup();
}

void Director::frame(double dt, bool draw) {
    // A pending scene stays pending until animation starts again.
    if (!animating_) return;
    // Counted first, so that everything a frame does sees that frame's number.
    ++frames_;
    EngineContext::current().framesDrawn = draw;
    if (next_) swapScene();
    if (!paused_) {
        scheduler_->update(static_cast<float>(dt));
        // Unscaled time: at time scale 2 a dt of 0.02 moves timers by 0.04 but elapsed_ by 0.02.
        elapsed_ += dt;
    }
    if (draw) render();
}

void Director::render(bool present) {
    if (!renderer_) return;
    renderer_->setScreenFit(fit_);
    renderer_->beginFrame();
    if (running_) running_->visit(*renderer_, AffineTransform::identity(), 255);
    if (overlay_) overlay_->visit(*renderer_, AffineTransform::identity(), 255);
    renderer_->endFrame(present);
}

} // namespace glen
