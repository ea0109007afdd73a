// The engine without a window: the SDL software renderer draws into an
// offscreen surface the size of the design area, audio goes to SDL's dummy
// driver, and a virtual clock advances exactly one frame time per step, as
// fast as the machine allows. Before each frame it waits for the texture
// decodes and HTTP transfers in flight and delivers their completions in
// request order, so a run is repeatable.
#pragma once

#include <memory>

#include "backend/Host.h"

struct SDL_Surface;

namespace glen {

class Renderer;

class HeadlessHost : public Host {
public:
    // Nobody sees the frames, so by default they are drawn only when asked
    // (screenshots, renderNow); `drawEveryFrame` draws each one (benchmarks of drawing).
    explicit HeadlessHost(bool drawEveryFrame = false);
    ~HeadlessHost() override;

    bool launch(Application& app) override;
    bool step() override;
    double frameTime() const override { return frameTime_; }
    bool screenshot(const std::string& path) override;

    // Runs n frames (stops early when the game ends).
    void stepFrames(int n);
    // Runs as many frames as `seconds` of virtual time take (rounded to the nearest frame).
    void advance(double seconds);
    // A tap: down, one frame, up, one frame.
    void tap(Vec2 p);

    // Reads a pixel of the last drawn frame, in design units (origin bottom-left).
    uint32_t pixelAt(Vec2 designPoint) const; // 0xRRGGBBAA
    // Draws the current scene into the offscreen surface without advancing time.
    void renderNow();
    SDL_Surface* surface() const { return surface_; }

    // Simulates the app going to the background and coming back.
    void enterBackground();
    void enterForeground();
    // Simulates the loss and re-creation of the drawing surface.
    void recreateSurface();

private:
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Application* app_ = nullptr;
    double frameTime_ = 1.0 / 60;
    bool draw_;
};

} // namespace glen
