#include "desktop/WindowHost.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "core/CompletionQueue.h"
#include "core/Log.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "input/KeyDispatcher.h"
#include "render/Renderer.h"
#include "render/TextureCache.h"

namespace glen {

WindowHost::WindowHost() = default;

// Order matters: textures and scenes depend on the renderer, and the renderer draws into the
// window, so they go in that order. The window is null when open() failed early or never ran.
WindowHost::~WindowHost() {
    Engine::current().releaseSurface();
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool WindowHost::open(const char* title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("cannot start the video system: %s", SDL_GetError());
        return false;
    }
    Director* director = Director::getInstance();
    const Size design = director->getWinSize();
    // Default to the design size, shrunk to fit the usable screen height (a
    // page's canvas keeps the design size: the page scales it to fit).
    int w = int(design.width), h = int(design.height);
    SDL_Rect usable;
#ifdef __EMSCRIPTEN__
    const bool shrink = false;
#else
    const bool shrink = true;
#endif
    if (shrink && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && h > usable.h - 40) {
        const float s = float(usable.h - 40) / float(h);
        w = std::max(1, int(w * s));
        h = std::max(1, int(h * s));
    }
#ifdef __EMSCRIPTEN__
    // Resizable, SDL would size the canvas to the page; the page's style
    // scales the canvas instead, so it always holds the design area.
    const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
#else
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        log("cannot open a window: %s", SDL_GetError());
        return false;
    }
    SDL_Renderer* sdl = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl) {
        log("accelerated renderer unavailable (%s); using the software renderer", SDL_GetError());
        sdl = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl) {
        log("cannot create a renderer: %s", SDL_GetError());
        return false;
    }
    renderer_ = std::make_unique<Renderer>(sdl, true);
    director->setRenderer(renderer_.get());
    updateFrameSize();
    director->getKeyDispatcher().setFocusObserver([](bool focused) {
        if (focused) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    });
    SDL_StopTextInput();
    return true;
}

void WindowHost::updateFrameSize() {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_->sdl(), &pw, &ph);
    Director::getInstance()->setFrameSize({float(pw), float(ph)});
}

Vec2 WindowHost::mouseToDesign(int x, int y) const {
    // Mouse coordinates are in window points; the renderer may have more pixels (HiDPI).
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_->sdl(), &pw, &ph);
    // With a window 400 points wide and an output of 800 pixels, x = 100 becomes 100 * 800 / 400 =
    // 200. The lower bound of 1 avoids dividing by zero.
    const Vec2 pixel{float(x) * pw / std::max(1, ww), float(y) * ph / std::max(1, wh)};
    return Director::getInstance()->screenFit().pixelToDesign(pixel);
}

bool WindowHost::launch(Application& app) {
    app_ = &app;
    // The first step() measures from here, so time spent launching counts toward its frame, up to
    // the limit there.
    lastTicks_ = SDL_GetPerformanceCounter();
    return app.applicationDidFinishLaunching();
}

void WindowHost::handleEvents() {
    SDL_Event e;
    auto& keys = Director::getInstance()->getKeyDispatcher();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = true;
                touchDown(mouseToDesign(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) touchMove(mouseToDesign(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                touchUp(mouseToDesign(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Fractions of a notch come from touchpads; the event says where the pointer was.
            float lines = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
            wheel(mouseToDesign(e.wheel.mouseX, e.wheel.mouseY), lines);
            break;
        }
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) backKey();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) keys.backspace();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) keys.returnKey();
            break;
        case SDL_TEXTINPUT: keys.text(e.text.text); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateFrameSize();
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !background_) {
                background_ = true;
                if (app_) app_->applicationDidEnterBackground();
            }
            if (e.window.event == SDL_WINDOWEVENT_RESTORED && background_) {
                background_ = false;
                if (app_) app_->applicationWillEnterForeground();
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            if (surfaceRecreated_) surfaceRecreated_();
            break;
        default: break;
        }
    }
}

bool WindowHost::step() {
    handleEvents();
    Director* director = Director::getInstance();
    if (quit_ || director->hasEnded()) return false;
    CompletionQueue::instance().deliverReady();
    const uint64_t now = SDL_GetPerformanceCounter();
    if (!shownFirstFrame_) {
        // The first frame shows the scene as it starts, before any time
        // passes: what its first moment does at once (the title's loading
        // starts 0.01 s in, its sounds preloaded synchronously) comes after
        // a picture is on the screen, not before it.
        shownFirstFrame_ = true;
        lastTicks_ = now;
        director->frame(0);
        return true;
    }
    const double dt = double(now - lastTicks_) / double(SDL_GetPerformanceFrequency());
    lastTicks_ = now;
    // A long stall (a dragged window, a breakpoint) must not fast-forward the game.
    lastFrame_ = fixedFrame_ > 0 ? fixedFrame_ : std::clamp(dt, 0.0, 0.1);
    director->frame(lastFrame_, draw_);
    // Pace to the frame interval when vsync does not (a page is paced by the browser).
    if (!paced_) return true;
    const double interval = director->getAnimationInterval();
    const double spent = double(SDL_GetPerformanceCounter() - now) / double(SDL_GetPerformanceFrequency());
    if (spent < interval) SDL_Delay(Uint32((interval - spent) * 1000));
    return true;
}

int WindowHost::run(Application& app) {
    if (!launch(app)) return 1;
    while (step()) {}
    return 0;
}

bool WindowHost::screenshot(const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_->sdl(), &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    Director::getInstance()->render(false);
    // Pixels must be read before presenting, which leaves the back buffer undefined. The PNG is
    // written only if the read succeeded.
    bool ok = SDL_RenderReadPixels(renderer_->sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
              IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log("screenshot %s failed: %s", path.c_str(), SDL_GetError());
    SDL_FreeSurface(s);
    SDL_RenderPresent(renderer_->sdl());
    return ok;
}

} // namespace glen
