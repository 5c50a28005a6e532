/*
 * Runs five kinds of flight block from one component, with typeFlying choosing the branch.
 * SetWork(true) fetches the body and prepares it for play; from then on Update turns the button
 * into a smoothed rotor rate and drives the rope and the sound, while FixedUpdate turns that state
 * into forces through FlightStep. SetWork(false) drops the play-time references and brings a burst
 * balloon back. The field factor means thrust, push, lift or mass depending on the kind.
 * DescribeSettings, GetSaveBlock and SetSettingBlock must use the same slots for each kind, or a
 * stored value comes back in the wrong field.
 */
#include "game/blocks/FlyingControl.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/EditorScreenApi.h"
#include "game/input/ButtonControl.h"

namespace game {

using engine::Vec3;

// The joint, the body, the anchor, the block's own transform and the input are not listed: Awake,
// SetWork and ActiveInput fill them at run time.
void FlyingControl::Reflect(engine::Reflector& r) {
    r("typeFlying", typeFlying)("isWork", isWork)("idControl", idControl)("takeOff", takeOff);
    r("tractionForce", tractionForce)("factor", factor)("ropeLength", ropeLength)("factorTemp", factorTemp);
    r("inputRot", inputRot)("curRate", curRate)("autoRotation", autoRotation)("revers", revers)("modeOn", modeOn);
    r("flyingOn", flyingOn)("flyingOnTemp", flyingOnTemp)("balloonRope", balloonRope)("lastRot", lastRot);
}

void FlyingControl::Awake() {
    myTransform = transform();
    btnCtrl = ButtonControl::scr;
    // An unturned propeller has the same angles as the initial lastRot, so CheckMounting skips it
    // and this positive sign stays in force.
    factorTemp = factor;
}

namespace {

void ShowRope(engine::Transform* rope, bool show) {
    if (!rope) return;
    rope->gameObject()->SetActive(show);
    // Collapsed while hidden, so a rope shown again has no old length until Update stretches it.
    if (!show) rope->SetLocalScale(Vec3(1, 1, 0));
}

}  // namespace

void FlyingControl::SetWork(bool value) {
    isWork = value;
    if (!value) {
        Whirr(0);
        // Dropped here, so the next start looks up the joint and its anchor afresh.
        attachmentPoint = nullptr;
        sJoint = nullptr;
        ShowRope(balloonRope.Get(), false);
        // A balloon that burst in play is whole again in the editor: it shows, can be selected and is saved
        // as the player sees it.
        if (burst_) {
            // The mark limits this to balloons that burst; a block switched off for another reason
            // stays off.
            burst_ = false;
            gameObject()->SetActive(true);
        }
        return;
    }
    myRigidbody = GetComponent<engine::Rigidbody>();
    // Clears the latch, so a toggled rotor left running in the last play starts the next one
    // switched off.
    flyingOn = flyingOnTemp = false;
    curRate = 0;
    engine::Rigidbody* body = myRigidbody.Get();
    switch (typeFlying) {
        case TypeFlying::Flying:
            if (body) body->maxAngularVelocity = kRotorMaxAngularVelocity;
            break;
        case TypeFlying::Balloon:
            // Without a joint the rope stays hidden, but the balloon still gets its drag and its
            // lift.
            if (auto* joint = GetComponent<engine::SpringJoint>()) {
                sJoint = joint;
                joint->spring = kRopeSpring;
                joint->maxDistance = ropeLength;
                if (engine::Rigidbody* other = joint->connectedBody.Get()) attachmentPoint = other->transform();
                ShowRope(balloonRope.Get(), true);
            }
            if (body) body->drag = kBalloonDrag;
            break;
        // The mass is set once per start: a factor of 0 becomes 0.2, 5 becomes 2, and NaN or
        // infinity becomes 1.
        case TypeFlying::Balast:
            // The slider's range, whatever a stored record says: 0 would make a weightless body the solver
            // cannot hold.
            if (body)
                body->mass = engine::Mathf::Clamp(std::isfinite(factor) ? factor : 1.0f, kBallastMin, kBallastMax);
            break;
        case TypeFlying::Propeller:
        case TypeFlying::Wing:
            break;
    }
}

// An automatic rotor also gets 0 here; Update and FlightStep put a full 1 in its place. The early
// return leaves the latch alone, so a change of control set does not switch a toggled rotor off.
void FlyingControl::InputControl() {
    const ButtonControl* ctrl = ActiveInput(btnCtrl, isWork, idControl);
    if (!ctrl || autoRotation) {
        inputRot = 0;
        return;
    }
    const bool down = ctrl->GetButton(takeOff) != 0;
    inputRot = down ? 1.0f : 0.0f;
    if (!modeOn) return;
    if (down) {
        // flyingOnTemp lets one press flip the latch once: the first frame down sets both flags,
        // further held frames change nothing, and letting go arms it for the next press.
        if (!flyingOnTemp) {
            flyingOnTemp = true;
            flyingOn = !flyingOn;
        }
    } else {
        flyingOnTemp = false;
    }
    // Latched off, a held button still runs the rotor until it is let go.
    if (flyingOn) inputRot = 1;
}

void FlyingControl::Update() {
    InputControl();
    if (!isWork) {
        // The mounting sign is worked out only outside play, so a propeller spinning in play
        // cannot flip its own push.
        if (typeFlying == TypeFlying::Propeller) CheckMounting();
        return;
    }
    if (typeFlying == TypeFlying::Balloon) {
        engine::Transform* anchor = attachmentPoint.Get();
        engine::Transform* rope = balloonRope.Get();
        if (anchor && rope) {
            // The rope runs to the point it is tied at, once the joint has fixed it; the body's origin before.
            Vec3 target = anchor->position();
            if (engine::SpringJoint* j = sJoint.Get(); j && j->IsActive())
                target = anchor->TransformPoint(j->connectedAnchor);
            const float d = engine::Distance(rope->position(), target);
            rope->SetLocalScale(Vec3(1, 1, d));
            // At almost zero distance there is no direction to look in, so the rope keeps its last
            // one.
            if (d > 1e-4f) rope->LookAt(target);
        }
    } else if (typeFlying == TypeFlying::Flying) {
        // InputControl gives 0 while another control set is active; this restores the input of a
        // latched rotor.
        if (modeOn && flyingOn) inputRot = 1;
        const float goal = autoRotation ? 1.0f : inputRot;
        // With a frame of 0.02 s the rate covers a tenth of the gap: 0, 0.1, 0.19 and so on. The
        // clamp makes a frame of 0.2 s or longer land on the goal instead of overshooting it.
        curRate = engine::Mathf::Lerp(curRate, goal, engine::Mathf::Clamp01(engine::Time::deltaTime * kRotorEasing));
        Whirr(curRate);
    } else if (typeFlying == TypeFlying::Propeller) {
        // A propeller has no motor: it is heard as fast as the air or the machine turns it.
        const engine::Rigidbody* body = myRigidbody.Get();
        // Spinning at 7.5 rad/s gives a share of 0.5. Faster than 15 rad/s is cut to 1 inside
        // Whirr.
        Whirr(body ? engine::Magnitude(body->angularVelocity()) / kRotorMaxAngularVelocity : 0.0f);
    }
}

// The audio source is created the first time the spin is fast enough to be heard, then kept and
// reused. A block without a work sound stays silent and gets no source.
void FlyingControl::Whirr(float share) {
    share = engine::Mathf::Clamp01(std::fabs(share));
    engine::AudioSource* source = whirr_.Get();
    if (share <= kWhirrFrom) {
        if (source && source->isPlaying()) source->Stop();
        return;
    }
    if (!source) {
        const auto* cp = GetComponent<ConnectionPoints>();
        if (!cp || cp->sndWorkBlock.empty() || !cp->sndWorkBlock[0]) return;
        source = gameObject()->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        source->loop = true;
        source->clip = cp->sndWorkBlock[0];
        whirr_ = source;
    }
    // Half speed plays at volume 0.3.
    source->volume = kWhirrVolume * share;
    if (!source->isPlaying()) source->Play();
}

// A change in the local angles triggers the check, but the world's forward axis seen from the
// block decides the sign.
void FlyingControl::CheckMounting() {
    engine::Transform* t = myTransform.Get();
    if (!t) return;
    const Vec3 euler = t->localEulerAngles();
    if (euler == lastRot) return;
    lastRot = euler;
    // Starts again from the unsigned setting, so repeated checks cannot flip the sign back and
    // forth. With factor 1, a half turn about y gives -1.
    factorTemp = factor;
    // The push follows how the propeller is turned, never where it sits: a propeller facing the world's back
    // pushes the other way.
    if (t->InverseTransformDirection(engine::Vec::forward).z < -kMountingTolerance) factorTemp = -factorTemp;
}

// The play test sits here and not in FlightStep, so a direct call to that method applies forces
// whatever isWork says.
void FlyingControl::FixedUpdate() {
    if (isWork) FlightStep();
}

void FlyingControl::FlightStep() {
    engine::Rigidbody* body = myRigidbody.Get();
    engine::Transform* t = myTransform.Get();
    // SetWork(true) must have run for the body to be known; a kinematic body does not respond to
    // forces.
    if (!body || !t || body->isKinematic) return;
    switch (typeFlying) {
        case TypeFlying::Flying:
            // Torque follows the smoothed rate, while thrust follows the button directly. After
            // the button is let go the thrust is gone at once, and the torque fades until the rate
            // falls to 0.1.
            if (std::fabs(curRate) > 0.1f) {
                body->angularDrag = 0;
                body->AddRelativeTorque(Vec3((revers ? curRate : -curRate) * kRotorTorque, 0, 0));
                // At the defaults this is 73 along negative x. It is applied as an acceleration,
                // so the body's mass does not change the effect.
                const float thrust = (autoRotation ? 1.0f : inputRot) * static_cast<float>(tractionForce) * factor;
                body->AddRelativeForce(Vec3(revers ? thrust : -thrust, 0, 0), engine::ForceMode::Acceleration);
            } else {
                // Strong drag brakes a rotor that is still turning; once it has nearly stopped,
                // light drag is enough.
                body->angularDrag = engine::Magnitude(body->angularVelocity()) > 0.1f ? 5.0f : 0.1f;
            }
            break;
        case TypeFlying::Propeller:
            // Angular velocity is a world vector along the spin axis, so the push lies on that
            // axis: (0, 0, 3) with factorTemp -1 pushes (0, 0, -3).
            body->AddForce(body->angularVelocity() * factorTemp);
            break;
        case TypeFlying::Wing: {
            // The airflow across the wing, at its full speed: the push grows with the square of the speed, as
            // a player expects of a wing. It never exceeds what stops that airflow within one step.
            const float across = t->InverseTransformDirection(-body->velocity()).z;
            // Multiplying by the absolute value squares the speed but keeps its sign: moving at 4
            // m/s along local z gives across -4 and a push of -4 N.
            float push = across * std::fabs(across) * kWingForce;
            const float dt = engine::Time::fixedDeltaTime;
            // For 1 kg at 4 m/s and a step of 0.02 s the cap is 200 N. A zero step would divide by
            // zero, so the cap is then the push itself and changes nothing.
            const float stop = dt > 0 ? body->mass * std::fabs(across) / dt : std::fabs(push);
            push = engine::Mathf::Clamp(push, -stop, stop);
            body->AddRelativeForce(Vec3(0, 0, push));
            break;
        }
        case TypeFlying::Balloon:
            // Applied along the world's y axis, so a tilted balloon still rises straight up.
            // Factor 1.5 gives 15 N.
            body->AddForce(Vec3(0, kBalloonLift * factor, 0));
            break;
        case TypeFlying::Balast:
            break;
    }
}

void FlyingControl::ExplosionBurst() {
    if (typeFlying != TypeFlying::Balloon || !isWork) return;
    // Cleared first, so a second hit in the same play returns early. burst_ remembers to show the
    // balloon again when play ends.
    isWork = false;
    burst_ = true;
    if (auto* cp = GetComponent<ConnectionPoints>())
        if (EditorScreenApi* ui = EditorScreenApi::scr.Get(); ui && !cp->sndWorkBlock.empty())
            ui->SndActionPlay(cp->sndWorkBlock[0]);
    // Comes last; the sound was handed to the editor screen, not to a source on this object, which
    // is now switched off.
    gameObject()->SetActive(false);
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
            // These limits repeat kBallastMin and kBallastMax, which SetWork clamps to; change
            // them together.
            SetSlider(p, 1, "text_mass", 0.2f, 2, false, factor);
            break;
        case TypeFlying::Balloon:
            SetSlider(p, 1, "text_climb", 0.2f, 1.5f, false, factor);
            SetSlider(p, 2, "text_rope_length", 0, 6, false, ropeLength);
            break;
        // These kinds have nothing to edit, so the panel gets a default description.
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
            // The rotor has a single button, so the second one is stored as None.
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

// Values are taken unclamped. A rotor's or balloon's factor acts from the next physics step,
// whereas ballast mass and rope length reach the body and the joint only at the next
// SetWork(true).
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
