#pragma once
// Control component of every wheel block. In play it drives the block's hinge motor from a forward and a back
// button, with continuous drive, a latching toggle mode and automatic braking. In the editor it works out from
// how the block is mounted whether the drive must be reversed, and shows it with an arrow.
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/blocks/BlockControl.h"
#include "game/foundations/Enums.h"

namespace engine {
class HingeJoint;
}

namespace game {

class ButtonControl;

class WheelControl : public BlockControl {
    RIGSMITH_COMPONENT(WheelControl)
public:
    static constexpr float kDegreesPerSecond = 450;  // target speed at factor 1
    static constexpr float kMaxAngularVelocity = 25;  // rad/s, so a fast wheel is not capped at the default

    bool isWork = false;
    engine::Ref<engine::GameObject> directionRotation;  // the arrow shown in the editor
    engine::Ref<engine::HingeJoint> hJoint;
    engine::Vec3 lastPos{0.0f};
    bool installed = false;
    bool reverse = false;
    IdControl idControl = IdControl::_1;
    TypeControl moveForward = TypeControl::None;
    TypeControl moveBack = TypeControl::None;
    int32_t force = 250;
    bool autoBrake = true;
    bool autoRotation = false;
    bool modeOn = false;
    float factorRatation = 1;
    float inputMove = 0;
    float velocityTemp = 0;
    bool wheelForward = false;
    bool wheelBack = false;
    bool wheelOnTemp = false;
    bool reverseTemp = false;
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<ButtonControl> btnCtrl;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    void SetWork(bool value) override;
    bool HasReverse() const override { return true; }
    bool GetReverse() const override { return reverse; }
    void SetReverse(bool value) override;
    NumParametersInput DescribeSettings() override;
    void SetSettingBlock(const NumParametersInput& p) override;
    SaveLoadBlockSetting GetSaveBlock() const override;

    // Reads the buttons into inputMove.
    void InputControl();
    // The mounting-direction step of the editor.
    void CheckMounting();
    // The motor step of play.
    void MotorStep(float dt);
};

}  // namespace game
