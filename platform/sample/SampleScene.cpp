/*
 * Builds a scene holding one layer of five gems and a caption, with the gem pictures computed
 * pixel by pixel and shared through the texture cache. The layer's init() fills the gem pointers
 * that a touch later walks through, so it has to succeed before touches arrive. A touch that lands
 * on a gem raises the tap count and rewrites the caption.
 */
#include "SampleScene.h"

#include <SDL.h>

#include <cmath>
#include <string>

#include "actions/Actions.h"
#include "render/TextureCache.h"
#include "scene/LabelTTF.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace glen {
namespace {

constexpr Color3B kGemColours[5] = {{235, 64, 52}, {52, 168, 235}, {250, 204, 21}, {74, 222, 128}, {192, 132, 252}};

// A round gem with a lighter rim and a highlight, drawn into a surface.
Texture* gemTexture(int i) {
    // The key names the picture by index, so a second layer reuses the cached texture instead of
    // drawing it again.
    const std::string key = "sample-gem-" + std::to_string(i);
    if (Texture* t = TextureCache::instance().textureForKey(key)) return t;
    constexpr int kSize = 96;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<uint32_t*>(s->pixels);
    const Color3B c = kGemColours[i];
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = x - kSize / 2.0f + 0.5f, dy = y - kSize / 2.0f + 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / (kSize / 2.0f);
            uint8_t a = d <= 1 ? 255 : 0;
            float light = 1.0f - 0.45f * d;
            if (d > 0.85f && d <= 1) light = 1.15f;
            // The highlight's centre lies 0.18 * 96 = 17.28 pixels from the middle on both axes,
            // with a radius of 11.52; its factor of 1.6 is why ch() caps at 255.
            const float hx = dx + kSize * 0.18f, hy = dy + kSize * 0.18f;
            if (std::sqrt(hx * hx + hy * hy) < kSize * 0.12f) light = 1.6f;
            auto ch = [&](uint8_t v) { return uint8_t(std::fmin(255.0f, v * light)); };
            px[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, ch(c.r), ch(c.g), ch(c.b), a);
        }
    }
    Texture* t = TextureCache::instance().addSurface(key, s);
    SDL_FreeSurface(s);
    return t;
}

} // namespace

Ptr<Scene> SampleLayer::scene() {
    auto scene = Scene::create();
    if (auto layer = makeRef<SampleLayer>()) scene->addChild(layer);
    return scene;
}

Vec2 SampleLayer::gemHome(int i) { return {float(96 + i * 112), 520}; }

bool SampleLayer::init() {
    if (!Layer::init()) return false;
    addChild(ColorLayer::create({24, 26, 48, 255}), -10);
    for (int i = 0; i < 5; ++i) {
        auto gem = Sprite::createWithTexture(gemTexture(i));
        gem->setPosition(gemHome(i));
        // Every gem's cycle lasts 0.1 * i + 0.6 + 0.6 + (0.5 - 0.1 * i) = 1.7 seconds, so the wave
        // from gem to gem never drifts apart.
        gem->runAction(RepeatForever::create(
            Sequence::create(Delay::create(0.1 * i), Ease::inOut(MoveBy::create(0.6, {0, 30}), 2.0),
                             Ease::inOut(MoveBy::create(0.6, {0, -30}), 2.0), Delay::create(0.5 - 0.1 * i))));
        addChild(gem, 1);
        gems_[i] = gem.get();
    }
    auto caption = LabelTTF::create("你好，弹珠谷！点一点宝石", "Arial", 40, {560, 0}, TextAlignment::Center);
    if (caption) {
        caption->setPosition(320, 820);
        caption->setColor({255, 240, 200});
        addChild(caption, 2);
        caption_ = caption.get();
    }
    setTouchEnabled(true, 0, true);
    return true;
}

bool SampleLayer::touchBegan(const Touch& touch) {
    for (Sprite* gem : gems_) {
        // The bounding box is in the parent's space, so the touch is converted there and not into
        // the gem's own space.
        const Vec2 p = gem->getParent()->convertToNodeSpace(touch.location);
        if (!gem->boundingBox().containsPoint(p)) continue;
        ++taps_;
        gem->runAction(JumpBy::create(0.5, {0, 0}, 80, 1));
        if (caption_) caption_->setString("点中了 " + std::to_string(taps_) + " 次！");
        return true;
    }
    return false;
}

} // namespace glen
