// Textures by file name. Synchronous loads decode on the spot; asynchronous
// loads decode on worker threads and upload on the main thread, each request
// (duplicates included) answered by exactly one completion, delivered between
// frames through the completion queue. A picture that cannot be loaded is
// replaced by a visible checkered placeholder, and its name is logged once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "render/Texture.h"

struct SDL_Surface;

namespace glen {

class WorkerPool;

class TextureCache {
public:
    // The current engine's cache.
    static TextureCache& instance();

    Texture* addImage(const std::string& name);
    void addImageAsync(const std::string& name, std::function<void(Texture*)> done);
    // A texture made from pixels the caller drew (labels, generated pictures).
    Texture* addSurface(const std::string& key, SDL_Surface* surface);
    // The cached texture, or none.
    Texture* textureForKey(const std::string& name) const;
    void removeTexture(const std::string& name);
    void removeAllTextures();
    // Decodes every file-backed texture again into the same Texture objects
    // (the drawing surface was lost and re-created).
    void reloadAllTextures();
    size_t count() const { return textures_.size(); }

    // Decode threads for asynchronous loads (default: defaultWorkerCount()).
    void setWorkerCount(unsigned n);
    // The processors the process may run on, at least two.
    static unsigned defaultWorkerCount();

    // Decodes a file to a surface; none (logged) when it is missing or unreadable.
    static SDL_Surface* decode(const std::string& name);

    ~TextureCache();

private:
    friend class Engine;
    TextureCache();
    Texture* placeholderFor(const std::string& name);
    Texture* store(const std::string& name, SDL_Surface* surface, bool fromFile);

    std::unordered_map<std::string, Ptr<Texture>> textures_;
    std::unordered_set<std::string> fileBacked_;
    // Copies of the pictures given by callers, to upload again on reload.
    std::unordered_map<std::string, std::shared_ptr<SDL_Surface>> drawn_;
    std::unique_ptr<WorkerPool> workers_;
    unsigned workerCount_ = 0;
};

} // namespace glen
