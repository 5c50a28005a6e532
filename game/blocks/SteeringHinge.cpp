/*
 * Turns two buttons into a target angle for the spring of a hinge joint. Update follows the
 * mounting direction and reduces the buttons to inputRot; FixedUpdate integrates inputRot into
 * curAngle and writes it to the joint, so the swing speed does not depend on the frame rate.
 * SetWork has to find the hinge first, since the physics step does nothing without hJoint. The
 * settings methods share one slot layout, which has to stay the same in all three.
 */
#include "game/blocks/SteeringHinge.h"

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Joints.h"
#include "game/input/ButtonControl.h"

namespace game {

void SteeringHinge::Reflect(engine::Reflector& r) {
    r("directionRotation", directionRotation)("isWork", isWork)("installed", installed)("reverse", reverse);
    r("lastPos", lastPos)("idControl", idControl)("rotLeft", rotLeft)("rotRight", rotRight)("rotMin", rotMin);
    r("rotMax", rotMax)("factorRatation", factorRatation)("spring", spring)("turnRate", turnRate);
    r("inputRot", inputRot)("curAngle", curAngle)("autoLeveling", autoLeveling)("noLimit", noLimit);
}

void SteeringHinge::Awake() {
    myTransform = transform();
    btnCtrl = ButtonControl::scr;
}

void SteeringHinge::SetWork(bool value) {
    isWork = value;
    // The arrow is an aid for building: shown outside play, hidden during it.
    if (auto* arrow = directionRotation.Get()) arrow->SetActive(!value);
    if (!value) return;
    if (MountingDirectionAtPlay(reverse)) SetArrowReversed(directionRotation.Get(), reverse);
    if (auto* hinge = GetComponent<engine::HingeJoint>()) {
        hJoint = hinge;
        hinge->useSpring = true;
    }
}

void SteeringHinge::SetReverse(bool value) {
    reverse = value;
    FixDirectionPose();
}

void SteeringHinge::Update() {
    CheckEnterBlock();
    InputControl();
}

void SteeringHinge::CheckEnterBlock() {
    if (TrackMountingDirection(lastPos, installed, reverse)) SetArrowReversed(directionRotation.Get(), reverse);
}

void SteeringHinge::InputControl() {
    const ButtonControl* ctrl = ActiveInput(btnCtrl, isWork, idControl);
    if (!ctrl) {
        inputRot = 0;
        return;
    }
    // Left counts +1 and right -1, so both held together cancel out.
    inputRot = static_cast<float>(ctrl->GetButton(rotLeft) - ctrl->GetButton(rotRight));
    if (reverse) inputRot = -inputRot;
}

void SteeringHinge::FixedUpdate() { SteeringControl(engine::Time::fixedDeltaTime); }

void SteeringHinge::SteeringControl(float dt) {
    engine::HingeJoint* hinge = hJoint.Get();
    if (!isWork || !hinge) {
        curAngle = 0;  // so every play starts from the centre
        return;
    }
    // Degrees for this step: factor 1, turnRate 50 and dt 0.02 give 1 degree. A held left button
    // then takes curAngle from 0 to -1, -2 and so on, until rotMin 35 stops it at -35.
    const float rate = factorRatation * static_cast<float>(turnRate) * dt;
    curAngle -= rate * inputRot;  // a left press turns towards negative angles
    if (!noLimit) {
        // rotMin is stored as a positive size and negated here, because left is the negative side.
        curAngle = engine::Mathf::Clamp(curAngle, -static_cast<float>(rotMin), static_cast<float>(rotMax));
    } else if (curAngle >= 180) {
        curAngle = -180;
    } else if (curAngle <= -180) {
        curAngle = 180;
    }
    // MoveTowards does not overshoot, so the angle lands exactly on 0 even when less than one step
    // remains.
    if (autoLeveling && inputRot == 0 && curAngle != 0) curAngle = engine::Mathf::MoveTowards(curAngle, 0, rate);
    engine::JointSpring s = hinge->spring;
    s.spring = static_cast<float>(spring);
    s.damper = 0;
    s.targetPosition = curAngle;
    hinge->spring = s;
}

NumParametersInput SteeringHinge::DescribeSettings() {
    NumParametersInput p;
    SetInputs(p, idControl, "text_to_left", rotLeft, "text_to_right", rotRight);
    SetToggle(p, 1, "text_auto_return", autoLeveling);
    SetSlider(p, 1, "text_rotational_speed", 0, 2, false, factorRatation);
    // An unlimited hinge has no limits to edit.
    if (!noLimit) {
        SetSlider(p, 2, "text_turn_min", 0, 180, true, static_cast<float>(rotMin));
        SetSlider(p, 3, "text_turn_max", 0, 180, true, static_cast<float>(rotMax));
    }
    return p;
}

void SteeringHinge::SetSettingBlock(const NumParametersInput& p) {
    TakeInputs(p, idControl, rotLeft, rotRight);
    autoLeveling = p.ButtonBool_1;
    factorRatation = p.slider_1_value;
    // An unlimited hinge describes no sliders 2 and 3. What is read for them then has no effect on
    // steering, as the clamp is skipped.
    rotMin = TruncateToInt(p.slider_2_value);
    rotMax = TruncateToInt(p.slider_3_value);
}

SaveLoadBlockSetting SteeringHinge::GetSaveBlock() const {
    SaveLoadBlockSetting s;
    StoreInputs(s, idControl, rotLeft, rotRight);
    s.ButtonBool_1 = autoLeveling;
    s.slider_1_value = factorRatation;
    s.slider_2_value = static_cast<float>(rotMin);
    s.slider_3_value = static_cast<float>(rotMax);
    return s;
}

}  // namespace game
