#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldDetail.h"

// The world itself: its Bullet plumbing, the current world, the layer matrix. Its other parts:
// PhysicsWorldSync.cpp (registration, and bringing Bullet up to date with the components), PhysicsWorldStep.cpp
// (the step), PhysicsWorldContacts.cpp (contact and trigger callbacks), PhysicsWorldQueries.cpp (queries).

namespace engine {

using namespace detail;

namespace {
PhysicsWorld* gCurrent = nullptr;
}  // namespace

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    Rigidbody* b0 = nullptr;
    Rigidbody* b1 = nullptr;
    bool t0 = false, t1 = false;
    Describe(o0, b0, t0);
    Describe(o1, b1, t1);
    if (o0->getUserIndex() == kQueryObject || o1->getUserIndex() == kQueryObject) return true;
    if (b0 && b0 == b1) return false;
    const bool dyn0 = b0 && !b0->kinematic_;
    const bool dyn1 = b1 && !b1->kinematic_;
    if (!dyn0 && !dyn1) {
        if (!t0 && !t1) return false;
        if (!b0 && !b1) return false;
    }
    return true;
}

void PhysicsWorld::Impl::Filter::Describe(const btCollisionObject* o, Rigidbody*& body, bool& trigger) {
    if (o->getUserIndex() == kBodyObject) {
        body = static_cast<Rigidbody*>(o->getUserPointer());
    } else if (o->getUserIndex() == kColliderObject) {
        auto* c = static_cast<Collider*>(o->getUserPointer());
        body = c->body_;
        trigger = c->trigger_;
    }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    world_ = std::make_unique<btDiscreteDynamicsWorld>(&impl_->dispatcher, &impl_->broadphase, &impl_->solver,
                                                       &impl_->config);
    world_->setGravity(btVector3(0, 0, 0));  // gravity and drag are applied by IntegrateVelocities
    world_->getPairCache()->setOverlapFilterCallback(&impl_->filter);
    for (auto& m : matrix_) m = 0xffffffffu;
    previous_ = gCurrent;
    gCurrent = this;
    Runtime::Get().AddSystem(this);
}

PhysicsWorld::~PhysicsWorld() {
    Runtime::Get().RemoveSystem(this);
    // Components outlive their world here: free every Bullet object they hold and forget the world.
    while (!joints_.empty()) RemoveJoint(joints_.back());
    while (!colliders_.empty()) RemoveCollider(colliders_.back());
    while (!bodies_.empty()) RemoveBody(bodies_.back());
    if (gCurrent == this) gCurrent = previous_;
}

PhysicsWorld* PhysicsWorld::Current() { return gCurrent; }

PhysicsWorld& PhysicsWorld::Get() {
    if (!gCurrent) {
        static std::unique_ptr<PhysicsWorld> fallback;
        fallback = std::make_unique<PhysicsWorld>();
    }
    return *gCurrent;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("Physics", "IgnoreLayerCollision: layers are 0..31");
        return;
    }
    const uint32_t before = matrix_[a];
    if (ignore) {
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    } else {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    }
    if (matrix_[a] != before) filtersDirty_ = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(matrix_[a] & (1u << b));
}

int PhysicsWorld::bulletObjectCount() const { return world_->getNumCollisionObjects(); }
int PhysicsWorld::bulletConstraintCount() const { return world_->getNumConstraints(); }

}  // namespace engine
