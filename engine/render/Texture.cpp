#include "render/Texture.h"

#include <SDL.h>

#include "core/EngineContext.h"
#include "core/Log.h"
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

namespace {
// On the software renderer a picture is a surface that every frame blits
// onto the target. Held in the target's own channel order (ARGB; a window's
// XRGB shares it), a blended copy is SDL's vector blend and an opaque one a
// row copy; in the decoder's RGBA order every pixel of every frame is
// swizzled as well. The conversion is made once, here.
SDL_Texture* targetOrderCopy(SDL_Renderer* sdl, SDL_Surface* surface) {
    if (surface->format->format != SDL_PIXELFORMAT_ABGR8888 || SDL_MUSTLOCK(surface)) return nullptr;
    if (SDL_Window* window = SDL_RenderGetWindow(sdl)) {
        const Uint32 format = SDL_GetWindowPixelFormat(window);
        if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return nullptr;
    }
    SDL_Texture* made =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
    if (!made) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(made, nullptr, &pixels, &pitch) != 0 ||
        SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ABGR8888, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, pixels, pitch) != 0) {
        SDL_DestroyTexture(made);
        return nullptr;
    }
    SDL_UnlockTexture(made);
    return made;
}

} // namespace

bool Texture::replaceWithSurface(SDL_Surface* surface) {
    Renderer* renderer = EngineContext::current().renderer;
    if (!surface || !renderer) return false;
    SDL_Texture* made = renderer->isSoftware() ? targetOrderCopy(renderer->sdl(), surface) : nullptr;
    if (!made) made = SDL_CreateTextureFromSurface(renderer->sdl(), surface);
    if (!made) {
        log("texture upload failed for %s: %s", name_.c_str(), SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    if (handle_) SDL_DestroyTexture(handle_);
    handle_ = made;
    width_ = surface->w;
    height_ = surface->h;
    opaque_ = allOpaque(surface);
    return true;
}

} // namespace glen
