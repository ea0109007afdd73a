// The host an Android activity drives: its renderer thread calls step() once a
// frame and forwards the touches, the Back key, pause and resume and the size
// of its surface. The engine draws with SDL's software renderer into a pixel
// buffer of the surface's size, which the activity copies to the screen (and a
// test reads back). Frame time is the real time between two steps.
//
// Every call comes from the one thread that runs the engine: the activity
// queues its input onto the renderer thread, as it must for the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/Host.h"

struct SDL_Surface;

namespace glen {

class Renderer;

class AndroidHost : public Host {
public:
    // Android's key code of the Back key.
    static constexpr int kKeycodeBack = 4;

    AndroidHost(int width, int height);
    ~AndroidHost() override;

    bool launch(Application& app) override;
    bool step() override;
    double frameTime() const override { return lastFrame_; }
    bool screenshot(const std::string& path) override;

    // The surface has a new size: drawing goes to a new buffer and every
    // texture is uploaded again; the scenes stay as they are.
    void resize(int width, int height);

    // Touches in surface pixels (origin top-left), with the pointer ids Android gives.
    void touchBegan(int id, float x, float y);
    void touchMoved(int id, float x, float y);
    void touchEnded(int id, float x, float y);
    void touchCancelled(int id, float x, float y);
    // True when the key is one the game handles (only Back).
    bool keyDown(int keyCode);

    // The activity went to the background and came back. Pausing drops the
    // touches in progress; the first frame after resuming passes no time.
    void pause();
    void resume();

    int width() const;
    int height() const;
    // The last drawn frame as 0xAARRGGBB pixels, row by row from the top;
    // false when `out` cannot hold width() × height() of them.
    bool readPixels(uint32_t* out, size_t count) const;

private:
    bool makeSurface(int width, int height);
    Vec2 toDesign(float x, float y) const;

    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Application* app_ = nullptr;
    uint64_t lastTicks_ = 0;
    double lastFrame_ = 1.0 / 60;
    bool restartClock_ = true;
    bool paused_ = false;
};

} // namespace glen
