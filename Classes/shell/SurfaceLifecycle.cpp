/*
 * Keeps the one application delegate in a function-local static and uses its presence to tell a
 * first surface from a re-created one. After shutdown empties that slot, the next rendererInit
 * call takes the first-surface path again.
 */
#include "shell/SurfaceLifecycle.h"

#include "director/Director.h"
#include "notify/NotificationCenter.h"
#include "render/TextureCache.h"

namespace {
std::unique_ptr<AppDelegate>& slot() {
    static std::unique_ptr<AppDelegate> app;
    return app;
}
} // namespace

void SurfaceLifecycle::rendererInit(int width, int height, const Run& run, AppDelegate::SceneFactory firstScene) {
    glen::Director* director = glen::Director::getInstance();
    if (slot()) {
        // Re-created surface: upload every cached texture again and restore the
        // director's drawing settings; nothing else is rebuilt.
        glen::TextureCache::instance().reloadAllTextures();
        glen::NotificationCenter::shared().postNotification(kForegroundEvent);
        director->setDesignResolution({640, 1136});
        return;
    }
    director->setFrameSize({float(width), float(height)});
    // Stored before run is called, so delegate() already returns it while run is executing.
    slot() = std::make_unique<AppDelegate>(std::move(firstScene));
    if (run) run(*slot());
}

AppDelegate* SurfaceLifecycle::delegate() { return slot().get(); }

void SurfaceLifecycle::shutdown() { slot().reset(); }
