// One frame of a 500-particle system (emission, ageing, motion, colour and
// drawing) in the headless host, against moving the same 500 points and
// submitting their quads straight to SDL with SDL_RenderGeometry on the same
// software renderer.
#include <SDL.h>

#include <cmath>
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

void BM_RawParticleQuads(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(pic, nullptr, SDL_MapRGBA(pic->format, 255, 255, 255, 200));
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, pic);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
    struct Point {
        float x, y, vx, vy, age;
    };
    std::vector<Point> points(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        const float a = float(i) * 0.7f;
        // Staggered ages, one second of life each, like the system's steady state.
        points[i] = {320, 568, std::cos(a) * 150, std::sin(a) * 150, float(i) / kParticles};
    }
    std::vector<SDL_Vertex> v(kParticles * 4);
    std::vector<int> idx;
    for (int i = 0; i < kParticles; ++i)
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(i * 4 + k);
    const float dt = 1.0f / 60, h = kSize / 2;
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            Point& p = points[i];
            p.age += dt;
            if (p.age >= 1) {
                const float a = p.age * 1000;
                p = {320, 568, std::cos(a) * 150, std::sin(a) * 150, 0};
            }
            p.vy -= 50 * dt;
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            const SDL_Color col{255, uint8_t(i), 128, 200};
            const float y = 1136 - p.y;
            v[i * 4 + 0] = {{p.x - h, y + h}, col, {0, 1}};
            v[i * 4 + 1] = {{p.x + h, y + h}, col, {1, 1}};
            v[i * 4 + 2] = {{p.x + h, y - h}, col, {1, 0}};
            v[i * 4 + 3] = {{p.x - h, y - h}, col, {0, 0}};
        }
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderGeometry(r, tex, v.data(), int(v.size()), idx.data(), int(idx.size()));
        SDL_RenderPresent(r);
    }
    SDL_DestroyTexture(tex);
    SDL_FreeSurface(pic);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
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

BENCHMARK(BM_EmptyHostFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawParticleQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    glen::Engine engine;
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"BM_ParticleSystemFrame", "BM_RawParticleQuads", 1.3}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
