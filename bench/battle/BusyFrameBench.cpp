// One frame of a busy battle drawn by the headless host: the board full, a
// clear breaking 12 stones with their particles, both fighters animating.
// Its baseline is the raw backend cost of the same number of quads, of the
// sizes and blendings that frame submits, sent straight to SDL with
// SDL_RenderGeometry on the same software renderer in the same run (turned
// sprites turned, by SDL_RenderCopyExF, as the engine draws them).
//
// Each iteration sets the board up (not timed): 12 stones of one colour in
// two rows, tapped twice, then stepped to the middle of the clear, where
// stones are still breaking while the sparks of the first ones fly. The next
// frame is the one timed.
//
// A third benchmark clears the whole board at once and times every frame of
// the clear; its worst frame is set against a 10 ms budget.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BattleBenchSetup.h"
#include "board/GameLayer.h"
#include "board/GameMain.h"
#include "board/Star.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "render/Renderer.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/RatioReporter.h"
#include "support/Turns.h"

namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 7, kRows = 6;
// Frames from the second tap to the measured one: half of the 12 breaks
// (k x 0.05 s) are done and their sparks are in flight.
constexpr int kFramesIntoClear = 18;

// What one quad of the measured frame looked like.
enum class Blending { Opaque, Normal, Additive }; // the order the baseline draws them in
struct QuadShape {
    float width, height; // world design units
    Blending blending;
    // Tinted, faded and mirrored quads take SDL's slower paths: the baseline draws them alike.
    SDL_Color tint{255, 255, 255, 255};
    bool flipped = false;
    // Texture pixels the quad shows (0: as many as it covers); scaled copies cost more.
    float sourceWidth = 0, sourceHeight = 0;
    // Turned sprites are drawn turned, clockwise on the screen by this much.
    float degrees = 0;
};

uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.f, 1.f) * 255 + 0.5f); }

// Collected once from a battle of its own, replayed by the raw baseline.
struct BusyFrame {
    double quads = 0;
    std::vector<QuadShape> shapes;
} busy;

void collectShapes(glen::Node* node, std::vector<QuadShape>& out) {
    if (!node->isVisible()) return;
    if (auto* particles = dynamic_cast<glen::ParticleSystem*>(node)) {
        const glen::AffineTransform t = particles->nodeToWorldTransform();
        const float scale = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
        for (const auto& p : particles->particles())
            out.push_back({p.size * scale,
                           p.size * scale,
                           particles->isBlendAdditive() ? Blending::Additive : Blending::Normal,
                           {toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a)}});
    } else if (auto* sprite = dynamic_cast<glen::Sprite*>(node);
               sprite && sprite->getTexture() && sprite->displayedOpacity() > 0) {
        const glen::Size s = sprite->getContentSize();
        const glen::AffineTransform t = sprite->nodeToWorldTransform();
        const uint8_t opacity = sprite->displayedOpacity();
        const glen::Color3B c = sprite->getColor();
        if (t.b != 0 || t.c != 0) {
            // Turned: the same picture at the same turn, blended as the renderer's turned copies are.
            out.push_back({s.width * std::hypot(t.a, t.b),
                           s.height * std::hypot(t.c, t.d),
                           Blending::Normal,
                           {c.r, c.g, c.b, opacity},
                           sprite->isFlipX(),
                           sprite->getTextureRect().size.width,
                           sprite->getTextureRect().size.height,
                           -std::atan2(t.b, t.a) * 180 / 3.14159265f});
            for (const auto& child : node->getChildren()) collectShapes(child.get(), out);
            return;
        }
        // Only the part on the screen costs the backend anything.
        const glen::Rect whole = t.applyToRect({0, 0, s.width, s.height});
        const float x0 = std::max(whole.minX(), 0.f), x1 = std::min(whole.maxX(), 640.f);
        const float y0 = std::max(whole.minY(), 0.f), y1 = std::min(whole.maxY(), 1136.f);
        const glen::Rect box(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
        // The renderer draws opaque pictures shown unfaded without blending.
        const bool opaque = sprite->getTexture()->isOpaque() && opacity == 255;
        if (box.size.width > 0 && box.size.height > 0)
            out.push_back({box.size.width,
                           box.size.height,
                           opaque ? Blending::Opaque : Blending::Normal,
                           {c.r, c.g, c.b, opacity},
                           sprite->isFlipX(),
                           // the visible part of the picture, at the sprite's own scale
                           sprite->getTextureRect().size.width * box.size.width / whole.size.width,
                           sprite->getTextureRect().size.height * box.size.height / whole.size.height});
    }
    for (const auto& child : node->getChildren()) collectShapes(child.get(), out);
}

// 12 stones of one colour in the two bottom rows, none of that colour next to them.
void placeTwelveGroup(GameLayer& layer) {
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            Star* star = layer.getStarInArray(c, r);
            if (!star) continue;
            const bool inGroup = c < 6 && r < 2;
            const int type = inGroup ? 0 : (star->starType == 0 ? 1 + (c + r) % 4 : star->starType);
            star->starType = type;
            star->setTextureRect(GameLayer::getRectType(type));
        }
}

// A battle whose fighters outlast every iteration, stepped to the frame
// measured: the battle stays on for each frame.
struct BusyBattle {
    BusyBattle() {
        glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000000));
        host = std::make_unique<glen::HeadlessHost>(true);
        auto* data = GameData::shareGameData();
        data->g_area = 1, data->g_enemyId = 3, data->g_wjms = false, data->g_catchRate = 1;
        scene = GameMain::scene();
        layer = dynamic_cast<GameMain*>(scene->getChildren().front().get())->battleLayer();
        glen::Director::getInstance()->runWithScene(scene.get());
        host->advance(2.6);
    }
    ~BusyBattle() {
        scene.reset();
        host.reset();
    }
    // Up to the frame before the measured one.
    void toMeasuredFrame() {
        for (int wait = 0; !layer->canTouch && wait < 600; ++wait) host->step();
        placeTwelveGroup(*layer);
        const glen::Vec2 at = layer->cellCentre(0, 0);
        host->tap(at);
        host->tap(at);
        for (int i = 1; i < kFramesIntoClear; ++i) host->step();
    }
    std::unique_ptr<glen::HeadlessHost> host;
    glen::Ptr<glen::Scene> scene;
    GameLayer* layer = nullptr;
};

// The measured frame's shapes, for the raw baseline, from a battle of its own.
void collectBusyShapes() {
    if (!busy.shapes.empty()) return;
    const fs::path dir = bench::prepareBattleData("marbleglen-bench-busy-shapes", 1000000, 1000000);
    {
        BusyBattle battle;
        battle.toMeasuredFrame();
        battle.host->step();
        busy.quads = double(glen::Director::getInstance()->getRenderer()->quadsThisFrame());
        collectShapes(battle.scene.get(), busy.shapes);
    }
    glen::setLogSink({});
    fs::remove_all(dir);
}

void BM_BusyBattleFrame(benchmark::State& state) {
    const fs::path dir = bench::prepareBattleData("marbleglen-bench-busy-frame", 1000000, 1000000);
    {
        BusyBattle battle;
        glen::Renderer* renderer = glen::Director::getInstance()->getRenderer();
        double quads = 0, rotated = 0;
        for (auto _ : state) {
            state.PauseTiming();
            battle.toMeasuredFrame();
            state.ResumeTiming();
            battle.host->step();
            state.PauseTiming();
            quads += double(renderer->quadsThisFrame());
            rotated += double(renderer->rotatedQuadsThisFrame());
            state.ResumeTiming();
        }
        state.counters["quads"] = quads / double(state.iterations());
        state.counters["rotated"] = rotated / double(state.iterations());
        state.counters["fighting"] = battle.layer->fightActive ? 1 : 0;
    }
    glen::setLogSink({});
    fs::remove_all(dir);
}

// Pictures: the frame's sprites are drawn one texture pixel to a design unit,
// so each quad takes a cut of its own size from a screen-sized picture
// (opaque, or round with transparent corners); particles scale a soft dot.
SDL_Surface* makePicture(int w, int h, Blending kind) {
    // In the target's channel order, as the engine holds its pictures on this renderer.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x % 32 + 0.5f) / 16 - 1, dy = (y % 32 + 0.5f) / 16 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            const uint8_t alpha = kind == Blending::Opaque   ? 255
                                  : kind == Blending::Normal ? (d < 1 ? 255 : 0)
                                                             : uint8_t(255 * std::clamp(1 - d, 0.f, 1.f));
            px[y * w + x] = SDL_MapRGBA(s->format, uint8_t(x), uint8_t(y), 200, alpha);
        }
    return s;
}

void BM_RawQuadsOfBusyFrame(benchmark::State& state) {
    collectBusyShapes();
    constexpr int kW = 640, kH = 1136;
    // The frame's own shapes, as many as it submitted, grouped by blending.
    std::vector<QuadShape> shapes = busy.shapes;
    // Quads the walk does not see (label glyphs, bars) are counted as glyph-sized ones.
    shapes.resize(size_t(std::lround(busy.quads)), QuadShape{24, 32, Blending::Normal});
    std::stable_sort(shapes.begin(), shapes.end(), [](const QuadShape& a, const QuadShape& b) {
        return std::make_pair(a.degrees != 0, a.blending) < std::make_pair(b.degrees != 0, b.blending);
    });

    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    struct Kind {
        Blending blending;
        int w, h;
        SDL_BlendMode mode;
        SDL_Texture* texture = nullptr;
    } kinds[] = {{Blending::Opaque, kW, kH, SDL_BLENDMODE_NONE},
                 {Blending::Normal, kW, kH, SDL_BLENDMODE_BLEND},
                 {Blending::Additive, 32, 32, SDL_BLENDMODE_ADD}};
    for (Kind& k : kinds) {
        SDL_Surface* pic = makePicture(k.w, k.h, k.blending);
        k.texture = SDL_CreateTextureFromSurface(r, pic);
        SDL_SetTextureBlendMode(k.texture, k.mode);
        SDL_FreeSurface(pic);
    }
    std::vector<SDL_Vertex> v(shapes.size() * 4);
    std::vector<int> idx;
    for (size_t i = 0; i < shapes.size(); ++i)
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(int(i * 4 + k));
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        // The per-quad work any drawing has: place each quad, with its texture cut, where it goes.
        for (size_t i = 0; i < shapes.size(); ++i) {
            const QuadShape& q = shapes[i];
            const float w = std::min(q.width, float(kW)), h = std::min(q.height, float(kH));
            const float x = float((i * 37) % size_t(kW - w + 1)) + w / 2 + std::sin(t),
                        y = float((i * 53) % size_t(kH - h + 1)) + h / 2;
            float u0 = 0, u1 = 1, v1 = 1;
            if (q.blending != Blending::Additive) {
                u1 = std::min(q.sourceWidth > 0 ? q.sourceWidth : w, float(kW)) / kW;
                v1 = std::min(q.sourceHeight > 0 ? q.sourceHeight : h, float(kH)) / kH;
            }
            if (q.flipped) std::swap(u0, u1);
            const SDL_Color col = q.tint;
            // Top-left, top-right, bottom-right, bottom-left (pixel rows down):
            // the order SDL's software renderer copies as a block.
            v[i * 4 + 0] = {{x - w / 2, y - h / 2}, col, {u0, 0}};
            v[i * 4 + 1] = {{x + w / 2, y - h / 2}, col, {u1, 0}};
            v[i * 4 + 2] = {{x + w / 2, y + h / 2}, col, {u1, v1}};
            v[i * 4 + 3] = {{x - w / 2, y + h / 2}, col, {u0, v1}};
        }
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        size_t first = 0;
        for (const Kind& k : kinds) {
            size_t end = first;
            while (end < shapes.size() && shapes[end].blending == k.blending && shapes[end].degrees == 0) ++end;
            if (end > first)
                SDL_RenderGeometry(r, k.texture, v.data() + first * 4, int((end - first) * 4), idx.data(),
                                   int((end - first) * 6));
            first = end;
        }
        // Turned quads (sorted last): one rotated copy each, the cheapest way
        // SDL's software renderer has to draw a turned picture.
        for (; first < shapes.size(); ++first) {
            const QuadShape& q = shapes[first];
            SDL_Texture* texture = kinds[1].texture;
            const SDL_Rect cut{0, 0, int(std::min(q.sourceWidth, float(kW))), int(std::min(q.sourceHeight, float(kH)))};
            const SDL_FRect to{v[first * 4].position.x, v[first * 4].position.y, std::min(q.width, float(kW)),
                               std::min(q.height, float(kH))};
            SDL_SetTextureColorMod(texture, q.tint.r, q.tint.g, q.tint.b);
            SDL_SetTextureAlphaMod(texture, q.tint.a);
            SDL_RenderCopyExF(r, texture, &cut, &to, q.degrees, nullptr,
                              q.flipped ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
        }
        SDL_RenderPresent(r);
    }
    double area[3] = {0, 0, 0};
    for (const auto& q : shapes) area[int(q.blending)] += double(q.width) * q.height;
    // Screens' worth of pixels of each blending: what the backend's cost grows with.
    state.counters["opaque_screens"] = area[0] / (double(kW) * kH);
    state.counters["blend_screens"] = area[1] / (double(kW) * kH);
    state.counters["add_screens"] = area[2] / (double(kW) * kH);
    state.counters["tinted"] = double(std::count_if(shapes.begin(), shapes.end(), [](const QuadShape& q) {
        return q.tint.r != 255 || q.tint.g != 255 || q.tint.b != 255 || q.tint.a != 255;
    }));
    state.counters["flipped"] = double(std::count_if(shapes.begin(), shapes.end(), [](auto& q) { return q.flipped; }));
    state.counters["turned"] =
        double(std::count_if(shapes.begin(), shapes.end(), [](auto& q) { return q.degrees != 0; }));
    state.counters["quads"] = double(shapes.size());
    state.counters["shapes_found"] = double(busy.shapes.size());
    for (Kind& k : kinds) SDL_DestroyTexture(k.texture);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Every stone of the board in one group, tapped twice: the frames from the
// tap until the board takes taps again, each timed on its own by the wall
// clock, drawn and presented. An iteration's time is its worst frame;
// "worst_ms" is the worst of all, "worst_cpu_ms" the worst by the main
// thread's processor time.
void BM_FullBoardClearWorstFrame(benchmark::State& state) {
    const fs::path dir = bench::prepareBattleData("marbleglen-bench-full-clear", 1000000, 1000000);
    double worstOfAll = 0, worstCpuOfAll = 0, frames = 0, over = 0;
    double worstQuads = 0, worstCalls = 0, worstRotated = 0, worstRotatedPixels = 0;
    int worstFrame = -1;
    {
        glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000000));
        glen::HeadlessHost host(true);
        auto* data = GameData::shareGameData();
        data->g_area = 1, data->g_enemyId = 3, data->g_wjms = false, data->g_catchRate = 1;
        auto scene = GameMain::scene();
        GameLayer* layer = dynamic_cast<GameMain*>(scene->getChildren().front().get())->battleLayer();
        glen::Director::getInstance()->runWithScene(scene.get());
        glen::Renderer* renderer = glen::Director::getInstance()->getRenderer();
        host.advance(2.6);
        for (auto _ : state) {
            for (int wait = 0; !layer->canTouch && wait < 600; ++wait) host.step();
            for (int c = 0; c < kColumns; ++c)
                for (int r = 0; r < kRows; ++r)
                    if (Star* star = layer->getStarInArray(c, r)) {
                        star->starType = 0;
                        star->setTextureRect(GameLayer::getRectType(0));
                    }
            const glen::Vec2 at = layer->cellCentre(0, 0);
            // Each frame by the wall clock, drawing and presenting included, as
            // the player sees it; the main thread's processor time beside it
            // says how much of a slow frame was the machine's other work.
            double worst = 0, worstCpu = 0;
            int frame = 0;
            auto timed = [&](auto&& f) {
                const double c0 = threadCpuSeconds();
                const auto t0 = std::chrono::steady_clock::now();
                f();
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                worstCpu = std::max(worstCpu, threadCpuSeconds() - c0);
                if (s > worst) {
                    worst = s, worstFrame = frame;
                    worstQuads = double(renderer->quadsThisFrame());
                    worstCalls = double(renderer->callsThisFrame());
                    worstRotated = double(renderer->rotatedQuadsThisFrame());
                    worstRotatedPixels = renderer->rotatedPixelsThisFrame();
                }
                ++frame;
                frames += 1;
                if (s > 0.010) over += 1;
            };
            // Each tap is two frames: the touch going down, and coming up.
            for (int tap = 0; tap < 2; ++tap) {
                timed([&] {
                    host.touchDown(at);
                    host.step();
                });
                timed([&] {
                    host.touchUp(at);
                    host.step();
                });
            }
            for (int i = 0; i < 600 && !(i > 2 && layer->canTouch); ++i) timed([&] { host.step(); });
            worstCpuOfAll = std::max(worstCpuOfAll, worstCpu);
            state.SetIterationTime(worst);
            worstOfAll = std::max(worstOfAll, worst);
        }
        state.counters["fighting"] = layer->fightActive ? 1 : 0;
        scene.reset();
    }
    state.counters["worst_ms"] = worstOfAll * 1e3;
    state.counters["worst_cpu_ms"] = worstCpuOfAll * 1e3;
    // What the last worst frame drew: quads, those not upright, and their pixels.
    state.counters["worst_quads"] = worstQuads;
    state.counters["worst_calls"] = worstCalls; // SDL_RenderGeometry calls: one a run of texture and blending
    state.counters["worst_rotated"] = worstRotated;
    state.counters["worst_rotated_px"] = worstRotatedPixels;
    state.counters["worst_at"] = worstFrame; // 0 to 3: the taps' frames; then the frames after them
    state.counters["frames"] = frames / double(state.iterations());
    state.counters["over_10ms"] = over / double(state.iterations());
    glen::setLogSink({});
    fs::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    glen::Engine engine;
    // The frame and its baseline take turns, so each pair of runs the ratio
    // divides met the same load on a shared machine.
    bench::takeRunMode(argc, argv);
    bench::registerInTurns(
        {{"BM_BusyBattleFrame", BM_BusyBattleFrame,
          [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->Iterations(60); }},
         {"BM_RawQuadsOfBusyFrame", BM_RawQuadsOfBusyFrame,
          [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); }},
         {"BM_FullBoardClearWorstFrame", BM_FullBoardClearWorstFrame, [](benchmark::internal::Benchmark* b) {
              b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
          }}});
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"BM_BusyBattleFrame", "BM_RawQuadsOfBusyFrame", 1.1},
                                   {"BM_BusyBattleFrame", "BM_RawQuadsOfBusyFrame", 1.1, true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Against the frame budget of the software renderer: 10 ms.
    std::vector<double> budgets;
    for (double worst : reporter.times("BM_FullBoardClearWorstFrame")) budgets.push_back(worst / 10.0); // milliseconds
    bench::printRatio("worst frame of a 42-stone clear", "10 ms", budgets, 1.0);
    return 0;
}
