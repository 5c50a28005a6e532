#pragma once
// Control component of every mechanical block. One class serves seven kinds chosen by the template: a spinner
// turning all the time, a sprung suspension, a soft slider, a piston driven by a button, a decoupler that drops
// its joint, a grabber that grips what it touches and one end of a two-point spring. This holds the kinds'
// settings, configures the joint assembly made for the block and drives it in play.
#include <cstdint>

#include "engine/core/Ref.h"
#include "game/blocks/BlockControl.h"
#include "game/foundations/Enums.h"

namespace engine {
class HingeJoint;
class ConfigurableJoint;
class FixedJoint;
class Collider;
class AudioSource;
}  // namespace engine

namespace game {

class ButtonControl;
class Spring;

enum class TypeMechanical : int32_t {
    Spinning = 0,
    Suspension = 1,
    Slider = 2,
    Piston = 3,
    Decoupler = 4,
    Grabber = 5,
    Spring = 6,
};

class MechanicalControl : public BlockControl {
    RIGSMITH_COMPONENT(MechanicalControl)
public:
    static constexpr float kPistonRate = 6;           // share of the way per second, times factor
    static constexpr float kDecouplerPush = 250;      // N along the block's -x, for one step
    static constexpr float kGrabberReach = 1.2f;      // from the block's origin along -x to the grip box
    static constexpr float kGrabberSweep = 0.1f;      // m
    static constexpr engine::Vec3 kGrabberBox{0.1f, 0.2f, 0.2f};  // half extents
    static constexpr int kGrabberMask = 0x4200;       // machine blocks (9) and grabbable objects (14)
    static constexpr int kGrabbableLayer = 14;
    static constexpr float kGrabberCooldown = 1;      // s
    static constexpr float kSpinnerMaxAngularVelocity = 25;  // rad/s, so a fast spinner is not capped at 7
    static constexpr float kSpringStrengthPerFactor = 10;
    static constexpr float kSuspensionSpring = 300;  // N/m at factor 1
    static constexpr float kPistonSpring = 1000;     // N/m
    static constexpr float kPistonDamper = 5;        // N*s/m
    static constexpr float kPistonMaxForce = 10000;  // N; the spring reaches 1000 N at full travel

    TypeMechanical typeMechanical = TypeMechanical::Spinning;
    engine::Ref<engine::HingeJoint> hJoint;
    engine::Ref<engine::ConfigurableJoint> cJoint;
    engine::Ref<engine::FixedJoint> fJoint;  // the grabber's grip
    bool isWork = false;
    bool reverse = false;    // spinning: turn the other way; the block's reverse flag
    bool modeOnOff = false;  // piston and spring: toggle mode
    bool On = false;         // toggle mode: piston out, spring compressed
    bool OnTemp = false;     // toggle edge detector
    bool grabberTemp = false;  // the current press has been used (grip or release)
    IdControl idControl = IdControl::_1;
    TypeControl btnUse_1 = TypeControl::None;
    TypeControl btnUse_2 = TypeControl::None;  // read but used by no kind
    float inputUse_1 = 0;
    float inputUse_2 = 0;
    bool autoGrabber = false;  // grabber: grip on contact without a button
    int32_t force = 250;       // spinning: motor speed scale and force
    float timerConnect = 0;    // game time before which the grabber may not grip again
    float pistonPos = 0;       // piston: wanted extension, 0 in to 1 out
    float factor = 1;          // speed / stiffness, per kind
    float timeTime = 0;        // game time of the current frame
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<ButtonControl> btnCtrl;
    engine::Ref<Spring> spring;  // the spring end of a spring block

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    NumParametersInput DescribeSettings() override;
    void SetSettingBlock(const NumParametersInput& p) override;
    SaveLoadBlockSetting GetSaveBlock() const override;
    bool HasReverse() const override { return true; }
    bool GetReverse() const override { return reverse; }
    void SetReverse(bool value) override { reverse = value; }
    void SetWork(bool value) override;

    // Reads the button into inputUse_1 / inputUse_2, moves the piston's target and latches the toggle.
    void InputControl();
    // The per-frame step of play after InputControl (decoupler, grabber release, spring).
    void WorkStep();
    // The physics step of play (grabber sweep, piston target, spinner motor).
    void PhysicsStep();

    // The first end's control component when this is the second end of a paired spring; else null. Both ends
    // show and take the same settings, held by the first.
    MechanicalControl* SpringPartner() const;

private:
    void ReleaseGrip();
    void PlayWork();
    engine::Ref<engine::Collider> heldCollider_;
    engine::Ref<engine::AudioSource> audio_;
};

}  // namespace game
