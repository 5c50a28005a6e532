#pragma once
// The enemies of the campaign maps: soldiers that walk up to the machine and shoot, cut or blow themselves up,
// fixed turrets that shoot bolts, and birds that circle until the machine touches or shoots them. They act only
// while the machine is in play, aim at the machine's blocks that still have health, and count as objectives when
// they die (through a `MissionChecker` on the same object).
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/world/MapObjectApis.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

class Bomb;
class Building;

// Movement and turning given per frame hold at 60 frames a second; at other rates they scale with the frame.
float PerFrame(float amountAt60);

// Body parts that scatter on death and come back at the reset.
struct ScatteredParts {
    std::vector<engine::Vec3> listBlockPos, listBlockRot;
    std::vector<engine::Ref<engine::Rigidbody>> listRig;
    std::vector<engine::Ref<engine::Collider>> addedColliders;

    void Record(engine::Transform* parent);
    void Scatter(engine::Transform* parent, float drag, bool activeOnly);
    void Restore(engine::Transform* parent);
};

class InfantryAI : public InfantryAIApi {
    RIGSMITH_COMPONENT(InfantryAI)
public:
    enum class TypeAI : int32_t { Crossbow = 0, Sword = 1, Bomb = 2, Cannon = 3 };

    static constexpr float kSearchPeriod = 3;  // seconds
    static constexpr float kFallenTilt = 15;   // degrees
    static constexpr float kTurnPerFrame = 3;  // degrees, at 60 frames a second
    static constexpr float kStepPerFrame = 0.1f;

    TypeAI typeAI = TypeAI::Crossbow;
    float distAttack = 10;
    float distFollow = 40;
    float moveSpeed = 0.5f;
    float fireRate = 3;
    float fireRateTemp = 0;
    float powerRot = 1;
    float timerResp = 5;
    float rotYGunRotate = 0;
    float timerSearchTarget = 0;
    float timeTime = 0;
    float forwardAngle = 0;
    float damageTaken = 0;
    float timerDamage = 0;
    float distToTarget = 0;
    int32_t strength = 3;
    int32_t strengthTemp = 3;
    bool dontBalance = false;
    bool fire = true;
    bool dest = false;
    std::vector<engine::Ref<engine::Transform>> wheel;
    engine::Ref<engine::Transform> pointSpawnBullet;
    engine::Ref<engine::Transform> objFragments;
    engine::Ref<engine::Transform> weapon;  // swung back and forth on each attack
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> coreBlock;
    engine::Quat rotDef{1, 0, 0, 0};
    engine::Vec3 lastPos{0.0f};
    std::vector<engine::AudioClipPtr> sndWorkBlock;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;

    void DamageBlock(int damage);
    void Default() override;
    bool IsFallen() const;
    Bomb* bomb() const;

private:
    void Move();
    void SearchTarget();
    void Attack();
    void Shoot(const char* bullet, float impulse);
    engine::Routine Deactivate();

    bool started_ = false;
    bool playing_ = false;
    float swing_ = 0;  // seconds left of the weapon's swing
    engine::Vec3 weaponRest_{0.0f};
    ScatteredParts parts_;
};

class TowerDefense : public engine::Component {
    RIGSMITH_COMPONENT(TowerDefense)
public:
    static constexpr float kRange = 30;
    static constexpr float kTurnPerFrame = 2;  // degrees, at 60 frames a second
    static constexpr float kMaxTilt = 60;      // degrees the bow tilts up or down

    engine::Ref<engine::Transform> pointSpawnBullet;
    engine::Ref<engine::Transform> rotObject;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> coreBlock;
    float fireRate = 3;
    float fireRateTemp = 0;
    float timerSearchTarget = 0;
    float rotYGunRotate = 0;
    float timeTime = 0;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
    // The block the search picks among `count` blocks (the last one never).
    static int PickIndex(int count);
    // The breakable map object the turret stands on, if any (looked for at the first frame of play).
    engine::Collider* Support() const;

private:
    void Aim(engine::Transform* muzzle, engine::Transform* aim);
    bool started_ = false;
    bool supportSought_ = false;
    engine::Ref<engine::Collider> support_;
};

class AI_bird : public AIBirdApi {
    RIGSMITH_COMPONENT(AI_bird)
public:
    std::vector<engine::Ref<engine::Transform>> propeller;  // wings, flapped every frame
    engine::Ref<engine::Transform> posFly;
    engine::Ref<engine::Transform> objFragments;
    engine::Ref<engine::GameObject> objOff;
    float speedFly = 25;
    float swingInHeight = 1;
    float sppedHeight = 1;
    float posY = 0;
    bool shotDown = false;
    engine::Vec3 pointRot{0.0f};

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider* other) override;

    void DamageBlock();
    void Default() override;

private:
    bool started_ = false;
    float flap_ = 0;
    std::vector<engine::Vec3> wingRest_;
    ScatteredParts parts_;
};

}  // namespace game
