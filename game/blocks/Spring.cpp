#include "game/blocks/Spring.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace game {

using namespace engine;

namespace {
FixedJoint* FirstFixedJoint(const GameObject* go) {
    if (!go) return nullptr;
    for (FixedJoint* j : go->GetComponents<FixedJoint>())
        if (!j->IsMarkedForDestroy()) return j;
    return nullptr;
}
}  // namespace

void PairedEnd::ReflectPair(Reflector& r) {
    r("fixedJoint", fixedJoint)("dist", dist)("GetAttachmentPoint", attachmentPoint_)("GetFirtsPoint", firstPoint_);
}

void PairedEnd::OnDestroy() {
    // Pairs go together: deleting either end in the editor removes both.
    if (Transform* other = attachmentPoint_.Get(); other && !other->gameObject()->IsMarkedForDestroy())
        Destroy(other->gameObject());
}

Rigidbody* PairedEnd::AttachedBody(const GameObject* end) {
    FixedJoint* j = FirstFixedJoint(end);
    return j ? j->connectedBody.Get() : nullptr;
}

void PairedEnd::GlueSecondEnd() {
    GameObject* go = gameObject();
    if (FirstFixedJoint(go)) return;
    const Transform* own = transform();
    for (Collider* c : Physics::OverlapBox(own->position(), Vec3(kGlueHalfExtent), own->rotation())) {
        if (c->transform() == own) continue;
        // The first other collider decides, with or without a body.
        if (Rigidbody* body = c->attachedRigidbody(); body && body->gameObject() != go) {
            auto* glue = go->AddComponent<FixedJoint>();
            glue->connectedBody = body;
            fixedJoint = glue;
        }
        return;
    }
}

Routine PairedEnd::JoinPair() {
    for (int check = 0; check < kJoinChecks; ++check) {
        if (check > 0) co_await NextFrame();
        Transform* other = attachmentPoint_.Get();
        if (!other) co_return;
        if (!FirstFixedJoint(other->gameObject())) continue;
        Rigidbody* a = AttachedBody(gameObject());
        Rigidbody* b = AttachedBody(other->gameObject());
        // A first end that touches no block is fixed to nothing, and then neither is the pair.
        if (a && b && a != b) MakePairJoint(*a, *b);
        co_return;
    }
}

void PairedEnd::StartJoining() {
    StopJoining();
    joining_ = StartRoutine(JoinPair());
}

// A search still running when play stops must not make its joint in the editor.
void PairedEnd::StopJoining() {
    if (joining_) StopRoutine(joining_);
    joining_ = {};
}

bool PairedEnd::DrawLine(Transform* visual) {
    if (!visual || !firstPoint_) return false;
    Transform* other = attachmentPoint_.Get();
    GameObject* go = visual->gameObject();
    if (!other) {
        if (go->activeSelf()) go->SetActive(false);
        return false;
    }
    const Vec3 from = transform()->position();
    const Vec3 to = other->position();
    dist = Distance(from, to);
    const bool shown = !go->activeSelf();
    if (shown) go->SetActive(true);
    visual->SetLocalScale(Vec3(1, 1, dist));
    if (dist > 1e-5f) visual->SetRotation(LookRotation(to - from));
    return shown;
}

// Spring ------------------------------------------------------------------------------------------------

void Spring::Reflect(Reflector& r) {
    ReflectPair(r);
    r("spring", spring)("sJoint", sJoint)("curPowerSpring", curPowerSpring)("startMinDist", startMinDist);
}

void Spring::Update() {
    if (DrawLine(spring.Get())) startMinDist = dist;
}

void Spring::CreateSpringJoint(float strength) {
    if (!GetAttachmentPoint()) return;
    if (GetFirtsPoint()) {
        strength_ = strength;
        StartJoining();
    } else {
        GlueSecondEnd();
    }
}

void Spring::MakePairJoint(Rigidbody& own, Rigidbody& other) {
    Transform* end = transform();
    Transform* otherEnd = GetAttachmentPoint();
    auto* j = own.gameObject()->AddComponent<SpringJoint>();
    j->connectedBody = &other;
    // The spring acts between the two ends, so its rest length is their distance and play starts without a
    // jolt.
    j->anchor = own.transform()->InverseTransformPoint(end->position());
    j->autoConfigureConnectedAnchor = false;
    j->connectedAnchor = other.transform()->InverseTransformPoint(otherEnd->position());
    dist = Distance(end->position(), otherEnd->position());
    // The length play starts with is the one a released spring comes back to, even when an end was moved
    // after the coil was first drawn.
    startMinDist = dist;
    // A range of zero width: with the maximum left at 0 the range is 0..dist and a released spring never
    // pushes back.
    j->minDistance = j->maxDistance = dist;
    j->spring = strength_;
    curPowerSpring = strength_;
    sJoint = j;
}

void Spring::CompressSpring(bool compress) {
    SpringJoint* j = sJoint.Get();
    if (!j) return;
    if (compress) {
        if (j->spring == kCompressedStrength) return;
        j->spring = kCompressedStrength;
        j->minDistance = j->maxDistance = kCompressedDistance;
    } else {
        if (j->spring == curPowerSpring) return;
        j->spring = curPowerSpring;
        j->minDistance = j->maxDistance = startMinDist;
    }
    // Wakes the machine.
    if (auto* body = GetComponent<Rigidbody>()) body->AddForce(Vec3(0, 1, 0));
}

void Spring::DestSpringJoint() {
    StopJoining();
    if (SpringJoint* j = sJoint.Get()) Destroy(j);
    sJoint = nullptr;
    // The next play searches afresh, as a brace end does.
    if (FixedJoint* glue = fixedJoint.Get()) Destroy(glue);
    fixedJoint = nullptr;
}

// Brace -------------------------------------------------------------------------------------------------

void Brace::Reflect(Reflector& r) {
    ReflectPair(r);
    r("line", line)("fJoint", fJoint)("distTemp", distTemp);
}

void Brace::Update() {
    // Drawn every frame, not only when the length changes: an end turned round the other at the same distance
    // must take the bar along.
    DrawLine(line.Get());
    distTemp = dist;
}

void Brace::CreateFixedJoint() {
    if (!GetAttachmentPoint()) {
        // A lone end takes no part in play.
        Destroy(gameObject());
        return;
    }
    if (GetFirtsPoint()) StartJoining();
    else GlueSecondEnd();
}

void Brace::MakePairJoint(Rigidbody& own, Rigidbody& other) {
    auto* j = own.gameObject()->AddComponent<FixedJoint>();
    j->connectedBody = &other;
    fJoint = j;
}

void Brace::DestFixedJoint() {
    StopJoining();
    if (FixedJoint* j = fJoint.Get()) Destroy(j);
    fJoint = nullptr;
    if (FixedJoint* glue = fixedJoint.Get()) Destroy(glue);
    fixedJoint = nullptr;
}

}  // namespace game
