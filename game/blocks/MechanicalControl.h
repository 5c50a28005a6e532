#pragma once
// Control component of every mechanical block. One class serves seven kinds chosen by the template. This holds
// the kinds' settings, their protocol and the reverse flag of the spinning block.
#include <cstdint>

#include "engine/core/Ref.h"
#include "game/blocks/BlockControl.h"
#include "game/foundations/Enums.h"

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
    TypeMechanical typeMechanical = TypeMechanical::Spinning;
    bool isWork = false;
    bool reverse = false;    // spinning: turn the other way; the block's reverse flag
    bool modeOnOff = false;  // piston and spring: toggle mode
    IdControl idControl = IdControl::_1;
    TypeControl btnUse_1 = TypeControl::None;
    TypeControl btnUse_2 = TypeControl::None;  // read but used by no kind
    bool autoGrabber = false;                   // grabber: grip on contact without a button
    int32_t force = 250;                        // spinning: motor speed scale and force
    float factor = 1;                           // speed / stiffness, per kind
    engine::Ref<ButtonControl> btnCtrl;
    engine::Ref<Spring> spring;  // the spring end of a spring block

    void Reflect(engine::Reflector& r) override;
    void Awake() override;

    NumParametersInput DescribeSettings() override;
    void SetSettingBlock(const NumParametersInput& p) override;
    SaveLoadBlockSetting GetSaveBlock() const override;
    bool HasReverse() const override { return true; }
    bool GetReverse() const override { return reverse; }
    void SetReverse(bool value) override { reverse = value; }
    void SetWork(bool value) override { isWork = value; }

    // The first end's control component when this is the second end of a paired spring; else null. Both ends
    // show and take the same settings, held by the first.
    MechanicalControl* SpringPartner() const;
};

}  // namespace game
