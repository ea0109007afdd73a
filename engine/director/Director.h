// The director runs one scene at a time, drives the frame (scheduler, actions,
// drawing) and owns the engine-wide services that belong to the frame: the
// scheduler, the action manager, the touch and key dispatchers and the screen
// fit. Hosts call frame() once per displayed frame with the frame's time.
#pragma once

#include <memory>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "render/ScreenFit.h"

namespace glen {

class ActionManager;
class KeyDispatcher;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TouchDispatcher;

class Director {
public:
    // The current engine's director.
    static Director* getInstance();
    // The director if an engine exists (for destructors that may run at shutdown).
    static Director* peek();
    ~Director();

    Scheduler& getScheduler() { return *scheduler_; }
    ActionManager& getActionManager() { return *actions_; }
    TouchDispatcher& getTouchDispatcher() { return *touches_; }
    KeyDispatcher& getKeyDispatcher() { return *keys_; }

    // Scenes. Replacing takes effect at the start of the next frame.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    // The scene that will run from the next frame, if a replacement is pending.
    Scene* getNextScene() const { return next_.get(); }

    // Pause stops timers and actions (input still arrives).
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    // Animation off: no frames are updated or drawn (the app is in the background).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Asks the host to quit after this frame.
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }

    // Screen fit.
    void setFrameSize(Size pixels);
    void setDesignResolution(Size design);
    const ScreenFit& screenFit() const { return fit_; }
    // Always the design resolution: game code lays out in design units.
    Size getWinSize() const { return fit_.design; }
    Size getVisibleSize() const { return fit_.design; }
    Vec2 getVisibleOrigin() const { return {}; }

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }
    bool isDisplayingStats() const { return stats_; }

    // A node drawn above every scene and kept across scene changes (the desktop
    // host's dialogs and toasts). It is running, so its touch handlers and actions work.
    void setOverlay(Node* overlay);
    Node* getOverlay() const { return overlay_.get(); }

    // The drawing surface; the host attaches it. Without one frames update but do not draw.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return renderer_; }

    // One frame: swap in a pending scene, advance time by dt unless paused, draw
    // (unless `draw` is false: simulations and logic tests skip the drawing).
    void frame(double dt, bool draw = true);
    // A transition hands the stage to its incoming scene.
    void finishTransition(Scene* transition, Scene* incoming);
    // Draws the running scene without advancing time; `present` false leaves
    // the frame unshown so that it can be read back (screenshots).
    void render(bool present = true);
    uint64_t frameCount() const { return frames_; }
    // Seconds of virtual time the director has run (sum of dt while not paused).
    double elapsed() const { return elapsed_; }

private:
    friend class Engine;
    Director();
    // Ends the running scene and drops the pending one and the overlay, while
    // the director is still reachable from the nodes being destroyed.
    void shutdown();
    void swapScene();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<TouchDispatcher> touches_;
    std::unique_ptr<KeyDispatcher> keys_;
    Ptr<Scene> running_;
    Ptr<Scene> next_;
    Ptr<Node> overlay_;
    ScreenFit fit_;
    Renderer* renderer_ = nullptr;
    double interval_ = 1.0 / 60;
    double elapsed_ = 0;
    uint64_t frames_ = 0;
    bool paused_ = false;
    bool animating_ = true;
    bool ended_ = false;
    bool stats_ = false;
};

} // namespace glen
