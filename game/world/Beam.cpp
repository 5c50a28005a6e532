/*
 * Breaks, pulls or turns a map object during play and puts it back for the next one, with
 * specialObjects choosing the branch. Start records poses and physics flags once, and
 * DefaultObject restores from them. A hard hit only sets destroy; FixedUpdate then breaks the
 * object through DestroyBeam, which other code may also call directly. Update watches the sword's
 * height and the wheel's yaw. A break, a pull and every fourth counted turn step leave through
 * Report, while broken_ and hidden_ carry what the reset must undo.
 */
#include "game/world/Beam.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/construction/Building.h"
#include "game/construction/Renderers.h"
#include "game/world/MissionChecker.h"

namespace game {

using namespace engine;

namespace {
bool InPlay() {
    Building* b = Building::scr.Get();
    return b && b->GetPlayGame();
}
}  // namespace

void Beam::Reflect(Reflector& r) {
    r("dontDisable", dontDisable)("destroy", destroy)("isKinematic", isKinematic)("dontDestroy", dontDestroy)(
        "fragments", fragments)("Strength", Strength)("objects", objects)("specialObjects", specialObjects)(
        "statrPosFragments", statrPosFragments)("RotateOneDirection", RotateOneDirection)("screwing", screwing)(
        "angle", angle)("startPosY", startPosY)("lastAngle", lastAngle)("rotStep", rotStep)("lastRot", lastRot);
}

// Runs once, because DefaultObject also calls it. A second run after a play would record moved or
// broken parts as the starting state.
void Beam::Start() {
    if (started_) return;
    started_ = true;
    // One position stands for all the pieces: DefaultObject moves each of them to what is read
    // from the first, so they must share the same local position at rest.
    GameObject* f = fragments.Get();
    if (f && specialObjects == SpecialObjects::none && f->transform()->childCount() > 0)
        statrPosFragments = f->transform()->GetChild(0)->localPosition();
    if (f && specialObjects == SpecialObjects::stoneBox) statrPosFragments = f->transform()->localPosition();
    // DestroyBeam forces the body kinematic, so the scene's own setting has to be saved here.
    if (auto* rb = GetComponent<Rigidbody>()) isKinematic = rb->isKinematic;
    if (f && specialObjects == SpecialObjects::Rotate) {
        lastRot = f->transform()->localEulerAngles();
        if (Transform* p = f->transform()->parent()) startPosY = p->position().y;
        // Taken before the screw has sunk at all; SinkScrewHinge subtracts the depth from this
        // point.
        if (auto* hinge = f->GetComponent<HingeJoint>()) screwHingeStart_ = f->transform()->TransformPoint(hinge->anchor);
    }
    if (f && specialObjects == SpecialObjects::sword) {
        if (auto* rb = f->GetComponent<Rigidbody>()) bladeKinematic_ = rb->isKinematic;
        if (auto* c = f->GetComponent<Collider>()) bladeCollider_ = c->enabled();
    }
}

// Only marks the object, and FixedUpdate does the breaking outside the collision callback. The
// impulse must exceed Strength: at 10, an impulse of 10 leaves it standing and 10.5 breaks it.
void Beam::OnCollisionEnter(const Collision& c) {
    if (destroy || dontDestroy || specialObjects != SpecialObjects::none) return;
    if (Magnitude(c.impulse) > static_cast<float>(Strength)) destroy = true;
}

void Beam::FixedUpdate() {
    if (destroy && !dontDestroy && specialObjects == SpecialObjects::none) DestroyBeam();
}

void Beam::Update() {
    if (!InPlay()) return;
    GameObject* f = fragments.Get();
    if (!f) return;
    // The height is local to the blade's parent. For a sword, destroy serves as the mark that it
    // has been pulled, so the pull is reported once until the reset clears it.
    if (specialObjects == SpecialObjects::sword && !destroy && f->transform()->localPosition().y >= kPulledHeight) {
        f->SetLayer(kPulledLayer);
        f->name = "sword";
        destroy = true;
        Report();
    }
    if (specialObjects == SpecialObjects::Rotate) RotareOblect();
}

// Compares this frame's yaw with the last one. A growing yaw makes angle negative: from 10 to 11
// degrees gives -50. A turn counts only between -200 and -5, which is more than 0.1 and less than
// 4 degrees in a frame.
void Beam::RotareOblect() {
    GameObject* f = fragments.Get();
    if (!f) return;
    Transform* t = f->transform();
    const float y = t->localEulerAngles().y;
    // A yaw set to 14 can read back as 13.9999 from the rotation; it still counts as 14 whole degrees.
    const int32_t whole = static_cast<int32_t>(y + 1e-3f);
    angle = (lastRot.y - y) * 50.0f;
    // Steps are measured from the yaw of the last counted one: starting at 0, reaching 13 counts
    // and the next step needs 26.
    if (angle > -200 && angle < -5 && std::abs(lastAngle - whole) >= kRotateStep) {
        lastAngle = whole;
        if (screwing)
            if (Transform* p = t->parent()) {
                p->SetPosition(p->position() - Vec3(0, kScrewSink, 0));
                SinkScrewHinge();
            }
        // Three steps fill rotStep and the fourth reports, so one objective takes about 52 degrees
        // of turning.
        if (rotStep >= 3) {
            Report();
            rotStep = 0;
        } else {
            ++rotStep;
        }
    }
    // Turned forward through 360: from 359 to 1 gives 17900, which looks like a huge turn back.
    // Setting -200 keeps the one-way check below from undoing it.
    if (angle > 1000) angle = -200;
    // Turned back through zero (from near 0 to near 360): a turn back all the same, or a one-way screw would
    // come undone there.
    if (angle < -1000) angle = 200;
    // Anything but a forward turn of more than 0.1 degrees in this frame is put back to the last
    // rotation. The wrap corrections above must come first, since they decide the sign tested
    // here.
    if (RotateOneDirection && angle >= -5) t->SetLocalEulerAngles(lastRot);
    // Read again after a possible put-back, so the next frame compares with the rotation the part
    // really has.
    lastRot = t->localEulerAngles();
}

void Beam::SinkScrewHinge() {
    GameObject* f = fragments.Get();
    Transform* p = f ? f->transform()->parent() : nullptr;
    auto* hinge = f ? f->GetComponent<HingeJoint>() : nullptr;
    // A hinge tied to another body is left alone, because the anchor set below is a world point.
    if (!p || !hinge || hinge->connectedBody.Get()) return;
    // Turned off so that the joint keeps the anchor set on the next line. After two steps the
    // parent is 0.07 lower, and the anchor lies 0.07 below its starting point.
    hinge->autoConfigureConnectedAnchor = false;
    hinge->connectedAnchor = screwHingeStart_ - Vec3(0, startPosY - p->position().y, 0);
}

// A stone box has no event of its own and reports Destroyed like a plain object.
void Beam::Report() {
    const ObjectiveEvent event = specialObjects == SpecialObjects::Rotate  ? ObjectiveEvent::Rotated
                                 : specialObjects == SpecialObjects::sword ? ObjectiveEvent::Pulled
                                                                           : ObjectiveEvent::Destroyed;
    MissionChecker::Report(gameObject(), event);
}

void Beam::DestroyBeam() {
    // An explosion and the impact of the same step both ask; the objective counts the object once.
    if (broken_) return;
    broken_ = true;
    GameObject* f = fragments.Get();
    // The whole object's colliders go off before the fragments wake up in the same place.
    // TowerDefense also reads a disabled collider as a broken wall or turret.
    SetOwnColliders(gameObject(), false);
    // Without colliders a free body would fall through the ground, so it is held still.
    if (auto* rb = GetComponent<Rigidbody>()) rb->isKinematic = true;
    // A plain object leaves its fragments out of the hiding, as they are about to be shown. For
    // the other kinds the fragments are the working part and vanish with the rest. DefaultObject
    // hands hidden_ to ShowRenderers.
    HideRenderers(gameObject(), specialObjects == SpecialObjects::none ? f : nullptr, hidden_);
    for (auto& o : objects)
        if (GameObject* go = o.Get()) go->SetActive(false);
    Report();
    if (f && specialObjects == SpecialObjects::none) {
        f->SetActive(true);
        for (int i = 0; i < f->transform()->childCount(); ++i)
            if (auto* rb = f->transform()->GetChild(i)->gameObject()->GetComponent<Rigidbody>()) {
                // The pieces must be freed first, as a kinematic body does not answer to the push
                // below.
                rb->isKinematic = false;
                rb->WakeUp();
                rb->AddForce(Vec3(Random::value(), Random::value(), Random::value()) * 5.0f, ForceMode::Impulse);
            }
    }
    if (!dontDisable) StartRoutine(CleanUp());
    SetEnabled(false);
}

// The random wait makes objects broken together disappear at different moments.
Routine Beam::CleanUp() {
    co_await Wait(Random::Range(5.0f, 15.0f));
    // Broken only by an explosion (destroy never set), it stays with its fragments lying about.
    if (destroy) gameObject()->SetActive(false);
}

void Beam::DefaultObject() {
    Start();  // a level reset can come before the first frame of a freshly placed object
    // A CleanUp still waiting from the last play would otherwise switch off the object that is
    // being restored.
    StopAllRoutines();
    GameObject* f = fragments.Get();
    switch (specialObjects) {
        case SpecialObjects::none:
            destroy = false;
            SetEnabled(true);
            gameObject()->SetActive(true);
            if (f) {
                f->SetActive(false);
                for (int i = 0; i < f->transform()->childCount(); ++i) {
                    Transform* piece = f->transform()->GetChild(i);
                    if (auto* rb = piece->gameObject()->GetComponent<Rigidbody>()) {
                        // The speeds are cleared, or the pieces would carry the last play's motion
                        // into the next break.
                        rb->SetVelocity(Vec3(0));
                        rb->SetAngularVelocity(Vec3(0));
                    }
                    piece->SetLocalPosition(statrPosFragments);
                    piece->SetLocalEulerAngles(Vec3(0));
                }
            }
            SetOwnColliders(gameObject(), true);
            if (auto* rb = GetComponent<Rigidbody>()) {
                rb->Sleep();
                rb->isKinematic = isKinematic;
            }
            ShowRenderers(hidden_);
            for (auto& o : objects)
                if (GameObject* go = o.Get()) go->SetActive(true);
            break;
        case SpecialObjects::sword:
            destroy = false;
            if (f) {
                // The blade's rest pose is fixed here, not recorded. Height 0 is below
                // kPulledHeight, so Update does not see a new pull straight after the reset.
                f->transform()->SetLocalPosition(Vec3(0));
                f->transform()->SetLocalEulerAngles(Vec3(0, 0, -90));
                f->SetLayer(kGrabbedLayer);
                f->name = "Blade";
                f->SetActive(true);
                // A delivered or dropped blade comes back in the stone as it was, so the pull can be replayed.
                if (auto* c = f->GetComponent<Collider>()) c->SetEnabled(bladeCollider_);
                if (auto* rb = f->GetComponent<Rigidbody>()) {
                    rb->isKinematic = bladeKinematic_;
                    rb->SetVelocity(Vec3(0));
                    rb->SetAngularVelocity(Vec3(0));
                    rb->Sleep();
                }
            }
            break;
        case SpecialObjects::stoneBox:
            if (f) {
                f->transform()->SetLocalPosition(statrPosFragments);
                f->transform()->SetLocalEulerAngles(Vec3(0, -180, 0));
                if (auto* rb = f->GetComponent<Rigidbody>()) rb->Sleep();
            }
            break;
        case SpecialObjects::Rotate:
            if (f) {
                Vec3 e = f->transform()->localEulerAngles();
                // Only the turn is undone; the other two angles stay. lastRot is read again so the
                // first frame of play does not take the jump to 0 for a turn.
                e.y = 0;
                f->transform()->SetLocalEulerAngles(e);
                lastRot = f->transform()->localEulerAngles();
                // Without this a screw sinks deeper every play.
                if (Transform* p = f->transform()->parent(); p && screwing) {
                    Vec3 at = p->position();
                    // Only the height goes back, since sinking changes nothing else.
                    at.y = startPosY;
                    p->SetPosition(at);
                    // Must follow the move: with the parent back at startPosY the depth is 0 and
                    // the hinge returns to its starting point.
                    SinkScrewHinge();
                }
            }
            lastAngle = 0;
            rotStep = 0;
            break;
    }
    // A special object an explosion reached takes part again.
    if (specialObjects != SpecialObjects::none && broken_) {
        // The branches above restore only what operating the object changes, so what DestroyBeam
        // switched off is undone here.
        SetEnabled(true);
        SetOwnColliders(gameObject(), true);
        if (auto* rb = GetComponent<Rigidbody>()) rb->isKinematic = isKinematic;
        ShowRenderers(hidden_);
        for (auto& o : objects)
            if (GameObject* go = o.Get()) go->SetActive(true);
    }
    // Cleared last, because the block above still needs to know whether the object was broken.
    broken_ = false;
}

}  // namespace game
