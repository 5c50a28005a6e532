#pragma once
// Control component of every flight block. One class serves five kinds chosen by the template. This holds the
// kinds' settings, their protocol and the rotor's reverse flag.
#include <cstdint>

#include "engine/core/Ref.h"
#include "game/blocks/BlockControl.h"
#include "game/foundations/Enums.h"

namespace game {

class ButtonControl;

enum class TypeFlying : int32_t { Flying = 0, Propeller = 1, Wing = 2, Balast = 3, Balloon = 4 };

class FlyingControl : public BlockControl {
    RIGSMITH_COMPONENT(FlyingControl)
public:
    TypeFlying typeFlying = TypeFlying::Flying;
    bool isWork = false;
    IdControl idControl = IdControl::_1;
    TypeControl takeOff = TypeControl::None;  // rotor button
    int32_t tractionForce = 73;               // rotor thrust scale
    float factor = 1;                         // rotor thrust, propeller push, ballast mass, balloon lift
    float ropeLength = 0;                     // balloon rope length
    bool autoRotation = false;                // rotor runs without a button
    bool revers = false;                      // rotor spins and pushes the other way; the block's reverse flag
    bool modeOn = false;                      // rotor toggle mode
    engine::Ref<ButtonControl> btnCtrl;

    void Reflect(engine::Reflector& r) override;

    NumParametersInput DescribeSettings() override;
    void SetSettingBlock(const NumParametersInput& p) override;
    SaveLoadBlockSetting GetSaveBlock() const override;
    bool HasReverse() const override { return true; }
    bool GetReverse() const override { return revers; }
    void SetReverse(bool value) override { revers = value; }
    void SetWork(bool value) override { isWork = value; }
};

}  // namespace game
