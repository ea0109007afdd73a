// The desktop host: an SDL window (portrait, scaled to fit the screen,
// resizable, letterboxed by the show-all fit), real-time frames at the
// director's frame interval, the accelerated renderer with the software one as
// fallback. The mouse is the touch, Escape (and the Android back button where
// SDL reports one) is the Back key; minimising and restoring the window are
// background and foreground.
#pragma once

#include <cstdint>
#include <memory>

#include "backend/Host.h"

struct SDL_Window;

namespace glen {

class Renderer;

class WindowHost : public Host {
public:
    WindowHost();
    ~WindowHost() override;

    // False (logged) when no window or renderer could be made.
    bool open(const char* title);
    bool launch(Application& app) override;
    bool step() override;
    double frameTime() const override { return lastFrame_; }
    bool screenshot(const std::string& path) override;

    // Launches the application and runs frames until the game ends or the window closes.
    int run(Application& app);
    // Whether step() waits out the rest of the frame interval (on unless a
    // caller paces the frames itself, as a browser page does).
    void setPaced(bool paced) { paced_ = paced; }
    // A fixed time for every frame instead of the real time between frames
    // (0, the default: real time), and whether frames are drawn (on by
    // default). A browser test plays frame by frame as the headless host does.
    void setFixedFrameTime(double seconds) { fixedFrame_ = seconds; }
    void setDrawing(bool draw) { draw_ = draw; }

private:
    void handleEvents();
    void updateFrameSize();
    Vec2 mouseToDesign(int x, int y) const;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Application* app_ = nullptr;
    uint64_t lastTicks_ = 0;
    double lastFrame_ = 1.0 / 60;
    bool quit_ = false;
    bool mouseDown_ = false;
    bool background_ = false;
    bool shownFirstFrame_ = false;
    bool paced_ = true;
    bool draw_ = true;
    double fixedFrame_ = 0;
};

} // namespace glen
