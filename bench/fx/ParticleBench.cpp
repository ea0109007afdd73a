// One frame of a 500-particle system (emission, ageing, motion, colour and
// drawing) in the headless host, against moving the same 500 points and
// drawing their quads straight with SDL on the same software renderer, the
// best raw way measured: one SDL_RenderGeometry call with each quad's corners
// top-left, top-right, bottom-right, bottom-left (the order SDL's software
// renderer copies as a block, and the engine's own), or one tinted
// SDL_RenderCopyF a quad. The ratio is against the faster of the two.
#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticleSystemConfig.h"
#include "scene/Scene.h"
#include "support/RatioReporter.h"
#include "director/Engine.h"

namespace {

constexpr int kParticles = 500;
constexpr float kSize = 8;

// The raw drawing's target, picture and points.
struct RawScene {
    struct Point {
        float x, y, vx, vy, age;
    };
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* tex = nullptr;
    std::vector<Point> points = std::vector<Point>(kParticles);

    RawScene() {
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(pic, nullptr, SDL_MapRGBA(pic->format, 255, 255, 255, 200));
        tex = SDL_CreateTextureFromSurface(r, pic);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
        SDL_FreeSurface(pic);
        for (int i = 0; i < kParticles; ++i) {
            const float a = float(i) * 0.7f;
            // Staggered ages, one second of life each, like the system's steady state.
            points[i] = {320, 568, std::cos(a) * 150, std::sin(a) * 150, float(i) / kParticles};
        }
    }
    ~RawScene() {
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(target);
    }
    // Ages and moves point i; the colour it is drawn in.
    SDL_Color move(int i) {
        constexpr float dt = 1.0f / 60;
        Point& p = points[i];
        p.age += dt;
        if (p.age >= 1) {
            const float a = p.age * 1000;
            p = {320, 568, std::cos(a) * 150, std::sin(a) * 150, 0};
        }
        p.vy -= 50 * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        return {255, uint8_t(i), 128, 200};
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

// Five repetitions, taking turns: the ratio is the median of five pairs that met the same load.
BENCHMARK(BM_EmptyHostFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawParticleQuads)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_RawParticleCopies)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    glen::Engine engine;
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    bench::RatioReporter reporter({{"BM_ParticleSystemFrame", std::vector<std::string>{"BM_RawParticleQuads", "BM_RawParticleCopies"}, 1.3},
                                   {"BM_ParticleSystemFrame", std::vector<std::string>{"BM_RawParticleQuads", "BM_RawParticleCopies"}, 1.3, true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
