#include "game/blocks/MechanicalControl.h"

#include "engine/core/Reflection.h"
#include "game/blocks/Spring.h"
#include "game/input/ButtonControl.h"

namespace game {

namespace {
// The settings the two ends of a spring share; the first end holds them.
void CopySpringSettings(MechanicalControl& to, const MechanicalControl& from) {
    to.idControl = from.idControl;
    to.btnUse_1 = from.btnUse_1;
    to.modeOnOff = from.modeOnOff;
    to.factor = from.factor;
}
}  // namespace

void MechanicalControl::Reflect(engine::Reflector& r) {
    r("typeMechanical", typeMechanical)("isWork", isWork)("reverse", reverse)("modeOnOff", modeOnOff);
    r("idControl", idControl)("btnUse_1", btnUse_1)("btnUse_2", btnUse_2)("autoGrabber", autoGrabber);
    r("force", force)("factor", factor)("spring", spring);
}

void MechanicalControl::Awake() {
    if (!spring) spring = GetComponent<Spring>();
}

MechanicalControl* MechanicalControl::SpringPartner() const {
    if (typeMechanical != TypeMechanical::Spring) return nullptr;
    const Spring* s = spring.Get();
    if (!s) s = GetComponent<Spring>();
    if (!s || s->GetFirtsPoint()) return nullptr;
    engine::Transform* other = s->GetAttachmentPoint();
    if (!other) return nullptr;
    MechanicalControl* m = other->gameObject()->GetComponent<MechanicalControl>();
    return m == this ? nullptr : m;
}

NumParametersInput MechanicalControl::DescribeSettings() {
    NumParametersInput p;
    switch (typeMechanical) {
        case TypeMechanical::Spinning:
            SetToggle(p, 1, "text_reverse", reverse);
            SetSlider(p, 1, "text_speed", 0, 2, false, factor);
            break;
        case TypeMechanical::Suspension:
            SetSlider(p, 1, "text_spring", 0.5f, 3, false, factor);
            break;
        case TypeMechanical::Slider:
            break;
        case TypeMechanical::Piston:
            SetInputs(p, idControl, "text_to_uncover", btnUse_1);
            SetToggle(p, 1, "text_on_off", modeOnOff);
            SetSlider(p, 1, "text_speed", 0.1f, 2, false, factor);
            break;
        case TypeMechanical::Decoupler:
            SetInputs(p, idControl, "text_disconnect", btnUse_1);
            break;
        case TypeMechanical::Grabber:
            SetInputs(p, idControl, "text_let_go", btnUse_1);
            SetToggle(p, 1, "text_automatic_capture", autoGrabber);
            break;
        case TypeMechanical::Spring:
            // The second end shows the pair's settings, which the first end holds.
            if (const MechanicalControl* first = SpringPartner()) CopySpringSettings(*this, *first);
            SetInputs(p, idControl, "text_shrink", btnUse_1);
            SetToggle(p, 1, "text_on_off", modeOnOff);
            SetSlider(p, 1, "text_compression", 0.3f, 10, false, factor);
            break;
    }
    return p;
}

SaveLoadBlockSetting MechanicalControl::GetSaveBlock() const {
    SaveLoadBlockSetting s;
    StoreInputs(s, idControl, btnUse_1, btnUse_2);
    switch (typeMechanical) {
        case TypeMechanical::Spinning: s.ButtonBool_1 = reverse; break;
        case TypeMechanical::Grabber: s.ButtonBool_1 = autoGrabber; break;
        default: s.ButtonBool_1 = modeOnOff; break;
    }
    s.slider_1_value = factor;
    return s;
}

void MechanicalControl::SetSettingBlock(const NumParametersInput& p) {
    switch (typeMechanical) {
        case TypeMechanical::Spinning:
            reverse = p.ButtonBool_1;
            factor = p.slider_1_value;
            break;
        case TypeMechanical::Suspension:
            factor = p.slider_1_value;
            break;
        case TypeMechanical::Slider:
            break;
        case TypeMechanical::Decoupler:
            TakeInputs(p, idControl, btnUse_1);
            break;
        case TypeMechanical::Grabber:
            TakeInputs(p, idControl, btnUse_1);
            autoGrabber = p.ButtonBool_1;
            break;
        case TypeMechanical::Piston:
        case TypeMechanical::Spring:
            TakeInputs(p, idControl, btnUse_1);
            modeOnOff = p.ButtonBool_1;
            factor = p.slider_1_value;
            // Editing the second end of a spring edits the pair.
            if (MechanicalControl* first = SpringPartner()) CopySpringSettings(*first, *this);
            break;
    }
}

}  // namespace game
