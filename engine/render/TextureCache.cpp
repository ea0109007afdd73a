#include "render/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "core/CompletionQueue.h"
#include "core/EngineContext.h"
#include "core/Log.h"
#include "core/WorkerPool.h"
#include "resources/FileUtils.h"

namespace glen {
namespace {
// The cache of the engine that is running when a completion is delivered
// (the surface may have been replaced since the request).
TextureCache* liveCache() {
    EngineContext* engine = EngineContext::peek();
    return engine ? engine->textures : nullptr;
}

SDL_Surface* makeCheckerSurface() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto* px = static_cast<uint32_t*>(s->pixels);
    const uint32_t magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
    const uint32_t black = SDL_MapRGBA(s->format, 0, 0, 0, 255);
    // Squares are 8 pixels wide: (0, 0) gives 0 and is black, (8, 0) gives 1 and is magenta. The
    // pitch is in bytes, hence the division by 4.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) px[y * (s->pitch / 4) + x] = ((x / 8 + y / 8) % 2) ? magenta : black;
    return s;
}
} // namespace

TextureCache& TextureCache::instance() { return *EngineContext::current().textures; }

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    // Jobs still queued finish decoding; their completions find no cache and only free the surface.
    workers_.reset();
}

unsigned TextureCache::defaultWorkerCount() {
    // The processors this process may run on, not the machine's: a process
    // held to a few cores (taskset, a container's share) gains nothing from
    // more decoders than those, and each one's buffers add to the peak.
    unsigned usable = 0;
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) usable = unsigned(CPU_COUNT(&allowed));
#endif
    if (usable == 0) usable = std::thread::hardware_concurrency();
    return std::max(2u, usable);
}

// Dropping the pool makes the next asynchronous load that needs decoding build a new one with this
// count. Zero selects the number of cores, but at least two.
void TextureCache::setWorkerCount(unsigned n) {
    workerCount_ = n;
    workers_.reset();
}

SDL_Surface* TextureCache::decode(const std::string& name) {
    const std::string path = FileUtils::instance().fullPathForFilename(name);
    if (path.empty()) return nullptr;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) log("cannot decode picture %s: %s", name.c_str(), IMG_GetError());
    return s;
}

// A real texture already under the name wins over the new surface, so overlapping requests for one
// file end up sharing one Texture. Only a placeholder is replaced. The surface stays the caller's
// to free.
Texture* TextureCache::store(const std::string& name, SDL_Surface* surface, bool fromFile) {
    auto it = textures_.find(name);
    if (it != textures_.end() && !it->second->isPlaceholder()) return it->second.get();
    Ptr<Texture> tex = Texture::createFromSurface(surface, name);
    if (!tex) return nullptr;
    textures_[name] = tex;
    if (fromFile) fileBacked_.insert(name);
    return tex.get();
}

// Returns whatever the name already holds, so a failed decode never displaces a good picture.
// Storing the placeholder also means later addImage() calls neither decode nor log again.
Texture* TextureCache::placeholderFor(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second.get();
    log("missing picture: %s", name.c_str());
    SDL_Surface* s = makeCheckerSurface();
    Ptr<Texture> tex = Texture::createFromSurface(s, name);
    // If the checker surface could not be made, null passes through: createFromSurface() answers
    // none and SDL_FreeSurface() ignores it.
    SDL_FreeSurface(s);
    if (!tex) return nullptr;
    tex->setPlaceholder(true);
    textures_[name] = tex;
    return tex.get();
}

Texture* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second.get();
    SDL_Surface* s = decode(name);
    if (!s) return placeholderFor(name);
    Texture* tex = store(name, s, true);
    SDL_FreeSurface(s);
    return tex ? tex : placeholderFor(name);
}

void TextureCache::addImageAsync(const std::string& name, std::function<void(Texture*)> done) {
    auto& queue = CompletionQueue::instance();
    const uint64_t ticket = queue.begin();
    if (textures_.count(name)) {
        // Already loaded: still answered between frames, like every other request.
        queue.finish(ticket, [name, done] {
            TextureCache* cache = liveCache();
            if (!cache) return;
            Texture* t = cache->textureForKey(name);
            if (done) done(t ? t : cache->addImage(name));
        });
        return;
    }
    if (!workers_) workers_ = std::make_unique<WorkerPool>(workerCount_ ? workerCount_ : defaultWorkerCount());
    // Reference counts are not atomic: the completion (which may hold Ptrs) is
    // only ever moved on the decode thread, never copied or destroyed there.
    workers_->post([name, done = std::move(done), ticket, &queue]() mutable {
        SDL_Surface* s = decode(name);
        queue.finish(ticket, [name, done = std::move(done), s] {
            TextureCache* cache = liveCache();
            if (!cache) {
                if (s) SDL_FreeSurface(s);
                return;
            }
            Texture* t = s ? cache->store(name, s, true) : nullptr;
            if (s) SDL_FreeSurface(s);
            if (!t) t = cache->placeholderFor(name);
            if (done) done(t);
        });
    });
}

// Unlike store(), this replaces any entry under the key; the earlier Texture lives on only where a
// Ptr still holds it. The key stops being file-backed so that a reload does not fetch a file over
// the drawn picture.
Texture* TextureCache::addSurface(const std::string& key, SDL_Surface* surface) {
    Ptr<Texture> tex = Texture::createFromSurface(surface, key);
    if (!tex) return nullptr;
    textures_[key] = tex;
    fileBacked_.erase(key);
    if (SDL_Surface* copy = SDL_DuplicateSurface(surface)) drawn_[key] = {copy, SDL_FreeSurface};
    return tex.get();
}

Texture* TextureCache::textureForKey(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

// A texture still held elsewhere survives removal, but reloadAllTextures() no longer reaches it.
void TextureCache::removeTexture(const std::string& name) {
    textures_.erase(name);
    fileBacked_.erase(name);
    drawn_.erase(name);
}

void TextureCache::removeAllTextures() {
    textures_.clear();
    fileBacked_.clear();
    drawn_.clear();
}

void TextureCache::reloadAllTextures() {
    for (auto& [name, tex] : textures_) {
        if (auto d = drawn_.find(name); d != drawn_.end()) {
            tex->replaceWithSurface(d->second.get());
            continue;
        }
        // Placeholders are not file-backed, so they get a fresh checker, as does a file that no
        // longer decodes.
        SDL_Surface* s = fileBacked_.count(name) ? decode(name) : nullptr;
        if (!s) s = makeCheckerSurface();
        tex->replaceWithSurface(s);
        SDL_FreeSurface(s);
    }
}

} // namespace glen
