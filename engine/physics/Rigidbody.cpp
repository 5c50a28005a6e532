/*
 * Gives game code a handle on a Bullet body that the physics world creates and steps. Methods that
 * set motion or read mass properties go through Flush first, so they act on a body that matches
 * the public fields. Velocities are written straight to Bullet, while forces and torques gather in
 * sums kept for the next step, and kinematic moves are stored as a target pose. Without a Bullet
 * body, velocities are held in pending fields, moves go to the transform and forces are dropped.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// The world was handed a raw pointer to this object, so a body destroyed while registered must be
// taken out here or that pointer would dangle.
Rigidbody::~Rigidbody() {
    if (world_) world_->RemoveBody(this);
}

void Rigidbody::Reflect(Reflector& r) {
    r("mass", mass)("drag", drag)("angularDrag", angularDrag)("useGravity", useGravity)("isKinematic", isKinematic);
    r("interpolation", interpolation)("maxAngularVelocity", maxAngularVelocity)("sleepThreshold", sleepThreshold);
    r("collisionDetectionMode", collisionDetectionMode);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(this); }

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(this);
}

// mass and isKinematic are plain public fields with no setter, so a change is noticed only by
// comparing them with the values last applied. The other tuning fields do not trigger a flush.
void Rigidbody::Flush() const {
    if (world_ && (world_->structureDirty_ || shapeDirty_ || isKinematic != kinematic_ || mass != appliedMass_))
        world_->Flush();
}

// Children that have left stay as null slots and are skipped. Triggers are picked out of
// colliders_ in a second pass.
std::vector<Collider*> Rigidbody::attachedColliders() const {
    Flush();
    std::vector<Collider*> out;
    for (Collider* c : children_)
        if (c) out.push_back(c);
    for (Collider* c : colliders_)
        if (c->isTrigger) out.push_back(c);
    return out;
}

Vec3 Rigidbody::velocity() const { return body_ ? bt::V(body_->getLinearVelocity()) : pendingVel_; }

void Rigidbody::SetVelocity(const Vec3& v) {
    Flush();
    if (!body_) {
        pendingVel_ = v;
        return;
    }
    if (kinematic_) return;
    body_->setLinearVelocity(bt::V(v));
    // Setting zero velocity leaves a sleeping body asleep.
    if (SqrMagnitude(v) > 0) body_->activate(true);
}

Vec3 Rigidbody::angularVelocity() const { return body_ ? bt::V(body_->getAngularVelocity()) : pendingAngVel_; }

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    Flush();
    if (!body_) {
        pendingAngVel_ = w;
        return;
    }
    if (kinematic_) return;
    body_->setAngularVelocity(bt::V(w));
    if (SqrMagnitude(w) > 0) body_->activate(true);
}

// Adds the spin's share, w x r, to the linear velocity: at w = (0, 0, 2) a point 3 m along x from
// the centre of mass gains (0, 6, 0).
Vec3 Rigidbody::GetPointVelocity(const Vec3& p) const {
    if (!body_) return pendingVel_;
    return velocity() + glm::cross(angularVelocity(), p - worldCenterOfMass());
}

Vec3 Rigidbody::position() const { return body_ && showingInterpolated_ ? curPos_ : transform()->position(); }

Quat Rigidbody::rotation() const { return body_ && showingInterpolated_ ? curRot_ : transform()->rotation(); }

void Rigidbody::MovePosition(const Vec3& p) {
    Flush();
    if (!body_ || !kinematic_) {
        transform()->SetPosition(p);
        return;
    }
    // The first move of a step fills in the other half of the target from the current pose. A
    // later MoveRotation then keeps movePos_, so the two calls work in either order.
    if (!pendingMove_) moveRot_ = rotation();
    movePos_ = p;
    pendingMove_ = true;
}

void Rigidbody::MoveRotation(const Quat& q) {
    Flush();
    if (!body_ || !kinematic_) {
        transform()->SetRotation(q);
        return;
    }
    if (!pendingMove_) movePos_ = position();
    moveRot_ = glm::normalize(q);
    pendingMove_ = true;
}

Vec3 Rigidbody::worldCenterOfMass() const {
    Flush();
    return position() + rotation() * com_;
}

Vec3 Rigidbody::centerOfMass() const {
    Flush();
    return com_;
}

Vec3 Rigidbody::inertiaTensor() const {
    Flush();
    // inertia_ is per unit mass: 1/6 at a mass of 3 gives 0.5.
    return inertia_ * mass;
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    Flush();
    // Written as a negated comparison so that NaN is rejected along with zero; neither wakes the
    // body.
    if (!body_ || kinematic_ || !(SqrMagnitude(f) > 0)) return;
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: accel_ += f; break;
        // An impulse becomes a velocity change at once, so 10 on a mass of 2 adds 5. The floor
        // avoids dividing by zero mass.
        case ForceMode::Impulse: dv_ += f / std::max(mass, 1e-7f); break;
        case ForceMode::VelocityChange: dv_ += f; break;
    }
    body_->activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    Flush();
    if (!body_ || kinematic_ || !(SqrMagnitude(t) > 0)) return;
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        case ForceMode::Acceleration: angAccel_ += t; break;
        // Uses the world inverse inertia at the time of the call, so later turning does not alter
        // this contribution.
        case ForceMode::Impulse: dw_ += bt::V(body_->getInvInertiaTensorWorld() * bt::V(t)); break;
        case ForceMode::VelocityChange: dw_ += t; break;
    }
    body_->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vec3& t, ForceMode mode) { AddTorque(rotation() * t, mode); }

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    Flush();
    if (!body_ || kinematic_) return;
    AddForce(f, mode);
    // A force of (0, 10, 0) applied 2 m along x from the centre of mass gives a torque of (0, 0,
    // 20).
    AddTorque(glm::cross(p - worldCenterOfMass(), f), mode);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& center, float radius, float up, ForceMode mode) {
    Flush();
    if (!body_ || kinematic_) return;
    // The nearest point of the body's colliders; the centre of mass when there are none or the centre is inside.
    const Vec3 com = worldCenterOfMass();
    Vec3 p = com;
    float best = Mathf::Infinity;
    for (Collider* c : children_) {
        if (!c) continue;
        Vec3 q;
        float d = 0;
        if (c->InsideShape(center, &d, &q)) {
            p = com;
            break;
        }
        if (d < best) {
            best = d;
            p = q;
        }
    }
    const float d = Distance(p, center);
    if (radius > 0 && d > radius) return;
    // With a radius of 10 and a distance of 4 the factor is 0.6. A radius of zero or less means
    // full strength at any distance.
    const float k = radius > 0 ? 1.0f - d / radius : 1.0f;
    // Lowering the centre by `up` tilts the push upwards but leaves the distance and falloff as
    // they were.
    const Vec3 dir = Normalized(p - (center - Vec3(0, up, 0)));
    AddForceAtPosition(dir * force * k, p, mode);
}

void Rigidbody::Sleep() {
    Flush();
    if (!body_ || kinematic_) return;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    // Clearing the sums drops pushes already queued, which would otherwise outlast the call.
    force_ = torque_ = accel_ = angAccel_ = dv_ = dw_ = Vec3(0.0f);
    body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (body_ && !kinematic_) body_->activate(true);
}

// An object with no Bullet body counts as asleep, a kinematic one as awake.
bool Rigidbody::IsSleeping() const {
    if (!body_) return true;
    if (kinematic_) return false;
    return body_->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
