/*
 * Each update ages the live particles, drops the dead, moves the rest and then emits new ones
 * while the capacity allows. While the engine draws no frames, motion and most of a birth are put
 * off: frame lengths gather in backlog_, and catchUp replays them before draw or particles() reads
 * a particle. Lives are still drawn at birth, so ageing needs none of the postponed work. One
 * generator per system feeds the random values, so the number and order of draws matter, and
 * drawsAfterLife has to agree with completeBirth.
 */
#include "scene/ParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/EngineContext.h"
#include "core/Log.h"
#include "render/TextureCache.h"
#include "scene/ParticleSystemCache.h"
#include "scene/ParticleSystemConfig.h"

namespace glen {

namespace {

// Slack for sums of frame times. Ten steps of a tenth may add up to just under 1, and without the
// slack a particle or the end of the emitter would slip to the next frame.
constexpr double kEpsilon = 1e-6;
constexpr const char* kSoftDotKey = "glen:particle-dot";
constexpr float kRadiansPerDegree = float(std::numbers::pi / 180);

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// A colour component, clamped to 0..1, scaled and rounded to the nearest
// (adding a half and truncating rounds as lround does for values >= 0).
uint8_t toByte(float v, float scale) { return uint8_t(clamp01(v) * scale + 0.5f); }

Color4F plus(Color4F a, Color4F b, float s) { return {a.r + b.r * s, a.g + b.g * s, a.b + b.b * s, a.a + b.a * s}; }

// Systems made one after another get different streams; a run that creates
// them in the same order sees the same ones.
uint32_t nextDefaultSeed() {
    static uint32_t made = 0;
    // The product wraps modulo 2^32; the factor is odd, so successive counts give different
    // products.
    return 0x9E3779B9u * ++made;
}

} // namespace

Ptr<ParticleSystem> ParticleSystem::create(const std::string& descriptionFile) {
    const std::optional<ParticleSystemConfig>& description =
        ParticleSystemCache::instance().description(descriptionFile);
    Ptr<ParticleSystem> system;
    if (!description) {
        ParticleSystemConfig none;
        // Zero capacity makes isFull() true from the start, so even resetSystem, which sets
        // active_ again, cannot make this system emit.
        none.capacity = 0;
        system = createWithConfig(none);
        system->active_ = false;
    } else {
        system = createWithConfig(*description);
    }
    system->file_ = descriptionFile;
    return system;
}

ParticleSystem::ParticleSystem() : config_(std::make_unique<ParticleSystemConfig>()) {}
// Defined here because the header only declares ParticleSystemConfig, and unique_ptr needs the
// complete type to delete it.
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::setStartColor(Color4F color) { config_->colorStart = color; }
Color4F ParticleSystem::getStartColor() const { return config_->colorStart; }
void ParticleSystem::setStartColorVar(Color4F color) { config_->colorStartVar = color; }
void ParticleSystem::setEndColor(Color4F color) { config_->colorEnd = color; }
void ParticleSystem::setEndColorVar(Color4F color) { config_->colorEndVar = color; }
// A negative value is not an error: getEmissionRate and update then use a rate worked out from
// capacity and life.
void ParticleSystem::setEmissionRate(float perSecond) { config_->rate = perSecond; }
float ParticleSystem::getEmissionRate() const { return config_->emissionRate(); }
void ParticleSystem::setBlendAdditive(bool additive) { config_->additive = additive; }
bool ParticleSystem::isBlendAdditive() const { return config_->additive; }
bool ParticleSystem::isFull() const { return particles_.size() >= size_t(config_->capacity); }

Ptr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleSystemConfig& config) {
    return makeRef<ParticleSystem>(config);
}

bool ParticleSystem::init(const ParticleSystemConfig& config) {
    *config_ = config;
    // A config handed straight to createWithConfig need not have passed through fromDictionary, so
    // the range is enforced here too. A negative capacity would turn into a huge size_t in reserve
    // and isFull.
    config_->capacity = std::clamp(config_->capacity, 0, ParticleSystemConfig::kMaxCapacity);
    particles_.reserve(size_t(config_->capacity));
    random_.seed(nextDefaultSeed());
    anchor_ = {0.5f, 0.5f};
    setTexture(config_->texture.empty() ? nullptr : TextureCache::instance().addImage(config_->texture));
    return true;
}

void ParticleSystem::setTexture(Texture* texture) { texture_ = Ptr<Texture>(texture ? texture : softDot()); }

// Builds the dot on first use and afterwards finds it in the texture cache by its key. Returns
// null if the surface cannot be made; draw then skips the system.
Texture* ParticleSystem::softDot() {
    TextureCache& cache = TextureCache::instance();
    if (Texture* t = cache.textureForKey(kSoftDotKey)) return t;
    constexpr int kSide = 32;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < kSide; ++y) {
        // Rows are stepped by pitch, in bytes, because a surface row may be padded beyond its
        // pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSide; ++x) {
            // Pixel centres map to -1..1 across the square: x = 0 gives -0.96875 and x = 15 gives
            // -0.03125. Alpha is the squared fall-off, so the four middle pixels get 233 and the
            // corners, further than 1 from the centre, get 0.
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
    // The fraction of a particle saved up so far is dropped, not kept for a later start.
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = emitCounter_ = 0;
    emitted_ = 0;
    particles_.clear();
    // The particles' owedFrom values index the backlog, so the two are emptied together. The
    // generator is not reseeded: a restarted effect carries on with its stream.
    backlog_.clear();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

float ParticleSystem::spread(std::minstd_rand& random) {
    // The top 24 of the generator's 31 bits, exactly representable in a float.
    return float((random() - std::minstd_rand::min()) >> 7) * (2.f / 16777216.f) - 1;
}

float ParticleSystem::vary(std::minstd_rand& random, float base, float var) {
    // No draw for a value that does not vary: most descriptions vary only a few.
    return var == 0 ? base : base + var * spread(random);
}

float ParticleSystem::vary(float base, float var) { return vary(random_, base, var); }

// Must mirror completeBirth: one draw for each variance that is not 0, and none for the end size
// when sizeEnd is negative. With only directionVar and speedVar set it gives 2. A wrong count
// would make particles emitted after a deferred one differ from those of a run that draws every
// frame.
unsigned ParticleSystem::drawsAfterLife() const {
    const ParticleSystemConfig& c = *config_;
    unsigned n = 0;
    for (float var : {c.spread.x, c.spread.y, c.directionVar, c.speedVar, c.radialAccelVar, c.tangentialAccelVar,
                      c.colorStartVar.r, c.colorStartVar.g, c.colorStartVar.b, c.colorStartVar.a, c.colorEndVar.r,
                      c.colorEndVar.g, c.colorEndVar.b, c.colorEndVar.a, c.sizeStartVar, c.spinStartVar, c.spinEndVar})
        n += var != 0;
    if (c.sizeEnd >= 0) n += c.sizeEndVar != 0;
    return n;
}

void ParticleSystem::emit(Vec2 origin, bool later) {
    Particle& p = particles_.emplace_back();
    // The life is drawn now, so the count and the lives stay exact; the rest
    // can be drawn later from a copy of the generator as it stands here.
    p.timeToLive = p.lifeAtBirth = std::max(0.f, vary(config_->life, config_->lifeVar));
    p.birthOrigin = origin;
    if (later) {
        p.unborn = true;
        // Copy first, then skip: the copy must stand just after the life draw, while random_ moves
        // on to where an immediate birth would have left it.
        p.randomAtBirth = random_;
        random_.discard(drawsAfterLife());
    } else {
        completeBirth(p, random_);
    }
    ++emitted_;
}

void ParticleSystem::completeBirth(Particle& p, std::minstd_rand& random) const {
    const ParticleSystemConfig& c = *config_;
    p.unborn = false;
    // Braced lists are evaluated left to right, so x is drawn before y. Plain function arguments
    // have no such order, and the same seed could then give different particles.
    p.position = {vary(random, 0, c.spread.x), vary(random, 0, c.spread.y)};
    const float angle = vary(random, c.direction, c.directionVar) * kRadiansPerDegree;
    const float speed = vary(random, c.speed, c.speedVar);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = vary(random, c.radialAccel, c.radialAccelVar);
    p.tangentialAccel = vary(random, c.tangentialAccel, c.tangentialAccelVar);

    auto varyColor = [&](Color4F base, Color4F var) {
        return Color4F{vary(random, base.r, var.r), vary(random, base.g, var.g), vary(random, base.b, var.b),
                       vary(random, base.a, var.a)};
    };
    const Color4F start = varyColor(c.colorStart, c.colorStartVar), end = varyColor(c.colorEnd, c.colorEndVar);
    p.size = std::max(0.f, vary(random, c.sizeStart, c.sizeStartVar));
    // A negative sizeEnd means the particle keeps its size at birth, and nothing is drawn for it.
    const float endSize = c.sizeEnd < 0 ? p.size : std::max(0.f, vary(random, c.sizeEnd, c.sizeEndVar));
    p.rotation = vary(random, c.spinStart, c.spinStartVar);
    const float endRotation = vary(random, c.spinEnd, c.spinEndVar);

    p.color = start;
    // A life of 0 would divide by zero; such a particle dies at the next update anyway. Otherwise
    // the deltas are per second: growing from 10 to 30 over 2 seconds gives a sizeDelta of 10.
    if (p.lifeAtBirth > 0) {
        const float inv = 1 / p.lifeAtBirth;
        p.colorDelta = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv,
                        (end.a - start.a) * inv};
        p.sizeDelta = (endSize - p.size) * inv;
        p.rotationDelta = (endRotation - p.rotation) * inv;
    }
}

void ParticleSystem::move(Particle& p, float fdt) const {
    const Vec2 gravityStep = config_->gravity * fdt;
    // Radial and tangential pulls need each particle's direction from the
    // emitter (a square root); most descriptions have neither.
    const bool pulled = config_->radialAccel != 0 || config_->radialAccelVar != 0 || config_->tangentialAccel != 0 ||
                        config_->tangentialAccelVar != 0;
    if (pulled) {
        Vec2 radial;
        // At the emitter itself there is no direction outward, and the length to divide by would
        // be 0.
        if (p.position.x != 0 || p.position.y != 0) radial = p.position * (1 / p.position.length());
        // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
        const Vec2 tangential{-radial.y, radial.x};
        p.velocity += (radial * p.radialAccel + tangential * p.tangentialAccel) * fdt;
    }
    p.velocity += gravityStep;
    // Uses the velocity already changed by this step, so the result depends on how time is cut
    // into frames.
    p.position += p.velocity * fdt;
    p.color = plus(p.color, p.colorDelta, fdt);
    p.size = std::max(0.f, p.size + p.sizeDelta * fdt);
    p.rotation += p.rotationDelta * fdt;
}

void ParticleSystem::catchUp() {
    if (backlog_.empty()) return;
    for (Particle& p : particles_) {
        // The birth comes first, since move needs the velocity and deltas it sets. A particle is
        // left unborn only in a frame that also entered the backlog, so the early return above
        // cannot miss one.
        if (p.unborn) completeBirth(p, p.randomAtBirth);
        // Frames are replayed singly, not as one sum. From rest under a gravity of 10, two frames
        // of 0.5 move a particle by 7.5, while one frame of 1 would move it by 10.
        for (size_t k = p.owedFrom; k < backlog_.size(); ++k) move(p, backlog_[k]);
        p.owedFrom = 0;
    }
    backlog_.clear();
}

std::span<const ParticleSystem::Particle> ParticleSystem::particles() const {
    // Catching up alters the stored particles but not what a caller can observe. The span points
    // into particles_, so the next update or reset may invalidate it.
    const_cast<ParticleSystem*>(this)->catchUp();
    return particles_;
}

void ParticleSystem::update(float frameDt) {
    const double dt = frameDt;
    const float fdt = frameDt;
    // Motion can wait while frames are not drawn, up to a bound on what is owed.
    constexpr size_t kMostOwed = 600;
    const bool defer = !EngineContext::current().framesDrawn && backlog_.size() < kMostOwed;
    if (!defer)
        catchUp();
    else
        backlog_.push_back(fdt);
    // Age first, so that a full system refills the places freed this frame.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= fdt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap and i stays put, so that one is aged this frame too.
            // Particle order is therefore not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (!defer) move(p, fdt);
        ++i;
    }
    // Born this frame: owed nothing yet.
    const auto firstNew = particles_.size();

    if (active_) {
        const double rate = config_->emissionRate();
        // A finite emitter only emits for the part of the frame before its end.
        const double span = config_->isFinite() ? std::clamp(config_->emitDuration - elapsed_, 0.0, dt) : dt;
        // Time advances even at a rate of 0, so a finite emitter still ends.
        elapsed_ += dt;
        if (rate > 0) {
            // With an emitDuration of 1, 0.95 elapsed, a frame of 0.1 and a rate of 100, span is
            // 0.05 and 5 particles are added.
            emitCounter_ += span * rate;
            if (emitCounter_ + kEpsilon >= 1 && !isFull()) {
                // Worked out only in frames with a birth, and shared by all particles born in that
                // frame.
                const Vec2 origin = nodeToWorldTransform().apply({0, 0});
                while (emitCounter_ + kEpsilon >= 1 && !isFull()) {
                    emit(origin, defer);
                    emitCounter_ -= 1;
                }
            }
            // A full buffer drops what it could not emit rather than bursting later.
            if (isFull()) emitCounter_ = std::min(emitCounter_, 1.0);
        }
        if (config_->isFinite() && elapsed_ + kEpsilon >= config_->emitDuration) stopSystem();
    }
    // A particle born in the third deferred frame gets 3, so its first owed motion is the fourth.
    // Without deferral the backlog is empty and this is 0.
    for (size_t i = firstNew; i < particles_.size(); ++i) particles_[i].owedFrom = uint32_t(backlog_.size());

    if (autoRemove_ && !active_ && particles_.empty() && parent_) {
        // The parent may hold the last reference: nothing may touch this node afterwards.
        removeFromParent(true);
        return;
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    catchUp();
    if (particles_.empty() || !texture_) return;
    const Rect whole(0, 0, float(texture_->pixelsWide()), float(texture_->pixelsHigh()));
    const BlendMode blend = config_->additive ? BlendMode::Additive : BlendMode::Normal;
    const bool free = positionType_ == ParticlePositionType::Free;
    const Vec2 originNow = toWorld.apply({0, 0});
    auto linear = [&](Vec2 v) { return Vec2(toWorld.a * v.x + toWorld.c * v.y, toWorld.b * v.x + toWorld.d * v.y); };
    for (const Particle& p : particles_) {
        Vec2 centre = toWorld.apply(p.position);
        // Swaps the emitter's present place for the one at birth. Born at x = 100 with an offset
        // of 5, the particle stays at 105 after the emitter moves to 130: 135 + 100 - 130.
        if (free) centre += p.birthOrigin - originNow;
        const float half = p.size / 2;
        Vec2 ax{half, 0}, ay{0, half};
        if (p.rotation != 0) {
            const float r = p.rotation * kRadiansPerDegree;
            const float cs = std::cos(r) * half, sn = std::sin(r) * half;
            ax = {cs, sn};
            ay = {-sn, cs};
        }
        // The half axes are directions, so they take the node's scale and rotation but not its
        // translation.
        const Vec2 wx = linear(ax), wy = linear(ay);
        const QuadCorners corners{centre - wx - wy, centre + wx - wy, centre - wx + wy, centre + wx + wy};
        // Opacity replaces 255 as the scale for alpha: 0.5 at opacity 128 gives 64.
        const Color4B tint{toByte(p.color.r, 255), toByte(p.color.g, 255), toByte(p.color.b, 255),
                           toByte(p.color.a, opacity)};
        renderer.drawQuad(texture_.get(), whole, corners, tint, blend);
    }
}

std::string ParticleSystem::textureName() const { return texture_ ? texture_->name() : std::string(); }

} // namespace glen
