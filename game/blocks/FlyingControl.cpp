#include "game/blocks/FlyingControl.h"

#include "engine/core/Reflection.h"
#include "game/input/ButtonControl.h"

namespace game {

void FlyingControl::Reflect(engine::Reflector& r) {
    r("typeFlying", typeFlying)("isWork", isWork)("idControl", idControl)("takeOff", takeOff);
    r("tractionForce", tractionForce)("factor", factor)("ropeLength", ropeLength)("autoRotation", autoRotation);
    r("revers", revers)("modeOn", modeOn);
}

NumParametersInput FlyingControl::DescribeSettings() {
    NumParametersInput p;
    switch (typeFlying) {
        case TypeFlying::Flying:
            SetInputs(p, idControl, "text_rotate", takeOff);
            SetToggle(p, 1, "text_automatically", autoRotation);
            SetToggle(p, 2, "text_reverse", revers);
            SetToggle(p, 3, "text_on_off", modeOn);
            SetSlider(p, 1, "text_flight_speed", 0, 1.25f, false, factor);
            break;
        case TypeFlying::Balast:
            SetSlider(p, 1, "text_mass", 0.2f, 2, false, factor);
            break;
        case TypeFlying::Balloon:
            SetSlider(p, 1, "text_climb", 0.2f, 1.5f, false, factor);
            SetSlider(p, 2, "text_rope_length", 0, 6, false, ropeLength);
            break;
        case TypeFlying::Propeller:
        case TypeFlying::Wing:
            break;
    }
    return p;
}

SaveLoadBlockSetting FlyingControl::GetSaveBlock() const {
    SaveLoadBlockSetting s;
    switch (typeFlying) {
        case TypeFlying::Flying:
            StoreInputs(s, idControl, takeOff, TypeControl::None);
            s.ButtonBool_1 = autoRotation;
            s.ButtonBool_2 = revers;
            s.ButtonBool_3 = modeOn;
            s.slider_1_value = factor;
            break;
        case TypeFlying::Balast:
            s.slider_1_value = factor;
            break;
        case TypeFlying::Balloon:
            s.slider_1_value = factor;
            s.slider_2_value = ropeLength;
            break;
        case TypeFlying::Propeller:
        case TypeFlying::Wing:
            break;
    }
    return s;
}

void FlyingControl::SetSettingBlock(const NumParametersInput& p) {
    switch (typeFlying) {
        case TypeFlying::Flying:
            TakeInputs(p, idControl, takeOff);
            autoRotation = p.ButtonBool_1;
            revers = p.ButtonBool_2;
            modeOn = p.ButtonBool_3;
            factor = p.slider_1_value;
            break;
        case TypeFlying::Balast:
            factor = p.slider_1_value;
            break;
        case TypeFlying::Balloon:
            factor = p.slider_1_value;
            ropeLength = p.slider_2_value;
            break;
        case TypeFlying::Propeller:
        case TypeFlying::Wing:
            break;
    }
}

}  // namespace game
