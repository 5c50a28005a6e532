/*
 * Advances the simulation by one fixed step and shows smoothed poses between steps. Step flushes
 * pending changes, turns forces and drag into Bullet input, simulates, writes the poses back to
 * the transforms, and only then breaks joints and dispatches contacts. Each body keeps a previous
 * and a current pose, which IntegrateVelocities shifts, WriteBack refills and OnRender blends. The
 * pose stamp ties these together: it is renewed after the engine's own writes, so a differing
 * stamp means that other code moved the transform.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldDetail.h"
#include "engine/physics/Rigidbody.h"

// The step: forces, gravity and drag by their exact law, one Bullet step, the poses written back,
// overloaded joints broken, then the callbacks; and the interpolated poses shown between steps.

namespace engine {

using namespace detail;

void PhysicsWorld::IntegrateVelocities(float dt) {
    const btVector3 g = bt::V(gravity);
    for (Rigidbody* rb : bodies_) {
        btRigidBody* b = rb->body_;
        rb->prevPos_ = rb->curPos_;
        rb->prevRot_ = rb->curRot_;
        // Kinematic and sleeping bodies take no forces; their collected input is dropped here so
        // that it cannot build up and act in a later step.
        if (rb->kinematic_ || !b->isActive()) {
            rb->force_ = rb->torque_ = rb->accel_ = rb->angAccel_ = rb->dv_ = rb->dw_ = Vec3(0.0f);
            rb->preVel_ = bt::V(b->getLinearVelocity());
            rb->preAngVel_ = bt::V(b->getAngularVelocity());
            continue;
        }
        const float invMass = b->getInvMass();
        const btMatrix3x3& invI = b->getInvInertiaTensorWorld();
        const btVector3 v = b->getLinearVelocity();
        const btVector3 w = b->getAngularVelocity();
        // Force and acceleration act over dt, while dv_ is a velocity change that counts in full
        // whatever the step length.
        const btVector3 dv = (bt::V(rb->force_) * invMass + bt::V(rb->accel_) + (rb->useGravity ? g : btVector3(0, 0, 0))) * dt +
                             bt::V(rb->dv_);
        const btVector3 dw = (invI * bt::V(rb->torque_)) * dt + bt::V(rb->angAccel_) * dt + bt::V(rb->dw_);
        // Without the floor at 0, strong drag would reverse the motion: drag 60 at dt 0.02 gives 1
        // - 1.2 = -0.2.
        const float lin = std::max(0.0f, 1.0f - rb->drag * dt);
        float ang = std::max(0.0f, 1.0f - rb->angularDrag * dt);
        const float wl = ((w + dw) * ang).length();
        // Lowers the shared factor until the resulting spin equals the limit: wl = 14 with a limit
        // of 7 halves ang. The axis of rotation is unchanged.
        if (wl > rb->maxAngularVelocity && wl > 0) ang *= std::max(0.0f, rb->maxAngularVelocity) / wl;
        // The step's change reaches Bullet as an external force, which its solver adds to the velocity before
        // solving; limits and motors then see the velocity of the step's start, as they expect.
        b->setLinearVelocity(v * lin);
        b->setAngularVelocity(w * ang);
        b->clearForces();
        if (invMass > 0) b->applyCentralForce(dv * (lin / (invMass * dt)));
        const btVector3 d = b->getInvInertiaDiagLocal();
        // The inertia is rebuilt by inverting these values, so none of them may be zero.
        if (d.x() > 0 && d.y() > 0 && d.z() > 0) {
            const btMatrix3x3& r = b->getWorldTransform().getBasis();
            // World-space inertia, the inverse of invI. It cancels Bullet's own multiplication by
            // the inverse inertia, leaving dw * ang as the change of spin over the step.
            const btMatrix3x3 inertia = r.scaled(btVector3(1 / d.x(), 1 / d.y(), 1 / d.z())) * r.transpose();
            b->applyTorque(inertia * (dw * (ang / dt)));
        }
        // Records the velocity the body would have without contacts and joints, before the solver
        // changes it.
        rb->preVel_ = bt::V((v + dv) * lin);
        rb->preAngVel_ = bt::V((w + dw) * ang);
        rb->force_ = rb->torque_ = rb->accel_ = rb->angAccel_ = rb->dv_ = rb->dw_ = Vec3(0.0f);
    }
}

// Copies simulated poses to the transforms. It relies on bodies_ being sorted by depth, parents
// first: writing a parent after its child would drag the child off its simulated pose.
void PhysicsWorld::WriteBack() {
    for (Rigidbody* rb : bodies_) {
        btRigidBody* b = rb->body_;
        if (rb->kinematic_) {
            if (rb->pendingMove_) {
                rb->pendingMove_ = false;
                // A kinematic body ends exactly at the requested pose, which is not read back from
                // Bullet.
                rb->transform()->SetPositionAndRotation(rb->movePos_, rb->moveRot_);
                rb->curPos_ = rb->movePos_;
                rb->curRot_ = rb->moveRot_;
            }
            continue;
        }
        const btTransform& xf = b->getWorldTransform();
        const Quat r = bt::Q(xf.getRotation());
        // Bullet's origin is the centre of mass, so the rotated offset is taken off: origin (0, 5,
        // 0) with com_ (0, 1, 0) and no rotation puts the transform at (0, 4, 0).
        const Vec3 p = bt::V(xf.getOrigin()) - r * rb->com_;
        // A sleeping body already shown where it lies keeps its transform untouched.
        if (!b->isActive() && !rb->showingInterpolated_ && p == rb->curPos_ && r == rb->curRot_) continue;
        rb->transform()->SetPositionAndRotation(p, r);
        rb->curPos_ = p;
        rb->curRot_ = r;
        rb->showingInterpolated_ = false;
    }
    // Stamps after every write: a child body's chain includes its parent's transform.
    for (Rigidbody* rb : bodies_) {
        rb->poseStamp_ = PoseStamp(rb->transform());
        for (Collider* c : rb->colliders_)
            if (c->staticObject_) PlaceOwnObject(c);
    }
}

void PhysicsWorld::OnFixedStep(float dt) {
    const auto t0 = std::chrono::steady_clock::now();
    Step(dt);
    stepWallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One full step; a dt of zero or less does nothing. Flush has to come first, so that the joints
// and bodies used below exist and match their components.
void PhysicsWorld::Step(float dt) {
    if (dt <= 0) return;
    Flush();
    for (Joint* j : joints_)
        if (j->constraint_) j->PreStep(dt);
    IntegrateVelocities(dt);
    world_->getSolverInfo().m_numIterations = std::max(1, solverIterations);
    impl_->world->SetBatchingSolver(batchLargeIslands ? &impl_->batchedSolver : nullptr);
    impl_->batchedSolver.packRows = packJointRows;
    impl_->batchedSolver.groupsSolved = 0;
    // While this is set Flush returns at once, so a query made from inside the simulation cannot
    // rebuild objects Bullet is using.
    stepping_ = true;
    // With 0 as the substep limit Bullet advances by exactly dt once, without collecting time or
    // splitting the step itself.
    world_->stepSimulation(dt, 0, dt);
    stepping_ = false;
    WriteBack();
    BreakJoints(dt);
    DispatchContacts();
}

void PhysicsWorld::OnRender() {
    const float fixedDt = Time::fixedDeltaTime;
    if (fixedDt <= 0) return;
    // alpha is how far the shown time is into the next step: with fixedDt 0.02, time 1.03 and
    // fixedTime 1.02 it is 0.5.
    const float alpha = Mathf::Clamp01(static_cast<float>((Time::time - Time::fixedTime) / fixedDt));
    for (Rigidbody* rb : bodies_) {
        if (rb->interpolation == RigidbodyInterpolation::None || rb->kinematic_ || !rb->body_) continue;
        if (PoseStamp(rb->transform()) != rb->poseStamp_) continue;  // moved by code: that pose stands
        Vec3 p;
        Quat r;
        // Interpolation shows a pose between the last two steps, extrapolation continues past the
        // newest one. For x going from 1 to 2 at alpha 0.5 they show 1.5 and 2.5.
        if (rb->interpolation == RigidbodyInterpolation::Interpolate) {
            p = glm::mix(rb->prevPos_, rb->curPos_, alpha);
            r = QSlerp(rb->prevRot_, rb->curRot_, alpha);
        } else {
            p = rb->curPos_ + (rb->curPos_ - rb->prevPos_) * alpha;
            r = rb->curRot_;
        }
        if (p == rb->curPos_ && r == rb->curRot_ && !rb->showingInterpolated_) continue;
        rb->transform()->SetPositionAndRotation(p, r);
        // Stamping the shown pose keeps Flush from taking it for a move by code and teleporting
        // the body there.
        rb->poseStamp_ = PoseStamp(rb->transform());
        rb->showingInterpolated_ = true;
    }
}

void PhysicsWorld::OnSceneUnloading() {
    // The scene's objects are about to go; their components free their Bullet objects as they are destroyed.
    impl_->previous.clear();
    impl_->pairs.clear();
}

// Collects the overloaded joints first and handles them afterwards, because the callbacks and the
// destruction below can change joints_. Refs are used since one callback may destroy another joint
// on the list.
void PhysicsWorld::BreakJoints(float) {
    std::vector<Ref<Joint>> broken;
    for (Joint* j : joints_) {
        if (!j->constraint_) continue;
        const Vec3 f = j->currentForce();
        // Force is compared squared, which spares a root: a force of 30 against a limit of 25
        // compares 900 with 625 and breaks.
        if (SqrMagnitude(f) > j->breakForce * j->breakForce ||
            (std::isfinite(j->breakTorque) && Magnitude(j->currentTorque()) > j->breakTorque))
            broken.emplace_back(j);
    }
    for (auto& ref : broken) {
        Joint* j = ref.Get();
        if (!j) continue;
        if (j->world_ == this) FreeJoint(j);
        const float limit = j->breakForce;
        GameObject* go = j->gameObject();
        // The component list is copied as refs, because OnJointBreak may add or destroy components
        // of the same object.
        std::vector<Ref<Component>> receivers;
        for (auto& c : go->components()) receivers.emplace_back(c.get());
        for (auto& r : receivers)
            if (Component* c = r.Get(); c && c->isActiveAndEnabled()) c->OnJointBreak(limit);
        // Looked up again, since a receiver may have destroyed the joint already.
        if (Joint* still = ref.Get()) DestroyImmediate(still);
    }
}

}  // namespace engine
