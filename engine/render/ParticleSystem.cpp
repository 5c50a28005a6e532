/*
 * Runs a particle effect on the CPU: Update hands the frame's time step to Simulate, which moves
 * the live particles, removes the expired ones and, while playing, emits new ones through Emit and
 * EmitOne. The cycle clock time_ and the fraction in emitCarry_ last from step to step and start
 * again from zero when a stopped system is played. Enabling puts the system on the Renderer's
 * list; disabling takes it off and clears it.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"

namespace engine {

void ParticleSystem::Reflect(Reflector& r) {
    r("duration", duration)("looping", looping)("playOnAwake", playOnAwake)("startLifetime", startLifetime)(
        "startSpeed", startSpeed)("startSize", startSize)("startColor", startColor)("gravityModifier", gravityModifier)(
        "maxParticles", maxParticles)("simulationSpace", simulationSpace)("rateOverTime", rateOverTime)("shape", shape)(
        "angle", angle)("radius", radius)("material", materialName)("seed", randomSeed)("bursts", bursts)(
        "speedSpread", speedSpread)("sizeOverLifetime", sizeOverLifetime)("colorOverLifetime", colorOverLifetime)(
        "endColor", endColor);
}

void ParticleSystem::Burst::Reflect(Reflector& r) { r("time", time)("count", count); }

void ParticleSystem::OnEnable() {
    Renderer::Get().Add(this);
    if (playOnAwake) {
        // Cleared so that Play takes its restart branch, even after a Play call made while
        // disabled.
        playing_ = false;
        Play();
    }
}

void ParticleSystem::OnDisable() {
    Renderer::Get().Remove(this);
    Stop(true);
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::Play() {
    if (!playing_) {
        time_ = 0;
        emitCarry_ = 0;
    }
    playing_ = true;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

bool ParticleSystem::isEmitting() const { return playing_ && (looping || time_ < duration); }

// Particles beyond maxParticles are dropped, not queued for later.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) EmitOne();
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == ParticleSpace::World ? p.position : transform()->TransformPoint(p.position);
}

void ParticleSystem::EmitOne() {
    // Made once, so a later change of randomSeed has no effect. A zero seed takes a fixed constant
    // and is just as repeatable.
    if (!rng_) rng_ = std::make_unique<std::mt19937>(randomSeed ? randomSeed : 0x5eed1234u);
    std::mt19937& rng = *rng_;
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Vec3 pos, dir;
    if (shape == ParticleShape::Sphere) {
        // Uniform in the ball: direction uniform on the sphere, distance by the cube root.
        float z = u(rng) * 2 - 1, a = u(rng) * 2 * Mathf::PI, s = std::sqrt(std::max(0.0f, 1 - z * z));
        dir = Vec3(s * std::cos(a), s * std::sin(a), z);
        // A draw of 0.125 gives half the radius, within which an eighth of the volume lies.
        pos = dir * (radius * std::cbrt(u(rng)));
    } else {
        // A point on the disc; its direction leans outwards in proportion to how far out it starts.
        float a = u(rng) * 2 * Mathf::PI, d = std::sqrt(u(rng));
        Vec3 radial(std::cos(a), std::sin(a), 0);
        pos = radial * (radius * d);
        // With angle 25, a particle starting halfway out (d = 0.5) leans 12.5 degrees.
        float tilt = glm::radians(std::clamp(angle, 0.0f, 90.0f)) * d;
        dir = Vec3(radial.x * std::sin(tilt), radial.y * std::sin(tilt), std::cos(tilt));
    }
    Particle p;
    if (simulationSpace == ParticleSpace::World) {
        p.position = transform()->TransformPoint(pos);
        p.velocity = transform()->TransformDirection(dir) * startSpeed;
    } else {
        p.position = pos;
        p.velocity = dir * startSpeed;
    }
    if (speedSpread > 0) p.velocity *= 1.0f - std::clamp(speedSpread, 0.0f, 1.0f) * u(rng);
    // The floor keeps Age from dividing by zero.
    p.lifetime = std::max(startLifetime, 1e-4f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
}

// The half-open range lets a burst on the border of two steps fire once, in the later one.
void ParticleSystem::EmitBursts(float from, float to) {
    for (const Burst& b : bursts)
        if (b.time >= from && b.time < to) Emit(b.count);
}

void ParticleSystem::Age() {
    for (auto& p : particles_) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        // Worked out from startSize each time, not from the last size: 1 shrinking to 0.5 is 0.75
        // at half life.
        p.size = startSize * (1.0f + (sizeOverLifetime - 1.0f) * t);
        if (colorOverLifetime)
            p.color = Color(startColor.r + (endColor.r - startColor.r) * t, startColor.g + (endColor.g - startColor.g) * t,
                            startColor.b + (endColor.b - startColor.b) * t, startColor.a + (endColor.a - startColor.a) * t);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move what is alive.
    Vec3 g = Vec3(0, -9.81f, 0) * gravityModifier;
    // Gravity points down in the world, so local particles need it turned into the object's frame.
    if (simulationSpace == ParticleSpace::Local) g = transform()->InverseTransformDirection(g);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, which frees their room under maxParticles.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    const bool ages = sizeOverLifetime != 1 || colorOverLifetime;

    if (!playing_) {
        if (ages) Age();
        return;
    }
    // Emission over time, for the part of this step inside the duration when not looping.
    float active = dt;
    // With duration 5 and time_ 4.9, a step of 0.25 emits for 0.1 seconds.
    if (!looping) active = std::clamp(duration - time_, 0.0f, dt);
    // Bursts of the stretch [from, time_) of the cycle this step covers, and of the cycles it wrapped into.
    const float from = time_;
    time_ += dt;
    if (!bursts.empty()) {
        // When looping over 5 seconds, a step from 4.9 to 5.15 fires the bursts in [4.9, 5) here
        // and those in [0, 0.15) below.
        EmitBursts(from, duration > 0 ? std::min(time_, duration) : time_);
        if (looping && duration > 0)
            for (float t = time_ - duration; t > 0; t -= duration) EmitBursts(0, std::min(t, duration));
    }
    if (looping && duration > 0) time_ = std::fmod(time_, duration);
    emitCarry_ += std::max(0.0f, rateOverTime) * active;
    // At 10 per second and 0.016 second steps, 0.16 is owed per step; the seventh reaches 1.12,
    // emits one and keeps 0.12.
    int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    // Taken after the bursts, whose particles therefore keep age 0.
    size_t before = particles_.size();
    Emit(n);
    // New particles are spread over the step rather than bunched at its end.
    for (size_t i = before; i < particles_.size(); ++i) {
        float back = active * (static_cast<float>(i - before) + 0.5f) / static_cast<float>(std::max(n, 1));
        Particle& p = particles_[i];
        // Kept under the lifetime so that a very short-lived particle is still there to be drawn
        // this frame.
        p.age = std::min(back, p.lifetime * 0.999f);
        p.velocity += g * p.age;
        p.position += p.velocity * p.age;
    }
    // A one-shot system counts as playing until its last particle is gone.
    if (!looping && time_ >= duration && particles_.empty()) playing_ = false;
    if (ages) Age();
}

}  // namespace engine
