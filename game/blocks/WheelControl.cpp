/*
 * Turns two buttons into a hinge motor speed and, while the block is being mounted, keeps track of
 * whether its drive is reversed. Update refreshes the mounting direction before it reads the
 * buttons into inputMove, and the physics step eases the motor toward the speed inputMove asks
 * for. SetWork(true) has to come first, because it finds the hinge and resets the toggle state
 * that the later steps use. The settings methods must agree on which numbered slot holds which
 * value.
 */
#include "game/blocks/WheelControl.h"

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "game/input/ButtonControl.h"

namespace game {

void WheelControl::Reflect(engine::Reflector& r) {
    r("isWork", isWork)("directionRotation", directionRotation)("lastPos", lastPos)("installed", installed);
    r("reverse", reverse)("idControl", idControl)("moveForward", moveForward)("moveBack", moveBack);
    r("force", force)("autoBrake", autoBrake)("autoRotation", autoRotation)("modeOn", modeOn);
    r("factorRatation", factorRatation)("inputMove", inputMove)("velocityTemp", velocityTemp);
    r("wheelForward", wheelForward)("wheelBack", wheelBack)("wheelOnTemp", wheelOnTemp)("reverseTemp", reverseTemp);
}

void WheelControl::Awake() {
    myTransform = transform();
    btnCtrl = ButtonControl::scr;
}

void WheelControl::SetWork(bool value) {
    isWork = value;
    if (auto* arrow = directionRotation.Get()) arrow->SetActive(!value);
    // Leaving play needs no motor reset here: MotorStep returns at once while isWork is false.
    if (!value) return;
    if (MountingDirectionAtPlay(reverse)) {
        // Recorded so that CheckMounting does not flip the arrow again for a direction shown here.
        reverseTemp = reverse;
        SetArrowWorldZ(directionRotation.Get(), 180);
        SetArrowReversed(directionRotation.Get(), reverse);
    }
    if (auto* hinge = GetComponent<engine::HingeJoint>()) {
        hJoint = hinge;
        hinge->useMotor = true;
    }
    wheelOnTemp = wheelForward = wheelBack = false;
    velocityTemp = 0.1f;  // never equal to a target, so the first physics step writes the motor
    if (auto* body = GetComponent<engine::Rigidbody>()) body->maxAngularVelocity = kMaxAngularVelocity;
}

void WheelControl::SetReverse(bool value) {
    reverse = value;
    SetArrowWorldZ(directionRotation.Get(), 180);
    SetArrowReversed(directionRotation.Get(), value);
    installed = true;  // a loaded wheel keeps its stored direction
    FixDirectionPose();
}

void WheelControl::Update() {
    CheckMounting();
    InputControl();
}

void WheelControl::CheckMounting() {
    // A false result means there is nothing new to show, so the arrow is left as it stands.
    if (!TrackMountingDirection(lastPos, installed, reverse)) return;
    engine::GameObject* arrow = directionRotation.Get();
    if (!arrow) return;
    SetArrowWorldZ(arrow, 180);
    if (reverse != reverseTemp) {
        reverseTemp = reverse;
        SetArrowReversed(arrow, reverse);
    }
}

void WheelControl::InputControl() {
    const ButtonControl* ctrl = ActiveInput(btnCtrl, isWork, idControl);
    if (!ctrl) {
        inputMove = 0;
        return;
    }
    const int f = ctrl->GetButton(moveForward);
    const int b = ctrl->GetButton(moveBack);
    // Automatic rotation ignores both buttons. Otherwise equal readings cancel out, so holding
    // forward and back together gives 0.
    int d = autoRotation ? 1 : f - b;
    // Reversed before the toggle logic, so the latched direction is already the one the motor
    // turns in.
    if (reverse) d = -d;
    if (!modeOn || autoRotation) {
        inputMove = static_cast<float>(d);
        return;
    }
    // Toggle mode: a press latches its direction, the next press of the same direction releases it, and the
    // other direction switches straight over.
    if (d > 0 && !wheelOnTemp) {
        wheelBack = false;
        wheelOnTemp = true;
        wheelForward = !wheelForward;
    }
    if (d < 0 && !wheelOnTemp) {
        wheelOnTemp = true;
        wheelForward = false;
        wheelBack = !wheelBack;
    }
    // The latch opens again only at d == 0. A held button therefore toggles once, and going from 1
    // straight to -1 changes nothing until both are let go.
    if (d == 0) wheelOnTemp = false;
    inputMove = wheelForward ? 1.0f : wheelBack ? -1.0f : 0.0f;
}

void WheelControl::FixedUpdate() { MotorStep(engine::Time::fixedDeltaTime); }

void WheelControl::MotorStep(float dt) {
    engine::HingeJoint* hinge = hJoint.Get();
    if (!isWork || !hinge) return;
    // At factor 2 with inputMove -1 this is 2 * 450 * -1 = -900 degrees per second.
    const float target = factorRatation * kDegreesPerSecond * inputMove;
    if (velocityTemp == target) return;
    // A step of 0.02 s closes 0.2 of the gap: from 0.1 toward 450 the first value is about 90.1.
    // Steps of 0.1 s or longer land on the target at once.
    velocityTemp = engine::Mathf::Lerp(velocityTemp, target, engine::Mathf::Clamp01(dt * 10));
    // The motor is changed as a copy and written back whole, which keeps its other fields.
    engine::JointMotor m = hinge->motor;
    m.targetVelocity = velocityTemp;
    // With autoBrake the idle motor holds the wheel at the target speed with full force; without it an idle
    // wheel has no motor force and rolls freely.
    m.force = autoBrake ? static_cast<float>(force) : std::fabs(inputMove) * static_cast<float>(force);
    m.freeSpin = false;
    hinge->motor = m;
}

NumParametersInput WheelControl::DescribeSettings() {
    NumParametersInput p;
    SetInputs(p, idControl, "text_forward", moveForward, "text_back", moveBack);
    SetToggle(p, 1, "text_autobracke", autoBrake);
    SetToggle(p, 2, "text_automatically", autoRotation);
    SetToggle(p, 3, "text_on_off", modeOn);
    SetSlider(p, 1, "text_speed", 0, 2, false, factorRatation);
    return p;
}

// Slots 1 to 3 and the slider must be read in the order DescribeSettings and GetSaveBlock use, or
// saved wheels would load with swapped options.
void WheelControl::SetSettingBlock(const NumParametersInput& p) {
    TakeInputs(p, idControl, moveForward, moveBack);
    autoBrake = p.ButtonBool_1;
    autoRotation = p.ButtonBool_2;
    modeOn = p.ButtonBool_3;
    factorRatation = p.slider_1_value;
}

SaveLoadBlockSetting WheelControl::GetSaveBlock() const {
    SaveLoadBlockSetting s;
    StoreInputs(s, idControl, moveForward, moveBack);
    s.ButtonBool_1 = autoBrake;
    s.ButtonBool_2 = autoRotation;
    s.ButtonBool_3 = modeOn;
    s.slider_1_value = factorRatation;
    return s;
}

}  // namespace game
