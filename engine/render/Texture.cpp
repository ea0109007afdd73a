/*
 * Uploads SDL surfaces to the renderer and owns the resulting handle. First creation and later
 * reloads both go through replaceWithSurface(), so size and opacity always follow the picture.
 */
#include "render/Texture.h"

#include <SDL.h>

#include "core/Log.h"
#include "core/EngineContext.h"
#include "render/Renderer.h"

namespace glen {
namespace {
// With an alpha channel, a surface that needs locking or has other than four bytes per pixel
// counts as not opaque without a scan.
bool allOpaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    if (SDL_MUSTLOCK(s)) return false;
    const uint32_t mask = s->format->Amask;
    const int bpp = s->format->BytesPerPixel;
    if (bpp != 4) return false;
    for (int y = 0; y < s->h; ++y) {
        // The pitch is in bytes and may include padding, so it is added before the cast to pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & mask) != mask) return false;
    }
    return true;
}
} // namespace

Ptr<Texture> Texture::createFromSurface(SDL_Surface* surface, const std::string& name) {
    auto tex = makePtr<Texture>();
    tex->name_ = name;
    if (!tex->replaceWithSurface(surface)) return {};
    return tex;
}

Texture::~Texture() {
    if (handle_) SDL_DestroyTexture(handle_);
}

bool Texture::replaceWithSurface(SDL_Surface* surface) {
    Renderer* renderer = EngineContext::current().renderer;
    if (!surface || !renderer) return false;
    SDL_Texture* made = SDL_CreateTextureFromSurface(renderer->sdl(), surface);
    if (!made) {
        log("texture upload failed for %s: %s", name_.c_str(), SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    // The old handle goes only after the new upload worked, so a failure keeps the old picture.
    if (handle_) SDL_DestroyTexture(handle_);
    handle_ = made;
    width_ = surface->w;
    height_ = surface->h;
    opaque_ = allOpaque(surface);
    return true;
}

} // namespace glen
