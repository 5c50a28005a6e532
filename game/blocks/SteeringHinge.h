#pragma once
// Control component of the steering hinge: two buttons move the target angle of the hinge joint's spring, so
// the joint swings there. Limited to a left and a right maximum unless the template declares it unlimited; can
// return to the centre by itself; swaps left and right when mounted the other way round.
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

class SteeringHinge : public BlockControl {
    RIGSMITH_COMPONENT(SteeringHinge)
public:
    engine::Ref<engine::GameObject> directionRotation;
    engine::Ref<engine::HingeJoint> hJoint;
    bool isWork = false;
    bool installed = false;
    bool reverse = false;
    engine::Vec3 lastPos{0.0f};
    IdControl idControl = IdControl::_1;
    TypeControl rotLeft = TypeControl::None;
    TypeControl rotRight = TypeControl::None;
    int32_t rotMin = 35;  // largest angle to the left, degrees
    int32_t rotMax = 35;  // largest angle to the right, degrees
    float factorRatation = 1;
    int32_t spring = 5000;  // spring constant given to the hinge
    int32_t turnRate = 50;  // degrees per second at factor 1
    float inputRot = 0;
    float curAngle = 0;
    bool autoLeveling = false;
    bool noLimit = false;  // no limits; the target wraps at +-180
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

    void CheckEnterBlock();
    void InputControl();
    // Moves the target angle by one physics step of length dt and writes the spring.
    void SteeringControl(float dt);
};

}  // namespace game
