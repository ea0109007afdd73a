#include "render/Texture.h"

#include <SDL.h>

#include "core/Log.h"
#include "director/Director.h"
#include "render/Renderer.h"

namespace glen {

Ptr<Texture> Texture::createFromSurface(SDL_Surface* surface, const std::string& name) {
    auto tex = Ptr<Texture>::adopt(new Texture());
    tex->name_ = name;
    if (!tex->replaceWithSurface(surface)) return {};
    return tex;
}

Texture::~Texture() {
    if (handle_) SDL_DestroyTexture(handle_);
}

bool Texture::replaceWithSurface(SDL_Surface* surface) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!surface || !renderer) return false;
    SDL_Texture* made = SDL_CreateTextureFromSurface(renderer->sdl(), surface);
    if (!made) {
        log("texture upload failed for %s: %s", name_.c_str(), SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    if (handle_) SDL_DestroyTexture(handle_);
    handle_ = made;
    width_ = surface->w;
    height_ = surface->h;
    return true;
}

} // namespace glen
