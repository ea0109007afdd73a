// One frame of the engine (actions, update, drawing) with 200 moving sprites
// in the headless host, against submitting the same 200 quads straight to SDL
// with SDL_RenderGeometry on the same software renderer.
#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "actions/Actions.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/RatioReporter.h"
#include "support/Turns.h"

namespace {

// Both benchmarks draw this many quads of this size, so their times stay comparable only while
// they share these two constants.
constexpr int kSprites = 200;
constexpr int kSize = 48;

// The caller owns the returned surface and must free it. Indexing by y * kSize + x relies on rows
// without padding, which holds for 4-byte pixels: 48 * 4 = 192 bytes a row. The colour ramps peak
// at 47 * 5 = 235, so they fit a byte.
SDL_Surface* makePicture() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            // A round picture with transparent corners, like most of the game's sprites.
            px[y * kSize + x] = SDL_MapRGBA(
                s->format, uint8_t(x * 5), uint8_t(y * 5), 200,
                (x - kSize / 2) * (x - kSize / 2) + (y - kSize / 2) * (y - kSize / 2) < kSize * kSize / 4 ? 255 : 0);
    return s;
}

// Scatters sprites repeatably, with x in 40..599 and y in 60..1059, measured upwards. For i = 20,
// 740 % 560 = 180 gives x = 220, and 1060 % 1000 = 60 gives y = 120.
glen::Vec2 spot(int i) { return {float(40 + (i * 37) % 560), float(60 + (i * 53) % 1000)}; }

void BM_RawQuads(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Surface* pic = makePicture();
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, pic);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> v(kSprites * 4);
    // Two triangles a quad, sharing the diagonal from corner 0 to corner 2; quad 1 gets 4, 5, 6,
    // 4, 6, 7. The indices never change, so they are built once, outside the timed loop.
    std::vector<int> idx;
    for (int i = 0; i < kSprites; ++i)
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(i * 4 + k);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        // The same work the engine does per sprite: place a rotated, scaled quad.
        for (int i = 0; i < kSprites; ++i) {
            const glen::Vec2 p = spot(i);
            // c and s are already scaled to half the edge, so each corner is the centre plus or
            // minus both. At angle 0, c = 24 and s = 0, which puts corner 0 at the bottom left, 24
            // pixels from the centre each way.
            const float a = t + i, c = std::cos(a) * kSize / 2, s = std::sin(a) * kSize / 2;
            const SDL_Color col{255, 255, 255, 255};
            // SDL's rows run down, hence the flip against the target's height of 1136.
            const float x = p.x + std::sin(t) * 20, y = 1136 - p.y;
            v[i * 4 + 0] = {{x - c + s, y + s + c}, col, {0, 1}};
            v[i * 4 + 1] = {{x + c + s, y - s + c}, col, {1, 1}};
            v[i * 4 + 2] = {{x + c - s, y - s - c}, col, {1, 0}};
            v[i * 4 + 3] = {{x - c - s, y + s - c}, col, {0, 0}};
        }
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderGeometry(r, tex, v.data(), int(v.size()), idx.data(), int(idx.size()));
        SDL_RenderPresent(r);
    }
    // The texture belongs to the renderer and the renderer draws into target, so they are released
    // in that order.
    SDL_DestroyTexture(tex);
    SDL_FreeSurface(pic);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

void BM_EngineFrame(benchmark::State& state) {
    {
        glen::HeadlessHost host(true);
        SDL_Surface* pic = makePicture();
        glen::Texture* tex = glen::TextureCache::instance().addSurface("bench.png", pic);
        SDL_FreeSurface(pic);
        auto scene = glen::Scene::create();
        for (int i = 0; i < kSprites; ++i) {
            auto s = glen::Sprite::createWithTexture(tex);
            s->setPosition(spot(i));
            // Both halves of the Spawn last one second and the moves cancel out, so sprites keep
            // moving without drifting from their spots.
            s->runAction(glen::RepeatForever::create(glen::Spawn::create(
                glen::RotateBy::create(1.0, 60),
                glen::Sequence::create(glen::MoveBy::create(0.5, {20, 0}), glen::MoveBy::create(0.5, {-20, 0})))));
            scene->addChild(s);
        }
        glen::Director::getInstance()->runWithScene(scene.get());
        for (auto _ : state) host.step();
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must precede SDL's video start-up to take effect; the final 0 keeps a driver already set in
    // the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    glen::Engine engine;
    bench::takeRunMode(argc, argv);
    auto micro = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
    bench::registerInTurns({{"BM_RawQuads", BM_RawQuads, micro}, {"BM_EngineFrame", BM_EngineFrame, micro}});
    benchmark::Initialize(&argc, argv);
    // The names must match the registered ones. At 1.1, a raw frame of 500 us allows the engine
    // 550 us.
    bench::RatioReporter reporter({{"BM_EngineFrame", "BM_RawQuads", 1.1}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
