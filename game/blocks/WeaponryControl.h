#pragma once
// Control component of every weapon block. One class serves seven kinds chosen by the template. This holds the
// kinds' settings and their protocol; weapons have no reverse flag.
#include <cstdint>

#include "engine/core/Ref.h"
#include "game/blocks/BlockControl.h"
#include "game/foundations/Enums.h"

namespace game {

class ButtonControl;

enum class TypeWeaponry : int32_t { Circular = 0, Drill = 1, Cannon = 2, Crossbow = 3, Flame = 4, Rocket = 5, Grenade = 6 };

class WeaponryControl : public BlockControl {
    RIGSMITH_COMPONENT(WeaponryControl)
public:
    TypeWeaponry typeWeaponry = TypeWeaponry::Circular;
    bool isWork = false;
    IdControl idControl = IdControl::_1;
    TypeControl btnUse_1 = TypeControl::None;  // fire / forward
    TypeControl btnUse_2 = TypeControl::None;  // drill back
    bool automatically = false;                // drill: run forward without a button
    bool autoBrake = false;                    // drill: full motor force when idle
    bool modeOnOff = false;                    // drill and flame: toggle mode
    float force = 250;                         // motor speed and force; projectile impulse; rocket thrust
    int32_t shots = 1;                         // cannon and crossbow shots per play (campaign)
    float fireRate = 1;                        // crossbow shots per second
    float timeAction = 10;                     // flame fuel / rocket burn time per play, seconds
    float factor = 1;                          // speed / power / range, per kind
    engine::Ref<ButtonControl> btnCtrl;

    void Reflect(engine::Reflector& r) override;

    NumParametersInput DescribeSettings() override;
    void SetSettingBlock(const NumParametersInput& p) override;
    SaveLoadBlockSetting GetSaveBlock() const override;
    void SetWork(bool value) override { isWork = value; }
};

}  // namespace game
