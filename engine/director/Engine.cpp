/*
 * Builds the engine's services, installs them in the context and takes them down again. The
 * director comes last at start-up and is shut down first, so scenes end while the services they
 * may use still exist. The drawing side can also be rebuilt alone, leaving the other services in
 * place.
 */
#include "director/Engine.h"

#include "core/CompletionQueue.h"
#include "director/Director.h"
#include "media/SoundEngine.h"
#include "net/HttpClient.h"
#include "notify/NotificationCenter.h"
#include "render/SpriteFrameCache.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "scene/LabelFontCache.h"
#include "scene/ParticleSystemCache.h"
#include "storage/KeyValueStore.h"

namespace glen {

Engine::Engine(std::unique_ptr<WallClock> clock) : EngineContext(std::move(clock)) {
    install(files, std::unique_ptr<FileUtils>(new FileUtils()));
    install(completions, std::make_unique<CompletionQueue>());
    install(store, std::make_unique<KeyValueStore>());
    install(notifications, std::make_unique<NotificationCenter>());
    install(http, std::unique_ptr<HttpClient>(new HttpClient()));
    install(sound, std::unique_ptr<SoundEngine>(new SoundEngine()));
    install(textures, std::unique_ptr<TextureCache>(new TextureCache()));
    install(spriteFrames, std::make_unique<SpriteFrameCache>());
    install(fonts, std::unique_ptr<LabelFontCache>(new LabelFontCache()));
    install(particles, std::unique_ptr<ParticleSystemCache>(new ParticleSystemCache()));
    // Director's constructor is private and open to Engine as a friend, which make_unique could
    // not use. It also writes to the current context, so that must already be reachable here.
    install(director, std::unique_ptr<Director>(new Director()));
}

Engine::~Engine() {
    // The director's teardown stops the scenes while every service is still there.
    if (director) director->shutdown();
    destroyAll();
}

void Engine::releaseSurface() {
    if (director) director->shutdown();
    // The director goes before the caches, and the replacements are installed in the opposite
    // order. The new director starts with no scene, no overlay, no renderer and a fresh screen
    // fit, so the host has to set these up again.
    uninstall(director);
    uninstall(spriteFrames);
    uninstall(textures);
    install(textures, std::unique_ptr<TextureCache>(new TextureCache()));
    install(spriteFrames, std::make_unique<SpriteFrameCache>());
    install(director, std::unique_ptr<Director>(new Director()));
}

} // namespace glen
