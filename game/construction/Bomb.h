#pragma once
// An explosive object: map barrels and mines, and the bomb block of a machine. It goes off on a hard hit, when a
// mine is moved, or on request (another explosion, a flame, a bolt), pushing every body in its radius away,
// lighting what burns and setting off the bombs around it at their next physics step.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/construction/Collaborators.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class Bomb : public BombApi {
    RIGSMITH_COMPONENT(Bomb)
public:
    static constexpr float kTouchDistance = 0.1f;  // a mine further than this from where it started goes off
    static constexpr float kHardHit = 2.0f;        // N*s of contact impulse that sets a bomb off

    engine::Ref<engine::GameObject> Explosion;  // the effect, inactive until the bomb goes off
    int32_t ExplosionPower = 25;
    int32_t radiusForce = 8;
    bool touchExplosion = false;  // a mine: goes off once moved; never kinematic after a reset
    bool expl = false;            // explode at the next physics step
    bool fire = false;            // set off by a hit; further hits are ignored
    engine::Vec3 startPos{0.0f};
    engine::Vec3 startRot{0.0f};
    engine::Ref<engine::Transform> myTransform;
    engine::AudioClipPtr sndBomb;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& c) override;

    // A request to explode. An explosion's request waits for the next physics step, whichever bomb is updated
    // first, so a chain goes one step per link.
    void SetExpl(bool value);
    void DefaultBomb() override;
    // Goes off now when in play and not yet gone off this play.
    void ExplosionBomb();
    bool GetExploded() const { return exploded_; }

private:
    // The one place a blown-up bomb reports its objective; at most once per play.
    void ReportObjective();

    bool exploded_ = false;
    bool objectiveSent_ = false;
    uint64_t requestStep_ = 0;  // the physics step in which the request was made
    std::vector<engine::Ref<engine::MeshRenderer>> hidden_;
};

}  // namespace game
