#include "render/Animation.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "render/SpriteFrameCache.h"
#include "render/TextureCache.h"

namespace glen {

Ptr<Animation> Animation::create(std::vector<Ptr<SpriteFrame>> frames, float delay) {
    auto a = makePtr<Animation>();
    a->frames_ = std::move(frames);
    a->delay_ = delay;
    return a;
}

Ptr<Animation> Animation::createWithFrameNames(const std::vector<std::string>& names, float delay) {
    std::vector<Ptr<SpriteFrame>> frames;
    for (const auto& n : names)
        if (SpriteFrame* f = SpriteFrameCache::instance().spriteFrameByName(n)) frames.emplace_back(f);
    return create(std::move(frames), delay);
}

namespace {
// The side of the square every turn of the picture fits in: twice the
// distance from its centre to the farthest pixel that shows, so a round
// picture keeps its own size and a long one gets room to turn.
int turningCell(SDL_Surface* picture) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return int(std::ceil(std::hypot(float(picture->w), float(picture->h))));
    const float cx = float(rgba->w) / 2, cy = float(rgba->h) / 2;
    float farthest = 0;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (row[x * 4 + 3] != 0) {
                // The pixel's far corner from the centre.
                const float dx = std::max(std::abs(float(x) - cx), std::abs(float(x + 1) - cx));
                const float dy = std::max(std::abs(float(y) - cy), std::abs(float(y + 1) - cy));
                farthest = std::max(farthest, dx * dx + dy * dy);
            }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    // One pixel of margin for the filling's rounding; never smaller than the picture.
    return std::max({int(std::ceil(2 * std::sqrt(farthest))) + 2, picture->w, picture->h});
}
} // namespace

Ptr<Animation> Animation::createTurning(const std::string& file, int steps, float secondsPerTurn) {
    steps = std::max(1, steps);
    const int columns = int(std::ceil(std::sqrt(double(steps))));
    const std::string key = file + "#turning" + std::to_string(steps);
    auto& cache = TextureCache::instance();
    Texture* sheet = cache.textureForKey(key);
    if (!sheet) {
        SDL_Surface* picture = TextureCache::decode(file);
        if (!picture) return nullptr;
        const int cell = turningCell(picture);
        const int rows = (steps + columns - 1) / columns;
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, cell * columns, cell * rows, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Renderer* r = out ? SDL_CreateSoftwareRenderer(out) : nullptr;
        SDL_Texture* t = r ? SDL_CreateTextureFromSurface(r, picture) : nullptr;
        if (t) {
            SDL_FillRect(out, nullptr, 0);
            // Copied, not blended: the frames keep the picture's own alpha.
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
            const float hw = float(picture->w) / 2, hh = float(picture->h) / 2;
            const int idx[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < steps; ++k) {
                // Pixel rows run down, so the plain rotation turns clockwise on screen.
                const float a = float(k) * 6.28318531f / float(steps), cs = std::cos(a), sn = std::sin(a);
                const float cx = float((k % columns) * cell) + float(cell) / 2;
                const float cy = float((k / columns) * cell) + float(cell) / 2;
                auto at = [&](float dx, float dy, float u, float v) {
                    return SDL_Vertex{{cx + dx * cs - dy * sn, cy + dx * sn + dy * cs}, {255, 255, 255, 255}, {u, v}};
                };
                const SDL_Vertex v[4] = {at(-hw, -hh, 0, 0), at(hw, -hh, 1, 0), at(hw, hh, 1, 1), at(-hw, hh, 0, 1)};
                SDL_RenderGeometry(r, t, v, 4, idx, 6);
            }
            SDL_RenderPresent(r);
            sheet = cache.addSurface(key, out);
        }
        if (t) SDL_DestroyTexture(t);
        if (r) SDL_DestroyRenderer(r);
        if (out) SDL_FreeSurface(out);
        SDL_FreeSurface(picture);
        if (!sheet) return nullptr;
    }
    const float cell = float(sheet->pixelsWide()) / float(columns);
    std::vector<Ptr<SpriteFrame>> frames;
    for (int k = 0; k < steps; ++k)
        frames.push_back(
            SpriteFrame::create(sheet, Rect(float(k % columns) * cell, float(k / columns) * cell, cell, cell)));
    return create(std::move(frames), secondsPerTurn / float(steps));
}

} // namespace glen
