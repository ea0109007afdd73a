// The engine a host runs: it creates every engine-wide service in one order
// and destroys them in the reverse order, so each service can rely on those
// made before it for its whole life:
//
//   files, completion queue, key/value store, notification centre,
//   HTTP client, sound engine, texture cache, sprite-frame cache, font cache,
//   particle cache, director.
//
// The director goes first at teardown: its scenes still reach the caches as
// they are destroyed. Hosts create one Engine before anything uses the engine
// and destroy it last; engine code finds it through EngineContext::current().
#pragma once

#include <memory>

#include "core/EngineContext.h"

namespace glen {

class Renderer;

class Engine : public EngineContext {
public:
    // Without a clock the engine reads the system clock.
    explicit Engine(std::unique_ptr<WallClock> clock = nullptr);
    ~Engine() override;

    static Engine& current() { return static_cast<Engine&>(EngineContext::current()); }

    // The drawing surface is going away: the scenes, the textures and the
    // sprite frames drawn with it go too, and the director starts afresh
    // (no scene, frame count and time at zero) for the next surface.
    void releaseSurface();
};

} // namespace glen
