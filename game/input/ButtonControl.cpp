/*
 * Answers input polls from blocks through one registered instance. Awake puts that instance in two
 * slots, its own and the one in ButtonControlApi. Read takes it from its own slot, compares
 * control sets and passes the binding to GetButton, which asks the button itself.
 */
#include "game/input/ButtonControl.h"

#include "engine/core/Reflection.h"
#include "game/foundations/SceneSlot.h"
#include "game/input/ButtonInput.h"
#include "game/input/VirtualJoystick.h"

namespace game {

void ButtonControl::Reflect(engine::Reflector& r) {
    r("idControl", idControl)("RotationJoystick", RotationJoystick)("MoveJoystick", MoveJoystick);
    r("ButtonUse", ButtonUse);
}

void ButtonControl::Awake() {
    // The editor reaches the same instance through the slot of its own view of the control input.
    if (RegisterInSlot(scr, this)) ButtonControlApi::scr = this;
}

void ButtonControl::OnDestroy() {
    // The comparison matters for a rejected duplicate: its destruction must leave the slot of the
    // first instance alone.
    if (ButtonControlApi::scr.Get() == this) ButtonControlApi::scr.Reset();
    ClearSlot(scr, this);
}

engine::GameObject* ButtonControl::MoveJoystickObject() {
    VirtualJoystick* j = MoveJoystick.Get();
    return j ? j->gameObject() : nullptr;
}

int ButtonControl::GetButton(TypeControl t) const {
    const int v = ToInt(t);
    // btnLeft is 3 and reads element 2; values such as 0 and 9 stop here.
    if (v < 1 || v > static_cast<int>(ButtonUse.size())) return 0;
    const ButtonInput* b = ButtonUse[v - 1].Get();
    return b ? b->GetInput() : 0;
}

bool ButtonControl::IsActiveSet(IdControl blockSet) {
    const ButtonControl* c = scr.Get();
    return c && c->idControl == blockSet;
}

int ButtonControl::Read(IdControl blockSet, TypeControl t) {
    const ButtonControl* c = scr.Get();
    if (!c || c->idControl != blockSet) return 0;
    return c->GetButton(t);
}

}  // namespace game
