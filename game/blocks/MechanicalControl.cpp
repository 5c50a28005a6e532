/*
 * Sets up the joint a mechanical block carries when play starts and drives it from the player's
 * buttons. Each frame the input is read first and then acted on for decouplers, grabbers and
 * springs; the physics step uses the same input and latches to seek a grip, move a piston's target
 * or set a spinner's motor. Play has to be started through SetWork, which clears the latches and
 * finds the joints the later steps rely on. The settings methods map the same fields to generic
 * panel and save slots, whose meaning depends on the block's kind.
 */
#include "game/blocks/MechanicalControl.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/construction/ConnectionPoints.h"
#include "game/blocks/Spring.h"
#include "game/input/ButtonControl.h"

namespace game {

using namespace engine;

namespace {
// The settings the two ends of a spring share; the first end holds them.
void CopySpringSettings(MechanicalControl& to, const MechanicalControl& from) {
    // Toggle state such as On and OnTemp is not copied, so each end keeps its own.
    to.idControl = from.idControl;
    to.btnUse_1 = from.btnUse_1;
    to.modeOnOff = from.modeOnOff;
    to.factor = from.factor;
}

// The first joint of type J on the block that is not on its way out.
template <class J>
J* LiveJoint(const GameObject* go) {
    for (J* j : go->GetComponents<J>())
        if (!j->IsMarkedForDestroy()) return j;
    return nullptr;
}
}  // namespace

// The joint references, the held collider and the audio source are left out; SetWork, the grip and
// PlayWork find or make them again.
void MechanicalControl::Reflect(Reflector& r) {
    r("typeMechanical", typeMechanical)("isWork", isWork)("reverse", reverse)("modeOnOff", modeOnOff);
    r("On", On)("OnTemp", OnTemp)("grabberTemp", grabberTemp);
    r("idControl", idControl)("btnUse_1", btnUse_1)("btnUse_2", btnUse_2)("inputUse_1", inputUse_1);
    r("inputUse_2", inputUse_2)("autoGrabber", autoGrabber)("force", force)("timerConnect", timerConnect);
    r("pistonPos", pistonPos)("factor", factor)("timeTime", timeTime)("spring", spring);
}

// A spring reference that is already set is kept; only an empty one is filled from this block.
void MechanicalControl::Awake() {
    myTransform = transform();
    btnCtrl = ButtonControl::scr;
    if (!spring) spring = GetComponent<Spring>();
}

// Stopping undoes what play created and returns early; starting clears the latches and then
// configures the block by the joint it finds. A block with neither a hinge nor a configurable
// joint, and not a spring, needs no setup.
void MechanicalControl::SetWork(bool value) {
    isWork = value;
    SetEnabled(true);  // a decoupler switches itself off once it has let go
    if (!value) {
        pistonPos = 0;
        inputUse_1 = inputUse_2 = 0;
        ReleaseGrip();
        // This also ends a search for the pair's joint that is still running and removes the end's
        // glue joint.
        if (Spring* s = spring.Get()) s->DestSpringJoint();
        return;
    }
    grabberTemp = On = OnTemp = false;
    timerConnect = 0;
    GameObject* go = gameObject();
    if (auto* hinge = LiveJoint<HingeJoint>(go)) {
        hJoint = hinge;
        hinge->useMotor = true;
        if (auto* body = GetComponent<Rigidbody>()) body->maxAngularVelocity = kSpinnerMaxAngularVelocity;
    } else if (auto* joint = LiveJoint<ConfigurableJoint>(go)) {
        // Only travel along the joint's x axis stays possible. The target starts at 0, the same
        // position pistonPos is given on stopping.
        joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
        joint->xMotion = ConfigurableJointMotion::Limited;
        joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
        joint->linearLimit = SoftJointLimit{1, 0, 0};
        joint->targetPosition = Vec3(0);
        switch (typeMechanical) {
            case TypeMechanical::Piston:
                // Only the piston's joint is remembered, because PhysicsStep moves its target;
                // slider and suspension keep the target at 0 and just spring back to it.
                cJoint = joint;
                joint->enableCollision = true;
                joint->xDrive = JointDrive{kPistonSpring, kPistonDamper, kPistonMaxForce};
                break;
            case TypeMechanical::Slider:
                joint->enableCollision = true;
                joint->xDrive = JointDrive{5, 1, 300};
                break;
            case TypeMechanical::Suspension:
                // The panel's range of 0.5 to 3 gives a stiffness of 150 to 900.
                joint->xDrive = JointDrive{factor * kSuspensionSpring, 15, 300};
                break;
            default: break;
        }
    } else if (typeMechanical == TypeMechanical::Spring) {
        if (auto* own = GetComponent<Spring>()) spring = own;
        Spring* s = spring.Get();
        if (!s || !s->GetAttachmentPoint()) {
            // An end without a partner takes no part in play.
            Destroy(go);
            return;
        }
        // Both ends get here. The first keeps the strength and starts waiting for the pair to be
        // joined; the second only glues itself to the block it touches. A factor of 0.3 gives
        // strength 3, a factor of 10 gives 100.
        s->CreateSpringJoint(factor * kSpringStrengthPerFactor);
    }
}

void MechanicalControl::InputControl() {
    // With no active input the buttons count as released, and the early return leaves the piston's
    // position and the latches as they were.
    const ButtonControl* ctrl = ActiveInput(btnCtrl, isWork, idControl);
    if (!ctrl) {
        inputUse_1 = inputUse_2 = 0;
        return;
    }
    inputUse_1 = static_cast<float>(ctrl->GetButton(btnUse_1));
    inputUse_2 = static_cast<float>(ctrl->GetButton(btnUse_2));
    if (typeMechanical == TypeMechanical::Piston) {
        // In toggle mode the target follows On, which is flipped further down, so a press starts
        // the stroke on the next frame.
        const float want = modeOnOff ? (On ? 1.0f : 0.0f) : inputUse_1;
        if (modeOnOff || pistonPos != want) {
            const float before = pistonPos;
            // Each frame covers a share of the remaining way, so the piston slows as it nears its
            // target. At factor 1 and a frame of 0.02 s the share is 0.12: from 0 towards 1 it
            // goes to 0.12, then to 0.2256. The clamp keeps a long frame from overshooting.
            pistonPos = Mathf::Lerp(pistonPos, want, Mathf::Clamp01(Time::deltaTime * factor * kPistonRate));
            // A stroke starting either way is heard once.
            if (before == (want > 0.5f ? 0.0f : 1.0f) && pistonPos != before) PlayWork();
        }
    }
    // Letting go of the button ends the used press, so the next one can grip or release again.
    if (inputUse_1 == 0) grabberTemp = false;
    if (modeOnOff) {
        // OnTemp stays set while the button is held, so a long press flips On once and not on
        // every frame.
        if (inputUse_1 > 0 && !OnTemp) {
            OnTemp = true;
            On = !On;
        }
        if (inputUse_1 <= 0) OnTemp = false;
    }
}

// The time is stored first because the grabber's cooldown is compared with it both here and in the
// physics step.
void MechanicalControl::Update() {
    timeTime = Time::time;
    InputControl();
    if (isWork) WorkStep();
}

void MechanicalControl::WorkStep() {
    // Null for every other kind, so the tests of s below also serve as tests of the kind.
    Spring* s = typeMechanical == TypeMechanical::Spring ? spring.Get() : nullptr;
    if (inputUse_1 > 0) {
        if (typeMechanical == TypeMechanical::Decoupler) {
            // A joint already marked for destruction is passed over, so one joint gives one push
            // and one sound.
            if (FixedJoint* joint = LiveJoint<FixedJoint>(gameObject())) {
                Destroy(joint);
                SetEnabled(false);
                if (auto* body = GetComponent<Rigidbody>()) body->AddRelativeForce(Vec3(-kDecouplerPush, 0, 0));
                PlayWork();
            }
        } else if (typeMechanical == TypeMechanical::Grabber) {
            // Marking the press as used keeps a held button from gripping again at once. The
            // cooldown does the same for an automatic grabber after the button is let go: released
            // at 10 s, it can grip again from 11 s.
            if (!grabberTemp && fJoint) {
                ReleaseGrip();
                grabberTemp = true;
                timerConnect = timeTime + kGrabberCooldown;
            }
        } else if (s && !modeOnOff) {
            s->CompressSpring(true);
        }
    } else {
        // The cooldown started by a grip also delays this check, so a lost object is noticed one
        // second after the grip at the earliest.
        if (typeMechanical == TypeMechanical::Grabber && !grabberTemp && timerConnect <= timeTime && fJoint) {
            // What it held was destroyed (its collider switched off).
            const Collider* held = heldCollider_.Get();
            if (!held || !held->enabled()) {
                ReleaseGrip();
                grabberTemp = true;
                timerConnect = timeTime + kGrabberCooldown;
            }
        } else if (s && !modeOnOff) {
            s->CompressSpring(false);
        }
    }
    // Runs on every frame whether or not the button is down; CompressSpring returns early when the
    // spring is already in the wanted state.
    if (s && modeOnOff && timerConnect <= timeTime) s->CompressSpring(On);
}

void MechanicalControl::FixedUpdate() {
    if (isWork) PhysicsStep();
}

void MechanicalControl::PhysicsStep() {
    switch (typeMechanical) {
        case TypeMechanical::Grabber: {
            // A manual grabber sweeps on each physics step while the button is held, until it
            // grips. The grip then marks the press as used, so the same press does not let go
            // again in WorkStep.
            if ((!autoGrabber && inputUse_1 == 0) || grabberTemp) return;
            if (timerConnect > timeTime || fJoint) return;
            const Transform* t = transform();
            const Vec3 back = t->TransformDirection(Vec3(-1, 0, 0));
            RaycastHit hit;
            // The box starts 1.2 from the origin and moves 0.1 further; with a half extent of 0.1
            // along x it covers 1.1 to 1.4 on the block's -x side.
            if (!Physics::BoxCast(t->position() + back * kGrabberReach, kGrabberBox, back, hit, t->rotation(),
                                  kGrabberSweep, kGrabberMask))
                return;
            Collider* c = hit.collider;
            Rigidbody* body = c ? c->attachedRigidbody() : nullptr;
            if (!c || c->gameObject()->layer() == 0 || !body || body->gameObject() == gameObject()) return;
            // A grabbable object held still where it stands (the sword in its stone) comes loose in the grip: kept
            // kinematic, it would pin the machine to the spot and never be lifted. A machine block made kinematic
            // (burnt out) stays as it is.
            if (body->isKinematic && c->gameObject()->layer() == kGrabbableLayer) {
                body->isKinematic = false;
                body->WakeUp();
            }
            auto* grip = gameObject()->AddComponent<FixedJoint>();
            grip->connectedBody = body;
            fJoint = grip;
            // Remembered so that WorkStep can tell when the held object has gone or its collider
            // is off.
            heldCollider_ = c;
            grabberTemp = true;
            timerConnect = timeTime + kGrabberCooldown;
            PlayWork();
            return;
        }
        case TypeMechanical::Piston:
            if (ConfigurableJoint* j = cJoint.Get()) j->targetPosition = Vec3(pistonPos, 0, 0);
            return;
        case TypeMechanical::Spinning:
            if (HingeJoint* h = hJoint.Get()) {
                JointMotor m;
                // Force scales the speed as well as the motor's strength, while factor changes the
                // speed alone: force 250 and factor 2 give a target of 500, or -500 in reverse.
                m.targetVelocity = factor * static_cast<float>(force) * (reverse ? -1.0f : 1.0f);
                m.force = static_cast<float>(force);
                m.freeSpin = false;
                h->motor = m;
            }
            return;
        default: return;
    }
}

// The references are cleared at once, so later tests of fJoint see an empty grip. The sound plays
// only if there was something to release.
void MechanicalControl::ReleaseGrip() {
    if (FixedJoint* grip = fJoint.Get()) {
        Destroy(grip);
        PlayWork();
    }
    fJoint = nullptr;
    heldCollider_ = nullptr;
}

// Stays silent unless the block's first work sound is set. The audio source is looked up, or
// added, on first use and then kept.
void MechanicalControl::PlayWork() {
    const auto* cp = GetComponent<ConnectionPoints>();
    if (!cp || cp->sndWorkBlock.empty() || !cp->sndWorkBlock[0]) return;
    AudioSource* source = audio_.Get();
    if (!source) {
        source = GetComponent<AudioSource>();
        if (!source) source = gameObject()->AddComponent<AudioSource>();
        audio_ = source;
    }
    source->PlayOneShot(cp->sndWorkBlock[0]);
}

// The first end gets null here, so settings are copied between the ends without either calling
// back to the other.
MechanicalControl* MechanicalControl::SpringPartner() const {
    if (typeMechanical != TypeMechanical::Spring) return nullptr;
    const Spring* s = spring.Get();
    if (!s) s = GetComponent<Spring>();
    if (!s || s->GetFirtsPoint()) return nullptr;
    Transform* other = s->GetAttachmentPoint();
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
        // Labels nothing, so HasAnyLabel is false for this kind.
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

// ButtonBool_1 holds a different flag for each kind, and SetSettingBlock has to read it back the
// same way; a change to one needs the same change in the other.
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
        // This end takes the values first, because the copy to the first end is made from its
        // fields. A piston has no partner, so nothing is copied for it.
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
