#pragma once
// Control component of every weapon block. One class serves seven kinds chosen by the template: a saw that
// always spins, a drill driven like a wheel, a cannon and a crossbow that fire projectiles, a flamethrower that
// sets things alight, a rocket that flies off and explodes, and a grenade that explodes in place. Weapons have
// no reverse flag.
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/blocks/BlockControl.h"
#include "game/construction/BlockDamage.h"
#include "game/foundations/Enums.h"

namespace engine {
class HingeJoint;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;
}  // namespace engine

namespace game {

class ButtonControl;

enum class TypeWeaponry : int32_t { Circular = 0, Drill = 1, Cannon = 2, Crossbow = 3, Flame = 4, Rocket = 5, Grenade = 6 };

class WeaponryControl : public BlockControl, public BlockDamageApi {
    RIGSMITH_COMPONENT(WeaponryControl)
public:
    static constexpr float kMaxAngularVelocity = 25;  // rad/s, so a saw or drill is not capped at the default
    static constexpr float kFlameEmission = 15;       // flame particles per second while firing
    static constexpr float kBallLifetime = 5;         // seconds
    static constexpr float kBoltLifetime = 10;        // seconds
    static constexpr float kBoltRecoil = 1;           // N*s, whatever the bolt's power
    static constexpr float kThrustScale = 10;         // N of rocket thrust per unit of force
    static constexpr float kExhaust = 60;             // exhaust particles per second while a rocket burns
    static constexpr float kExplosionRadius = 3;      // what a rocket or grenade reaches
    // A held sandbox cannon fires every physics step: past this many projectiles alive the oldest goes.
    static constexpr int kMaxLiveProjectiles = 40;

    TypeWeaponry typeWeaponry = TypeWeaponry::Circular;
    engine::Ref<engine::HingeJoint> hJoint;
    bool isWork = false;
    bool OnForward = false;
    bool OnBack = false;
    bool OnTemp = false;  // toggle edge (drill, flame); launched or triggered (rocket, grenade)
    IdControl idControl = IdControl::_1;
    TypeControl btnUse_1 = TypeControl::None;  // fire / forward
    TypeControl btnUse_2 = TypeControl::None;  // drill back
    float inputUse_1 = 0;
    float inputUse_2 = 0;
    float inputResult = 0;
    float fireRateTemp = 0;      // game time from which the crossbow may fire again
    float fireEmmision = 0;      // flame emission wanted this frame
    float fireEmmisionTemp = 0;  // flame emission last applied
    float timeActionTemp = 0;    // flame fuel / rocket burn time left, seconds
    bool automatically = false;  // drill: run forward without a button
    bool autoBrake = false;      // drill: full motor force when idle
    bool modeOnOff = false;      // drill and flame: toggle mode
    float force = 250;           // motor speed and force; projectile impulse; rocket thrust
    int32_t shots = 1;           // cannon and crossbow shots per play (campaign)
    float fireRate = 1;          // crossbow shots per second
    float timeAction = 10;       // flame fuel / rocket burn time per play, seconds
    int32_t curShots = 0;
    float factor = 1;  // speed / power / range, per kind
    engine::Ref<engine::Transform> pointSpawnBullet;  // muzzle; the loaded bolt; the flame effect
    std::vector<engine::Ref<engine::ParticleSystem>> fire;
    engine::Ref<engine::GameObject> Explosive;  // rocket and grenade, inactive until the explosion
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<engine::Rigidbody> myRigidbody;
    engine::Ref<ButtonControl> btnCtrl;
    engine::Vec3 halfFire{0.5f, 0.5f, 0.5f};  // half extents of the flame's reach
    float distFire = 1;                       // its centre, along the block's -x axis

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    NumParametersInput DescribeSettings() override;
    void SetSettingBlock(const NumParametersInput& p) override;
    SaveLoadBlockSetting GetSaveBlock() const override;
    void SetWork(bool value) override;
    void OnBlockDamaged() override { Explosion(); }

    // Reads the buttons into inputUse_1, inputUse_2 and inputResult.
    void InputControl();
    // A rocket's or grenade's blast, once per play; other kinds do nothing.
    void Explosion();
    bool GetExploded() const { return exploded_; }

    // The projectiles alive now, oldest first (every cannon and crossbow of the scene).
    static int LiveProjectiles();

private:
    void FlameFrame(float dt);
    void MotorStep(bool saw);
    void CannonStep();
    void CrossbowStep();
    void FlameStep();
    void RocketStep(float dt);
    void Blow();  // hidden and kinematic, then the blast
    engine::GameObject* Fire(const char* templatePath, const engine::Quat& rotation, float lifetime);
    void PlayClip(size_t index);
    void SetFlameRate(float rate);
    static bool Campaign();

    bool exploded_ = false;
    bool blown_ = false;  // hidden and kinematic after its blast
    bool drillRunning_ = false;  // its sound plays as it starts to turn
    std::vector<engine::Ref<engine::MeshRenderer>> hidden_;
    static inline std::deque<engine::Ref<engine::GameObject>> live_;
};

}  // namespace game
