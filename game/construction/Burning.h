#pragma once
// A fire that can be put on machine blocks, map objects and enemies: lit by flames, explosions and other fires,
// it spreads once to what burns around it and, when it burns out, removes its carrier. A `Flaming` carrier (a
// brazier) is a lasting flame instead: it shows a small flame while idle, lights itself on any contact and never
// harms itself.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/construction/Collaborators.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class Burning : public BurningApi {
    RIGSMITH_COMPONENT(Burning)
public:
    static constexpr float kBurnTime = 5;          // seconds
    static constexpr float kFlamingBurnTime = 60;  // seconds
    static constexpr float kSpreadDelay = 1;       // seconds after ignition
    static constexpr float kEmissionRise = 2;      // particles per second, per second
    static constexpr float kIdleFlame = 10;        // particles per second of an unlit flame source

    std::vector<engine::Ref<engine::ParticleSystem>> ParticleFire;  // element 0's parent shows while burning
    float fireEmmision = 0;
    float fireEmmisionTemp = 0;
    float timerFire = 0;  // game time at which the fire burns out
    float timeTime = 0;
    bool fire = false;
    bool Flaming = false;
    engine::Vec3 halfFire{0.5f, 0.5f, 0.5f};
    engine::Ref<engine::Transform> corectPos;

    void Reflect(engine::Reflector& r) override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;

    void StartFire();
    void DefaultBlock() override;

private:
    engine::Routine Spread();
    void SetRates(float rate);
    void ShowFlames(bool show);
    void BurnOut();
    // The one place a prop that burnt away reports its objective; at most once per play.
    void ReportObjective();

    bool objectiveSent_ = false;
};

}  // namespace game
