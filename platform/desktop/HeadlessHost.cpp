#include "desktop/HeadlessHost.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>

#include "core/CompletionQueue.h"
#include "core/Log.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "render/Renderer.h"
#include "render/TextureCache.h"

namespace glen {

HeadlessHost::HeadlessHost(bool drawEveryFrame) : draw_(drawEveryFrame) {
    // No display and no sound card: the dummy drivers stand in for both.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    Director* director = Director::getInstance();
    const Size design = director->getWinSize();
    // The channel order of a window's surface (8-bit ARGB, as desktop windows
    // have), so frames take the copy paths a window takes: on an RGBA target
    // SDL blends tinted or scaled copies with its generic per-pixel blitter,
    // two to five times slower.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, int(design.width), int(design.height), 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!sdl) log("headless host: cannot create the software renderer: %s", SDL_GetError());
    renderer_ = std::make_unique<Renderer>(sdl, true);
    director->setRenderer(renderer_.get());
    director->setFrameSize(design);
}

HeadlessHost::~HeadlessHost() {
    // Textures belong to this host's renderer: they and the scenes that draw
    // them go before it does.
    Engine::current().releaseSurface();
    renderer_.reset();
    if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessHost::launch(Application& app) {
    app_ = &app;
    Director* director = Director::getInstance();
    director->setFrameSize({float(surface_->w), float(surface_->h)});
    return app.applicationDidFinishLaunching();
}

bool HeadlessHost::step() {
    Director* director = Director::getInstance();
    if (director->hasEnded()) return false;
    CompletionQueue::instance().drainInOrder();
    frameTime_ = director->getAnimationInterval();
    director->frame(frameTime_, draw_);
    return !director->hasEnded();
}

void HeadlessHost::stepFrames(int n) {
    for (int i = 0; i < n; ++i)
        if (!step()) return;
}

void HeadlessHost::advance(double seconds) {
    stepFrames(int(std::lround(seconds / Director::getInstance()->getAnimationInterval())));
}

void HeadlessHost::tap(Vec2 p) {
    touchDown(p);
    step();
    touchUp(p);
    step();
}

void HeadlessHost::renderNow() { Director::getInstance()->render(false); }

bool HeadlessHost::screenshot(const std::string& path) {
    renderNow();
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        log("screenshot %s failed: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

uint32_t HeadlessHost::pixelAt(Vec2 d) const {
    const Vec2 px = Director::getInstance()->screenFit().designToPixel(d);
    const int x = int(px.x), y = int(px.y);
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    uint8_t r, g, b, a;
    SDL_GetRGBA(v, surface_->format, &r, &g, &b, &a);
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
}

void HeadlessHost::enterBackground() {
    if (app_) app_->applicationDidEnterBackground();
}

void HeadlessHost::enterForeground() {
    if (app_) app_->applicationWillEnterForeground();
}

void HeadlessHost::recreateSurface() {
    if (surfaceRecreated_) surfaceRecreated_();
}

} // namespace glen
