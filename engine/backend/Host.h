// A host owns the drawing surface and the clock and feeds the director: one
// frame at a time, with input queued as events in design units. The window
// host and the headless host are siblings behind this interface, so the
// automation driver and the tests run the same way on both.
#pragma once

#include <functional>
#include <string>

#include "core/Geometry.h"

namespace glen {

class Application;

class Host {
public:
    virtual ~Host() = default;

    // Runs the application's launch (the director gets this host's renderer first).
    virtual bool launch(Application& app) = 0;
    // One frame: delivers finished asynchronous work, advances the director by the
    // frame's time and draws. False once the game has ended or the window closed.
    virtual bool step() = 0;
    // Seconds of time one step() passes to the director in the headless host;
    // the window host measures real time.
    virtual double frameTime() const = 0;

    // Input, in design units (the window host also produces these from the mouse).
    virtual void touchDown(Vec2 p);
    virtual void touchMove(Vec2 p);
    virtual void touchUp(Vec2 p);
    virtual void backKey();
    virtual void typeText(const std::string& utf8);
    // The mouse wheel over p: `lines` notches, positive away from the user.
    virtual void wheel(Vec2 p, float lines);

    // Draws the current scene and saves it as PNG.
    virtual bool screenshot(const std::string& path) = 0;

    // Called when the drawing surface is re-created (textures must be uploaded again).
    void setSurfaceRecreatedHandler(std::function<void()> fn) { surfaceRecreated_ = std::move(fn); }

protected:
    std::function<void()> surfaceRecreated_;
};

} // namespace glen
