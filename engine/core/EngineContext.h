// The engine context: the one owner of the engine-wide services (director,
// caches, completion queue, HTTP client, sound, key/value store, files) and
// of the wall clock the host supplies. glen::Engine (director/Engine.h) fills
// it in a fixed order; engine code reaches the services of the current
// context through current(), so nothing in the engine is a process-wide
// object of its own and a test gets a fresh engine by making a new context.
//
// The slots name the services by forward declaration only: this header sits
// below every layer that defines them.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Clock.h"

namespace glen {

class ActionRunner;
class CompletionQueue;
class Director;
class FileUtils;
class HttpClient;
class KeyDispatcher;
class KeyValueStore;
class LabelFontCache;
class NotificationCenter;
class ParticleSystemCache;
class Renderer;
class Scheduler;
class SoundEngine;
class SpriteFrameCache;
class TextureCache;
class TouchDispatcher;
struct ScreenFit;

class EngineContext {
public:
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // The context the host made. Without one the engine cannot run: the
    // call logs "engine: no engine context" and aborts.
    static EngineContext& current();
    // The current context or none (destructors that may run after teardown).
    static EngineContext* peek();

    FileUtils* files = nullptr;
    CompletionQueue* completions = nullptr;
    KeyValueStore* store = nullptr;
    NotificationCenter* notifications = nullptr;
    HttpClient* http = nullptr;
    SoundEngine* sound = nullptr;
    TextureCache* textures = nullptr;
    SpriteFrameCache* spriteFrames = nullptr;
    LabelFontCache* fonts = nullptr;
    ParticleSystemCache* particles = nullptr;
    Director* director = nullptr;

    // The director's frame services, for the layers below it (nodes reach
    // their timers, actions and input handlers here); the director fills
    // these while it lives. The renderer is the host's.
    Scheduler* scheduler = nullptr;
    ActionRunner* actions = nullptr;
    TouchDispatcher* touches = nullptr;
    KeyDispatcher* keys = nullptr;
    const ScreenFit* screenFit = nullptr;
    Renderer* renderer = nullptr;
    // Whether the frame being run (or the last one run) is drawn: work that
    // only shows on screen can wait in a host that does not draw its frames.
    bool framesDrawn = true;

    // The wall clock: seconds since the epoch as the host sees them.
    WallClock& clock() const { return *clock_; }
    void setClock(std::unique_ptr<WallClock> clock);

    // True the first time a misuse of this name is reported to this engine.
    bool firstMisuse(const char* name) { return misuses_.insert(name).second; }

protected:
    // Makes this context current; there is one at a time.
    explicit EngineContext(std::unique_ptr<WallClock> clock);
    // Destroys the services in the reverse order of install().
    virtual ~EngineContext();

    // Takes ownership of a service and fills its slot. A slot emptied by
    // uninstall() keeps its place in the teardown order.
    template <typename T>
    T* install(T*& slot, std::unique_ptr<T> service) {
        destroy(&slot);
        slot = service.get();
        place(&slot) = {service.release(), [](void* p) { delete static_cast<T*>(p); }, &slot,
                        [](void* s) { *static_cast<T**>(s) = nullptr; }};
        return slot;
    }
    // Destroys one service and empties its slot.
    template <typename T>
    void uninstall(T*& slot) {
        destroy(&slot);
    }
    void destroyAll();

private:
    struct Owned {
        void* object;
        void (*destroy)(void*);
        void* slot;
        void (*clear)(void*);
    };
    void destroy(void* slot);
    Owned& place(void* slot);
    std::vector<Owned> owned_;
    std::unique_ptr<WallClock> clock_;
    std::set<std::string> misuses_;
};

} // namespace glen
