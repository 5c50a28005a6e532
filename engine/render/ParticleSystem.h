#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

enum class ParticleShape { Cone = 0, Sphere = 1 };
enum class ParticleSpace { Local = 0, World = 1 };

// Particles simulated on the CPU each frame (in Update) and drawn as camera-facing squares. The cone emits from
// a disc of `radius` along the object's +Z, spreading by up to `angle` degrees; the sphere emits from inside a
// ball of `radius`, outwards. Runs the same headless; its own random stream keeps the game's untouched.
// With `playOnAwake` the system starts afresh every time its object becomes active, so an effect hidden and shown
// again (an explosion after a reset) plays again; deactivating clears what was alive.
class ParticleSystem final : public Component {
    RIGSMITH_COMPONENT(ParticleSystem)
public:
    // `count` particles at once when a cycle reaches `time` seconds (every cycle while looping).
    struct Burst {
        float time = 0;
        int count = 0;
        void Reflect(Reflector& r);
    };
    struct Particle {
        Vec3 position;  // in the simulation space
        Vec3 velocity;
        float age = 0, lifetime = 1, size = 1;
        Color color;
    };

    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::White();
    float gravityModifier = 0;
    int maxParticles = 1000;
    ParticleSpace simulationSpace = ParticleSpace::Local;
    float rateOverTime = 10;  // particles per second while playing
    ParticleShape shape = ParticleShape::Cone;
    float angle = 25;
    float radius = 1;
    std::string materialName;  // "" = a soft round dot
    uint32_t randomSeed = 0;
    std::vector<Burst> bursts;
    float speedSpread = 0;        // 0..1: each particle's speed is startSpeed times 1 - speedSpread..1
    float sizeOverLifetime = 1;   // size at the end of a particle's life, as a multiple of its start size
    bool colorOverLifetime = false;
    Color endColor = Color::White();  // the colour a particle fades to by the end of its life, when enabled

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Play();
    void Stop(bool clear = false);  // stops emitting; live particles finish unless cleared
    void Clear();
    void Emit(int count);
    void Simulate(float dt);  // advances by dt (Update does this with Time::deltaTime)
    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }

    // Where the particle lies in the world now.
    Vec3 WorldPosition(const Particle& p) const;

private:
    void EmitOne();
    void EmitBursts(float from, float to);  // bursts whose time lies in [from, to) of the cycle
    void Age();  // size and colour over each particle's life
    std::vector<Particle> particles_;
    std::unique_ptr<std::mt19937> rng_;  // made on the first emission: many systems (effects of blocks at rest) never emit
    bool playing_ = false;
    float time_ = 0;        // into the current cycle
    float emitCarry_ = 0;   // fractional particles owed
};

}  // namespace engine
