/*
 * Draws the engine into an in-memory SDL surface and feeds it time, touches and the Back key. A
 * new size builds a fresh surface and renderer as a pair; the current pair is replaced only once
 * both exist. Each step delivers finished background work, measures the time since the last step
 * and runs one director frame, after which the pixels can be copied out. Launching and resuming
 * restart the clock, and the paused flag gates touches going down, moving or ending, and the Back
 * key.
 */
#include "android/AndroidHost.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "core/CompletionQueue.h"
#include "core/Log.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "input/TouchDispatcher.h"
#include "render/Renderer.h"
#include "render/TextureCache.h"

namespace glen {

AndroidHost::AndroidHost(int width, int height) {
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    if (makeSurface(width, height)) Director::getInstance()->setFrameSize({float(width), float(height)});
}

AndroidHost::~AndroidHost() {
    // Textures belong to this host's renderer: they and the scenes that draw
    // them go before it does (unless the engine has already gone, taking them).
    if (EngineContext::peek()) Engine::current().releaseSurface();
    // The software renderer draws into the surface's pixels, so it goes before the surface is
    // freed.
    renderer_.reset();
    if (surface_) SDL_FreeSurface(surface_);
}

// On failure the members are untouched, so an earlier surface and renderer stay in use.
bool AndroidHost::makeSurface(int width, int height) {
    if (width <= 0 || height <= 0) {
        misuse("android-surface-size", "a surface of %d x %d pixels cannot be drawn on", width, height);
        return false;
    }
    // 8-bit ARGB: the layout of an Android bitmap's pixels, and the one SDL's
    // software renderer copies fastest to.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!sdl) {
        log("android host: cannot draw on a %d x %d surface: %s", width, height, SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return false;
    }
    auto renderer = std::make_unique<Renderer>(sdl, true);
    // The director must hold the new renderer before the textures are reloaded below.
    Director::getInstance()->setRenderer(renderer.get());
    if (renderer_) {
        // Textures are the old renderer's: upload them to the new one while
        // the old one still exists to release them.
        TextureCache::instance().reloadAllTextures();
    }
    renderer_ = std::move(renderer);
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = surface;
    return true;
}

bool AndroidHost::launch(Application& app) {
    app_ = &app;
    restartClock_ = true;
    return app.applicationDidFinishLaunching();
}

bool AndroidHost::step() {
    Director* director = Director::getInstance();
    if (director->hasEnded() || !renderer_) return false;
    CompletionQueue::instance().deliverReady();
    const uint64_t now = SDL_GetPerformanceCounter();
    double dt = 0;
    // Ticks over ticks per second give seconds: at 1,000,000 a second, 16,000 ticks are 0.016 s. A
    // 2 s stall is cut to 0.1 s below.
    if (!restartClock_) dt = double(now - lastTicks_) / double(SDL_GetPerformanceFrequency());
    restartClock_ = false;
    lastTicks_ = now;
    // A long stall (a debugger, a slow surface) must not fast-forward the game.
    lastFrame_ = std::clamp(dt, 0.0, 0.1);
    director->frame(lastFrame_);
    // The frame itself may have ended the game, so ask again.
    return !director->hasEnded();
}

bool AndroidHost::screenshot(const std::string& path) {
    if (!surface_) return false;
    Director::getInstance()->render(false);
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        log("screenshot %s failed: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

void AndroidHost::resize(int width, int height) {
    // Rebuilding uploads every texture again, so an unchanged size returns early.
    if (surface_ && surface_->w == width && surface_->h == height) return;
    if (makeSurface(width, height)) Director::getInstance()->setFrameSize({float(width), float(height)});
}

Vec2 AndroidHost::toDesign(float x, float y) const {
    return Director::getInstance()->screenFit().pixelToDesign({x, y});
}

void AndroidHost::touchBegan(int id, float x, float y) {
    if (!paused_) Director::getInstance()->getTouchDispatcher().touchBegan(id, toDesign(x, y));
}
void AndroidHost::touchMoved(int id, float x, float y) {
    if (!paused_) Director::getInstance()->getTouchDispatcher().touchMoved(id, toDesign(x, y));
}
void AndroidHost::touchEnded(int id, float x, float y) {
    if (!paused_) Director::getInstance()->getTouchDispatcher().touchEnded(id, toDesign(x, y));
}
void AndroidHost::touchCancelled(int id, float x, float y) {
    // Unlike the other touches, a cancellation passes even while paused.
    Director::getInstance()->getTouchDispatcher().touchCancelled(id, toDesign(x, y));
}

bool AndroidHost::keyDown(int keyCode) {
    if (keyCode != kKeycodeBack) return false;
    if (!paused_) backKey();
    // Back counts as handled even when a pause kept it from the game.
    return true;
}

void AndroidHost::pause() {
    if (paused_) return;
    paused_ = true;
    Director::getInstance()->getTouchDispatcher().cancelAll();
    if (app_) app_->applicationDidEnterBackground();
}

void AndroidHost::resume() {
    if (!paused_) return;
    paused_ = false;
    // Without this the first step would count the time spent in the background.
    restartClock_ = true;
    if (app_) app_->applicationWillEnterForeground();
}

int AndroidHost::width() const { return surface_ ? surface_->w : 0; }
int AndroidHost::height() const { return surface_ ? surface_->h : 0; }

bool AndroidHost::readPixels(uint32_t* out, size_t count) const {
    // The count is in pixels, not bytes: a 100 x 50 surface needs at least 5000.
    if (!surface_ || count < size_t(surface_->w) * size_t(surface_->h)) return false;
    const size_t row = size_t(surface_->w) * sizeof(uint32_t);
    // Copied row by row because the surface's pitch, in bytes, may exceed a row's pixels, while
    // the output is tightly packed.
    for (int y = 0; y < surface_->h; ++y)
        std::memcpy(out + size_t(y) * surface_->w, static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch,
                    row);
    return true;
}

} // namespace glen
