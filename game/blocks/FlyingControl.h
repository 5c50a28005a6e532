#pragma once
// Control component of every flight block. One class serves five kinds chosen by the template: a powered rotor
// that spins about its own x axis and pushes along it, a passive propeller that turns its spin into a push, a
// wing that resists the airflow across it, a ballast whose mass is a setting and a balloon tied on by a rope
// that bursts when it is hit.
#include <cstdint>

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/blocks/BlockControl.h"
#include "game/construction/BlockDamage.h"
#include "game/foundations/Enums.h"

namespace engine {
class Rigidbody;
class SpringJoint;
class Transform;
}  // namespace engine

namespace game {

class ButtonControl;

enum class TypeFlying : int32_t { Flying = 0, Propeller = 1, Wing = 2, Balast = 3, Balloon = 4 };

class FlyingControl : public BlockControl, public BlockDamageApi {
    RIGSMITH_COMPONENT(FlyingControl)
public:
    static constexpr float kRotorMaxAngularVelocity = 15;        // rad/s
    static constexpr float kRotorEasing = 5;                     // 1/s: the rotor's rate follows its input
    static constexpr float kRotorTorque = 2;                     // N*m at full rate
    static constexpr float kBalloonLift = 10;                    // N at factor 1
    static constexpr float kBalloonDrag = 1;                     // 1/s
    static constexpr float kRopeSpring = 100;                    // N/m
    static constexpr float kWingForce = 0.25f;                   // N per (m/s)^2 of airflow across the wing
    static constexpr float kBallastMin = 0.2f, kBallastMax = 2;  // kg: the slider's range
    // The whirr of a turning rotor or propeller: heard from this share of full speed, at this volume at full
    // speed (a machine carries several, and the loop is as loud as a one-shot effect).
    static constexpr float kWhirrFrom = 0.1f, kWhirrVolume = 0.6f;

    TypeFlying typeFlying = TypeFlying::Flying;
    bool isWork = false;
    IdControl idControl = IdControl::_1;
    TypeControl takeOff = TypeControl::None;  // rotor button
    int32_t tractionForce = 73;               // rotor thrust scale
    float factor = 1;                         // rotor thrust, propeller push, ballast mass, balloon lift
    float ropeLength = 0;                     // balloon rope length
    float factorTemp = 0;                     // propeller: factor with the sign of its mounting
    float inputRot = 0;                       // rotor input of this frame: 0 or 1
    float curRate = 0;                        // rotor speed 0..1, smoothed
    bool autoRotation = false;                // rotor runs without a button
    bool revers = false;                      // rotor spins and pushes the other way; the block's reverse flag
    bool modeOn = false;                      // rotor toggle mode
    bool flyingOn = false;                    // toggle mode: rotor latched on
    bool flyingOnTemp = false;                // toggle edge detector
    engine::Ref<engine::SpringJoint> sJoint;
    engine::Ref<engine::Transform> balloonRope;      // the rope's visual; its local z is the rope
    engine::Ref<engine::Transform> attachmentPoint;  // the body the balloon's rope is tied to
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<engine::Rigidbody> myRigidbody;
    engine::Ref<ButtonControl> btnCtrl;
    engine::Vec3 lastRot{0.0f};

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    NumParametersInput DescribeSettings() override;
    void SetSettingBlock(const NumParametersInput& p) override;
    SaveLoadBlockSetting GetSaveBlock() const override;
    bool HasReverse() const override { return true; }
    bool GetReverse() const override { return revers; }
    void SetReverse(bool value) override { revers = value; }
    void SetWork(bool value) override;

    // Reads the rotor's button into inputRot.
    void InputControl();
    // A hit: a balloon in play bursts; nothing else happens to a flight block.
    void ExplosionBurst();
    void OnBlockDamaged() override { ExplosionBurst(); }
    // Whether this balloon burst in the current play.
    bool GetBurst() const { return burst_; }
    // The rotor's or propeller's looping whirr, once it has been heard (none before).
    engine::AudioSource* WhirrSource() const { return whirr_.Get(); }

    // The push of one physics step, on the block's own body (exposed for the flight checks).
    void FlightStep();
    // The propeller's mounting sign, worked out from how the block is turned.
    void CheckMounting();

private:
    // Starts, levels or stops the whirr for a spin of `share` (0..1) of full speed.
    void Whirr(float share);
    bool burst_ = false;
    engine::Ref<engine::AudioSource> whirr_;
};

}  // namespace game
