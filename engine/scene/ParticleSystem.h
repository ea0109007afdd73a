// A particle emitter node. It emits from its position (the node's origin)
// at the description's rate, for its emit duration or for ever, and draws every
// live particle as one textured quad, all of them in one batch.
//
// Space: by default particles are free. Each remembers where the emitter was
// in the world when it was born and stays there while the emitter (or any
// ancestor) moves on, so a moving emitter leaves a trail. The node's current
// scale and rotation still shape the particles and their paths. Grouped
// particles instead move along with the emitter.
//
// Randomness comes from the system's own generator (seed settable), never
// from the C library's streams, so effects cannot change game results.
//
// Description files are read once and kept (ParticleSystemCache). One that
// is missing or unreadable is logged once and gives an empty, stopped system
// that draws nothing (create never returns none for it), so callers can add
// it unchecked.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "render/Renderer.h"
#include "render/Texture.h"
#include "scene/Node.h"

namespace glen {

// The description a system is made from (engine-private: game code makes
// systems from description files and adjusts them through the setters).
struct ParticleSystemConfig;

enum class ParticlePositionType { Free, Grouped };

class ParticleSystem : public Node {
public:
    struct Particle {
        Vec2 position; // node space, relative to the emitter at birth
        Vec2 velocity;
        Vec2 birthOrigin; // the emitter's world position at birth (free particles)
        float radialAccel, tangentialAccel;
        Color4F color, colorDelta; // delta per second
        float size, sizeDelta;
        float rotation, rotationDelta; // degrees, counter-clockwise
        float timeToLive;
        float lifeAtBirth;
        // Frames of motion still owed (from this index of the system's
        // backlog on) while no frame is drawn.
        uint32_t owedFrom = 0;
        // Born while no frame was drawn: only the life is drawn yet, the rest
        // comes from this copy of the generator when the particle is seen.
        bool unborn = false;
        std::minstd_rand randomAtBirth;
    };

    // From a description file found through the resource search paths.
    static Ptr<ParticleSystem> create(const std::string& descriptionFile);
    static Ptr<ParticleSystem> createWithConfig(const ParticleSystemConfig& config);
    bool init(const ParticleSystemConfig& config);

    const ParticleSystemConfig& config() const { return *config_; }
    // The file the system was made from (empty when made from a config).
    const std::string& descriptionFile() const { return file_; }

    // Colour of particles emitted from now on. Components may exceed 1 (the
    // game gives some on the 0..255 scale); drawing clamps each to 0..1.
    void setStartColor(Color4F color);
    Color4F getStartColor() const;
    void setStartColorVar(Color4F color);
    void setEndColor(Color4F color);
    void setEndColorVar(Color4F color);
    void setEmissionRate(float perSecond);
    float getEmissionRate() const;
    void setBlendAdditive(bool additive);
    bool isBlendAdditive() const;
    // None restores the built-in soft dot.
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }

    void setPositionType(ParticlePositionType type) { positionType_ = type; }
    ParticlePositionType getPositionType() const { return positionType_; }
    // Removes the node from its parent (with clean-up) once the emitter has
    // stopped and its last particle has died.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    // Reseeds the generator; the same seed and the same frames give the same particles.
    void setSeed(uint32_t seed) { random_.seed(seed); }

    // Stops emitting; live particles run out their lives.
    void stopSystem();
    // Starts emitting again from the beginning of the emit duration, with no particles.
    void resetSystem();
    // Whether the emitter is still emitting.
    bool isActive() const { return active_; }
    bool isFull() const;
    size_t particleCount() const { return particles_.size(); }
    // Particles emitted since the start or the last reset.
    size_t emittedCount() const { return emitted_; }
    // The live particles, moved up to the last frame.
    std::span<const Particle> particles() const;

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) override;
    std::string textureName() const override;

    ParticleSystem();
    ~ParticleSystem() override;

private:
    // With `later`, only the life is drawn now (see Particle::unborn).
    void emit(Vec2 origin, bool later);
    // Draws the particle's start after its life, from `random`.
    void completeBirth(Particle& p, std::minstd_rand& random) const;
    // How many numbers completeBirth draws for this description.
    unsigned drawsAfterLife() const;
    // Uniform in [-1, 1).
    static float spread(std::minstd_rand& random);
    // base + var * spread(), drawing only when var is not 0.
    static float vary(std::minstd_rand& random, float base, float var);
    float vary(float base, float var);
    static Texture* softDot();
    // One frame of motion, colour, size and spin for one particle.
    void move(Particle& p, float dt) const;
    // Applies every frame of motion owed since the last drawn frame.
    void catchUp();

    std::unique_ptr<ParticleSystemConfig> config_;
    std::string file_;
    Ptr<Texture> texture_;
    std::vector<Particle> particles_;
    // The frame times of the frames not drawn since the particles last moved:
    // a host that draws no frame ages the particles each frame (their count
    // and lives stay exact) but moves them only when they are next looked at
    // or drawn, so those that die unseen are never moved at all.
    std::vector<float> backlog_;
    // Small and cheap to seed: systems are made by the dozen every second.
    std::minstd_rand random_;
    ParticlePositionType positionType_ = ParticlePositionType::Free;
    bool autoRemove_ = false;
    bool active_ = true;
    double elapsed_ = 0;
    double emitCounter_ = 0;
    size_t emitted_ = 0;
};

} // namespace glen
