#include "game/blocks/WeaponryControl.h"

#include "engine/core/Reflection.h"
#include "game/input/ButtonControl.h"

namespace game {

void WeaponryControl::Reflect(engine::Reflector& r) {
    r("typeWeaponry", typeWeaponry)("isWork", isWork)("idControl", idControl)("btnUse_1", btnUse_1);
    r("btnUse_2", btnUse_2)("automatically", automatically)("autoBrake", autoBrake)("modeOnOff", modeOnOff);
    r("force", force)("shots", shots)("fireRate", fireRate)("timeAction", timeAction)("factor", factor);
}

NumParametersInput WeaponryControl::DescribeSettings() {
    NumParametersInput p;
    switch (typeWeaponry) {
        case TypeWeaponry::Circular:
            SetSlider(p, 1, "text_speed", 0, 2, false, factor);
            break;
        case TypeWeaponry::Drill:
            SetInputs(p, idControl, "text_forward", btnUse_1, "text_back", btnUse_2);
            SetToggle(p, 1, "text_automatically", automatically);
            SetToggle(p, 2, "text_on_off", modeOnOff);
            SetToggle(p, 3, "text_autobracke", autoBrake);
            SetSlider(p, 1, "text_speed", 0, 2, false, factor);
            break;
        case TypeWeaponry::Cannon:
            SetInputs(p, idControl, "text_shot", btnUse_1);
            SetSlider(p, 1, "text_power", 0.1f, 2, false, factor);
            break;
        case TypeWeaponry::Crossbow:
            SetInputs(p, idControl, "text_shot", btnUse_1);
            SetSlider(p, 1, "text_fire_rate", 0.25f, 4, false, fireRate);
            SetSlider(p, 2, "text_power", 0.25f, 2, false, factor);
            break;
        case TypeWeaponry::Flame:
            SetInputs(p, idControl, "text_set_fire", btnUse_1);
            SetToggle(p, 1, "text_on_off", modeOnOff);
            SetSlider(p, 1, "text_range", 0.2f, 1.25f, false, factor);
            break;
        case TypeWeaponry::Rocket:
            SetInputs(p, idControl, "text_launch", btnUse_1);
            SetSlider(p, 1, "text_flight_time", 0.5f, 10, false, timeAction);
            SetSlider(p, 2, "text_thrust", 0.5f, 1.5f, false, force);
            SetSlider(p, 3, "text_explosion_power", 0, 1.5f, false, factor);
            break;
        case TypeWeaponry::Grenade:
            SetInputs(p, idControl, "text_undermine", btnUse_1);
            break;
    }
    return p;
}

SaveLoadBlockSetting WeaponryControl::GetSaveBlock() const {
    SaveLoadBlockSetting s;
    StoreInputs(s, idControl, btnUse_1, btnUse_2);
    switch (typeWeaponry) {
        case TypeWeaponry::Circular:
        case TypeWeaponry::Cannon:
            s.slider_1_value = factor;
            break;
        case TypeWeaponry::Drill:
            s.ButtonBool_1 = automatically;
            s.ButtonBool_2 = modeOnOff;
            s.ButtonBool_3 = autoBrake;
            s.slider_1_value = factor;
            break;
        case TypeWeaponry::Crossbow:
            s.slider_1_value = fireRate;
            s.slider_2_value = factor;
            break;
        case TypeWeaponry::Flame:
            s.ButtonBool_1 = modeOnOff;
            s.slider_1_value = factor;
            break;
        case TypeWeaponry::Rocket:
            s.slider_1_value = timeAction;
            s.slider_2_value = force;
            s.slider_3_value = factor;
            break;
        case TypeWeaponry::Grenade:
            break;
    }
    return s;
}

void WeaponryControl::SetSettingBlock(const NumParametersInput& p) {
    // A saw stores its set and buttons but never takes them back: it spins whatever is pressed.
    if (typeWeaponry == TypeWeaponry::Circular) {
        factor = p.slider_1_value;
        return;
    }
    TakeInputs(p, idControl, btnUse_1);
    switch (typeWeaponry) {
        case TypeWeaponry::Drill:
            btnUse_2 = static_cast<TypeControl>(p.ButtonInput_2);
            automatically = p.ButtonBool_1;
            modeOnOff = p.ButtonBool_2;
            autoBrake = p.ButtonBool_3;
            factor = p.slider_1_value;
            break;
        case TypeWeaponry::Cannon:
            factor = p.slider_1_value;
            break;
        case TypeWeaponry::Crossbow:
            fireRate = p.slider_1_value;
            factor = p.slider_2_value;
            break;
        case TypeWeaponry::Flame:
            modeOnOff = p.ButtonBool_1;
            factor = p.slider_1_value;
            break;
        case TypeWeaponry::Rocket:
            timeAction = p.slider_1_value;
            force = p.slider_2_value;
            factor = p.slider_3_value;
            break;
        case TypeWeaponry::Circular:
        case TypeWeaponry::Grenade:
            break;
    }
}

}  // namespace game
