// One frame of a 500-particle system (emission, ageing, motion, colour and
// drawing) in the headless host, against moving the same 500 points and
// drawing their quads straight with SDL on the same software renderer, the
// best raw way measured: one SDL_RenderGeometry call with each quad's corners
// top-left, top-right, bottom-right, bottom-left (the order SDL's software
// renderer copies as a block, and the engine's own), or one tinted
// SDL_RenderCopyF a quad. The ratio is against the faster of the two.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticleSystemConfig.h"
#include "scene/Scene.h"
#include "support/RatioReporter.h"
#include "support/Turns.h"

namespace {

constexpr int kParticles = 500;
constexpr float kSize = 8;

// The raw drawing's target, picture and points. The quads are the ones the
// particle system below draws: the same soft dot, added, 8 units wide; each
// point born at the emitter in a random direction at 150 units/s under the
// same gravity, with a start colour of white varied by up to half in each
// channel (clamped), fading to white and to nothing over its one second.
struct RawScene {
    struct Point {
        float x, y, vx, vy, age;
        float r, g, b; // start colour
    };
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* tex = nullptr;
    std::vector<Point> points = std::vector<Point>(kParticles);
    uint32_t seed = 12345;

    RawScene() {
        constexpr int kSide = 32;
        // In the target's channel order, as the engine holds its pictures on this renderer.
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < kSide; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pic->pixels) + y * pic->pitch);
            for (int x = 0; x < kSide; ++x) {
                const float dx = (x + 0.5f) / (kSide / 2.f) - 1, dy = (y + 0.5f) / (kSide / 2.f) - 1;
                const float fall = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
                row[x] = SDL_MapRGBA(pic->format, 255, 255, 255, uint8_t(std::lround(255 * fall * fall)));
            }
        }
        tex = SDL_CreateTextureFromSurface(r, pic);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
        SDL_FreeSurface(pic);
        // Staggered ages, one second of life each, like the system's steady state.
        for (int i = 0; i < kParticles; ++i) born(points[i], float(i) / kParticles);
    }
    ~RawScene() {
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(target);
    }
    // -1..1.
    float spread() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) * (2.f / 16777216.f) - 1;
    }
    void born(Point& p, float age) {
        const float a = spread() * float(M_PI);
        p = {320, 568, std::cos(a) * 150, std::sin(a) * 150, age, 0, 0, 0};
        p.r = std::clamp(1 + 0.5f * spread(), 0.f, 1.f);
        p.g = std::clamp(1 + 0.5f * spread(), 0.f, 1.f);
        p.b = std::clamp(1 + 0.5f * spread(), 0.f, 1.f);
    }
    // Ages and moves point i; the colour it is drawn in.
    SDL_Color move(int i) {
        constexpr float dt = 1.0f / 60;
        Point& p = points[i];
        p.age += dt;
        if (p.age >= 1) born(p, 0);
        p.vy -= 50 * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        const float t = p.age;
        auto byte = [](float v) { return uint8_t(v * 255 + 0.5f); };
        return {byte(p.r + (1 - p.r) * t), byte(p.g + (1 - p.g) * t), byte(p.b + (1 - p.b) * t), byte(1 - t)};
    }
    void clear() {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
};

void BM_RawParticleQuads(benchmark::State& state) {
    RawScene raw;
    std::vector<SDL_Vertex> v(kParticles * 4);
    std::vector<int> idx;
    for (int i = 0; i < kParticles; ++i)
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(i * 4 + k);
    const float h = kSize / 2;
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            const SDL_Color col = raw.move(i);
            const auto& p = raw.points[i];
            const float y = 1136 - p.y; // pixel rows run down
            v[i * 4 + 0] = {{p.x - h, y - h}, col, {0, 0}};
            v[i * 4 + 1] = {{p.x + h, y - h}, col, {1, 0}};
            v[i * 4 + 2] = {{p.x + h, y + h}, col, {1, 1}};
            v[i * 4 + 3] = {{p.x - h, y + h}, col, {0, 1}};
        }
        raw.clear();
        SDL_RenderGeometry(raw.r, raw.tex, v.data(), int(v.size()), idx.data(), int(idx.size()));
        SDL_RenderPresent(raw.r);
    }
}

void BM_RawParticleCopies(benchmark::State& state) {
    RawScene raw;
    const float h = kSize / 2;
    for (auto _ : state) {
        raw.clear();
        for (int i = 0; i < kParticles; ++i) {
            const SDL_Color col = raw.move(i);
            const auto& p = raw.points[i];
            const SDL_FRect dst{p.x - h, 1136 - p.y - h, kSize, kSize};
            SDL_SetTextureColorMod(raw.tex, col.r, col.g, col.b);
            SDL_SetTextureAlphaMod(raw.tex, col.a);
            SDL_RenderCopyF(raw.r, raw.tex, nullptr, &dst);
        }
        SDL_RenderPresent(raw.r);
    }
}

void BM_ParticleSystemFrame(benchmark::State& state) {
    glen::HeadlessHost host(true); // every frame drawn: drawing is what is measured
    glen::ParticleSystemConfig c;
    c.capacity = kParticles;
    c.life = 1;
    c.directionVar = 180;
    c.speed = 150;
    c.gravity = {0, -50};
    c.sizeStart = kSize;
    c.colorStartVar = {0.5f, 0.5f, 0.5f, 0};
    auto scene = glen::Scene::create();
    auto system = glen::ParticleSystem::createWithConfig(c);
    system->setPosition(320, 568);
    scene->addChild(system);
    glen::Director::getInstance()->runWithScene(scene.get());
    for (int i = 0; i < 90; ++i) host.step(); // to the steady population
    for (auto _ : state) host.step();
    state.counters["particles"] = double(system->particleCount());
}

// The host's own cost of a frame with nothing in it, for reading the ratio.
void BM_EmptyHostFrame(benchmark::State& state) {
    glen::HeadlessHost host(true); // every frame drawn: drawing is what is measured
    glen::Director::getInstance()->runWithScene(glen::Scene::create().get());
    for (auto _ : state) host.step();
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    glen::Engine engine;
    bench::takeRunMode(argc, argv);
    auto micro = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
    // The empty frame once, for reading the ratio; then the three in turns.
    auto* empty = benchmark::RegisterBenchmark("BM_EmptyHostFrame", BM_EmptyHostFrame);
    micro(empty);
    if (bench::smoke()) empty->Iterations(1);
    bench::registerInTurns({{"BM_RawParticleQuads", BM_RawParticleQuads, micro},
                            {"BM_RawParticleCopies", BM_RawParticleCopies, micro},
                            {"BM_ParticleSystemFrame", BM_ParticleSystemFrame, micro}});
    benchmark::Initialize(&argc, argv);
    const std::vector<std::string> raw{"BM_RawParticleQuads", "BM_RawParticleCopies"};
    bench::RatioReporter reporter({{"BM_ParticleSystemFrame", raw, 1.1}, {"BM_ParticleSystemFrame", raw, 1.1, true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
