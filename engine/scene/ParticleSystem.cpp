#include "scene/ParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Log.h"
#include "render/TextureCache.h"
#include "scene/ParticleSystemCache.h"

namespace glen {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr const char* kSoftDotKey = "glen:particle-dot";

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

Color4F plus(Color4F a, Color4F b, float s) {
    return {a.r + b.r * s, a.g + b.g * s, a.b + b.b * s, a.a + b.a * s};
}

// Systems made one after another get different streams; a run that creates
// them in the same order sees the same ones.
uint32_t nextDefaultSeed() {
    static uint32_t made = 0;
    return 0x9E3779B9u * ++made;
}

} // namespace

Ptr<ParticleSystem> ParticleSystem::create(const std::string& descriptionFile) {
    const std::optional<ParticleSystemConfig>& description = ParticleSystemCache::instance().description(descriptionFile);
    Ptr<ParticleSystem> system;
    if (!description) {
        ParticleSystemConfig none;
        none.capacity = 0;
        system = createWithConfig(none);
        system->active_ = false;
    } else {
        system = createWithConfig(*description);
    }
    system->file_ = descriptionFile;
    return system;
}

Ptr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleSystemConfig& config) {
    return makeRef<ParticleSystem>(config);
}

bool ParticleSystem::init(const ParticleSystemConfig& config) {
    config_ = config;
    config_.capacity = std::clamp(config_.capacity, 0, ParticleSystemConfig::kMaxCapacity);
    particles_.reserve(size_t(config_.capacity));
    random_.seed(nextDefaultSeed());
    anchor_ = {0.5f, 0.5f};
    setTexture(config_.texture.empty() ? nullptr : TextureCache::instance().addImage(config_.texture));
    return true;
}

void ParticleSystem::setTexture(Texture* texture) { texture_ = texture ? texture : softDot(); }

Texture* ParticleSystem::softDot() {
    TextureCache& cache = TextureCache::instance();
    if (Texture* t = cache.textureForKey(kSoftDotKey)) return t;
    constexpr int kSide = 32;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSide; ++x) {
            const float dx = (x + 0.5f) / (kSide / 2.f) - 1, dy = (y + 0.5f) / (kSide / 2.f) - 1;
            const float fall = clamp01(1 - std::sqrt(dx * dx + dy * dy));
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, uint8_t(std::lround(255 * fall * fall)));
        }
    }
    SDL_UnlockSurface(s);
    Texture* t = cache.addSurface(kSoftDotKey, s);
    SDL_FreeSurface(s);
    return t;
}

void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = emitCounter_ = 0;
    emitted_ = 0;
    particles_.clear();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

float ParticleSystem::spread() {
    // The top 24 bits, exactly representable in a float.
    return float(random_() >> 8) * (2.f / 16777216.f) - 1;
}

void ParticleSystem::emit(Vec2 origin) {
    const ParticleSystemConfig& c = config_;
    Particle p{};
    p.timeToLive = std::max(0.f, c.life + c.lifeVar * spread());
    p.position = {c.spread.x * spread(), c.spread.y * spread()};
    p.birthOrigin = origin;
    const float angle = float((c.direction + c.directionVar * spread()) * std::numbers::pi / 180);
    const float speed = c.speed + c.speedVar * spread();
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = c.radialAccel + c.radialAccelVar * spread();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * spread();

    auto vary = [&](Color4F base, Color4F var) {
        return Color4F{base.r + var.r * spread(), base.g + var.g * spread(), base.b + var.b * spread(),
                       base.a + var.a * spread()};
    };
    const Color4F start = vary(c.colorStart, c.colorStartVar), end = vary(c.colorEnd, c.colorEndVar);
    p.size = std::max(0.f, c.sizeStart + c.sizeStartVar * spread());
    const float endSize = c.sizeEnd < 0 ? p.size : std::max(0.f, c.sizeEnd + c.sizeEndVar * spread());
    p.rotation = c.spinStart + c.spinStartVar * spread();
    const float endRotation = c.spinEnd + c.spinEndVar * spread();

    p.color = start;
    if (p.timeToLive > 0) {
        const float inv = 1 / p.timeToLive;
        p.colorDelta = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv,
                        (end.a - start.a) * inv};
        p.sizeDelta = (endSize - p.size) * inv;
        p.rotationDelta = (endRotation - p.rotation) * inv;
    }
    particles_.push_back(p);
    ++emitted_;
}

void ParticleSystem::update(float frameDt) {
    const double dt = frameDt;
    const float fdt = frameDt;
    // Age first, so that a full system refills the places freed this frame.
    const Vec2 gravity = config_.gravity;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= fdt;
        if (p.timeToLive <= 0) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        Vec2 radial;
        if (p.position.x != 0 || p.position.y != 0) radial = p.position * (1 / p.position.length());
        const Vec2 tangential{-radial.y, radial.x};
        p.velocity += (radial * p.radialAccel + tangential * p.tangentialAccel + gravity) * fdt;
        p.position += p.velocity * fdt;
        p.color = plus(p.color, p.colorDelta, fdt);
        p.size = std::max(0.f, p.size + p.sizeDelta * fdt);
        p.rotation += p.rotationDelta * fdt;
        ++i;
    }

    if (active_) {
        const double rate = config_.emissionRate();
        // A finite emitter only emits for the part of the frame before its end.
        const double span = config_.isFinite() ? std::clamp(config_.emitDuration - elapsed_, 0.0, dt) : dt;
        elapsed_ += dt;
        if (rate > 0) {
            emitCounter_ += span * rate;
            const Vec2 origin = nodeToWorldTransform().apply({0, 0});
            while (emitCounter_ + kEpsilon >= 1 && !isFull()) {
                emit(origin);
                emitCounter_ -= 1;
            }
            // A full buffer drops what it could not emit rather than bursting later.
            if (isFull()) emitCounter_ = std::min(emitCounter_, 1.0);
        }
        if (config_.isFinite() && elapsed_ + kEpsilon >= config_.emitDuration) stopSystem();
    }

    if (autoRemove_ && !active_ && particles_.empty() && parent_) {
        // The parent may hold the last reference: nothing may touch this node afterwards.
        removeFromParent(true);
        return;
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    if (particles_.empty() || !texture_) return;
    const Rect whole(0, 0, float(texture_->pixelsWide()), float(texture_->pixelsHigh()));
    const BlendMode blend = config_.additive ? BlendMode::Additive : BlendMode::Normal;
    const bool free = positionType_ == ParticlePositionType::Free;
    const Vec2 originNow = toWorld.apply({0, 0});
    auto linear = [&](Vec2 v) { return Vec2(toWorld.a * v.x + toWorld.c * v.y, toWorld.b * v.x + toWorld.d * v.y); };
    for (const Particle& p : particles_) {
        Vec2 centre = toWorld.apply(p.position);
        if (free) centre += p.birthOrigin - originNow;
        const float half = p.size / 2;
        Vec2 ax{half, 0}, ay{0, half};
        if (p.rotation != 0) {
            const float r = float(p.rotation * std::numbers::pi / 180);
            const float cs = std::cos(r) * half, sn = std::sin(r) * half;
            ax = {cs, sn};
            ay = {-sn, cs};
        }
        const Vec2 wx = linear(ax), wy = linear(ay);
        const QuadCorners corners{centre - wx - wy, centre + wx - wy, centre - wx + wy, centre + wx + wy};
        const Color4B tint{uint8_t(std::lround(clamp01(p.color.r) * 255)), uint8_t(std::lround(clamp01(p.color.g) * 255)),
                           uint8_t(std::lround(clamp01(p.color.b) * 255)),
                           uint8_t(std::lround(clamp01(p.color.a) * opacity))};
        renderer.drawQuad(texture_.get(), whole, corners, tint, blend);
    }
}

std::string ParticleSystem::textureName() const { return texture_ ? texture_->name() : std::string(); }

} // namespace glen
