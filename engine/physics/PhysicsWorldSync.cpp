/*
 * Keeps Bullet's bodies, collision objects and constraints in line with the components. The Add
 * methods register a component and mark work, and Flush later does it in a fixed order: filters,
 * collider attachment, collider changes, bodies, body order, joints. A solid collider becomes part
 * of the nearest active body's shape, while triggers and colliders without a body get a collision
 * object of their own. Bullet objects are owned by the maps in impl_, keyed by component id, and
 * components hold borrowed pointers, so an object must leave the Bullet world before its map entry
 * is erased. Stamps and stored copies of settings tell Flush what changed.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldDetail.h"
#include "engine/physics/Rigidbody.h"

// Registration and sync: components join and leave the world, and their Bullet objects are made, remade and
// placed whenever code changed them since the last step.

namespace engine {

using namespace detail;

namespace {

// Searches from the collider's own object up through its parents. A disabled body, or one marked
// for destruction, is passed over, so the collider then goes to an active body higher up, or to
// none.
Rigidbody* NearestBody(const Collider* c) {
    for (const Transform* t = c->transform(); t; t = t->parent()) {
        for (auto& comp : t->gameObject()->components()) {
            auto* rb = dynamic_cast<Rigidbody*>(comp.get());
            if (rb && rb->isActiveAndEnabled() && !rb->IsMarkedForDestroy()) return rb;
        }
    }
    return nullptr;
}

// Number of ancestors: 0 for a root, 2 for a grandchild.
int Depth(const Transform* t) {
    int d = 0;
    for (t = t->parent(); t; t = t->parent()) ++d;
    return d;
}

// Volumes serve as mass weights in RebuildBodyShape, where they are divided by their total, so
// their ratios matter and not their unit.
float ShapeVolume(const btConvexShape* s) {
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            return 8.0f * h.x() * h.y() * h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape*>(s)->getRadius();
            return 4.18879f * r * r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            float r = c->getRadius(), h = 2.0f * c->getHalfHeight();
            // A cylinder plus the two half balls at its ends: r = 0.5 with a half height of 0.5
            // gives about 0.785 + 0.524 = 1.309.
            return 3.14159265f * r * r * h + 4.18879f * r * r * r;
        }
        default: {
            btVector3 lo, hi;
            s->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 d = hi - lo;
            // Other shapes are estimated as half their bounding box. The floor keeps a flat shape
            // from having zero weight.
            return std::max(1e-9f, d.x() * d.y() * d.z() * 0.5f);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Registration.

void PhysicsWorld::AddToWorld(btRigidBody* body, int layer) { world_->addRigidBody(body, FilterGroup(layer), FilterMask(layer)); }

// Creates the Bullet body at once with an empty compound shape, so velocities and joints have
// something to work on; its colliders are found at the next flush. worldIndex_ must equal the
// body's place in bodies_, because RemoveBody depends on it.
void PhysicsWorld::AddBody(Rigidbody* rb) {
    rb->world_ = this;
    rb->worldIndex_ = bodies_.size();
    bodies_.push_back(rb);
    rb->children_.clear();
    rb->colliders_.clear();
    rb->shapeDirty_ = true;
    rb->compound_ = true;
    rb->layer_ = rb->gameObject()->layer();
    rb->kinematic_ = rb->isKinematic;
    // -1 marks a setting as not yet applied. ApplyBodyType reads a negative applied mass as a
    // change of type.
    rb->appliedMass_ = -1;
    rb->appliedSleep_ = -1;
    rb->appliedCcd_ = -1;
    rb->com_ = Vec3(0.0f);
    // Until the colliders join at the next flush the body is a point with a unit cube's inertia.
    BodyObjects& own = impl_->bodies[Key(rb->GetId())];
    own.children.clear();
    own.compound = std::make_unique<btCompoundShape>(false, 0);
    rb->shape_ = own.compound.get();
    btRigidBody::btRigidBodyConstructionInfo info(rb->isKinematic ? 0.0f : std::max(rb->mass, 1e-7f), nullptr,
                                                  own.compound.get(), bt::V(rb->inertia_ * rb->mass));
    info.m_friction = kFriction;
    info.m_restitution = 0;
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    own.body = std::make_unique<btRigidBody>(info);
    rb->body_ = own.body.get();
    rb->body_->setUserIndex(kBodyObject);
    rb->body_->setUserPointer(rb);
    // Turns off Bullet's implicit gyroscopic term, which would otherwise alter the spin of bodies
    // with uneven inertia.
    rb->body_->setFlags(rb->body_->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    const Transform* t = rb->transform();
    rb->body_->setWorldTransform(bt::T(t->position(), t->rotation()));
    rb->body_->setInterpolationWorldTransform(rb->body_->getWorldTransform());
    rb->curPos_ = rb->prevPos_ = t->position();
    rb->curRot_ = rb->prevRot_ = t->rotation();
    rb->poseStamp_ = PoseStamp(t);
    rb->scale_ = t->lossyScale();
    rb->depth_ = Depth(t);
    AddToWorld(rb->body_, rb->layer_);
    ApplyBodyType(rb);
    if (!rb->isKinematic) {
        // RemoveBody saves these velocities, so a body that leaves the world and comes back goes
        // on moving.
        rb->body_->setLinearVelocity(bt::V(rb->pendingVel_));
        rb->body_->setAngularVelocity(bt::V(rb->pendingAngVel_));
    }
    // The new body may now be the nearest one for colliders below it, so attachment is checked
    // again for the whole list.
    attachAllDirty_ = true;
    orderDirty_ = true;
    structureDirty_ = true;
    // Joints waiting for this body (their own or a connected one) are made at the next flush.
    for (Joint* j : joints_)
        if (!j->constraint_) j->dirty_ = true;
}

// Takes the Bullet body apart but leaves rb registered in bodies_; RemoveBody does the rest. Its
// joints and colliders are only unhooked and marked, and the next flush finds them another place
// or lets them wait.
void PhysicsWorld::FreeBody(Rigidbody* rb) {
    // Constraints first: Bullet keeps raw pointers to both bodies.
    std::vector<Joint*> js = rb->joints_;
    // js is a copy because FreeJoint erases the joint from rb->joints_ during this loop.
    for (Joint* j : js) {
        FreeJoint(j);
        j->dirty_ = true;
    }
    rb->joints_.clear();
    for (Collider* c : rb->colliders_) {
        FreeOwnObject(c);
        c->body_ = nullptr;
        c->childIndex_ = -1;
        c->attachDirty_ = true;
    }
    rb->colliders_.clear();
    rb->children_.clear();
    if (rb->body_) world_->removeRigidBody(rb->body_);
    rb->body_ = nullptr;
    rb->shape_ = nullptr;
    rb->compound_ = false;
    // Destroys the btRigidBody and its shapes, so it comes after the removal from the world.
    impl_->bodies.erase(Key(rb->GetId()));
}

// Saves the velocities before FreeBody destroys the object that holds them, then unregisters the
// body.
void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    if (rb->world_ != this) return;
    if (rb->body_) {
        rb->pendingVel_ = bt::V(rb->body_->getLinearVelocity());
        rb->pendingAngVel_ = bt::V(rb->body_->getAngularVelocity());
    }
    FreeBody(rb);
    const size_t i = rb->worldIndex_;
    // The last body fills the gap and takes over its index: removing A from [A, B, C] leaves [C,
    // B]. That breaks the order by depth, hence orderDirty_ below.
    bodies_[i] = bodies_.back();
    bodies_[i]->worldIndex_ = i;
    bodies_.pop_back();
    rb->world_ = nullptr;
    attachAllDirty_ = true;
    orderDirty_ = true;
    structureDirty_ = true;
}

// Registers the collider without touching Bullet. attachDirty_ makes RefreshAttachments choose its
// body and build what it needs at the next flush.
void PhysicsWorld::AddCollider(Collider* c) {
    c->world_ = this;
    c->worldIndex_ = colliders_.size();
    colliders_.push_back(c);
    c->body_ = nullptr;
    c->childIndex_ = -1;
    c->attachDirty_ = true;
    c->chainStamp_ = 0;
    c->shapeSig_ = c->ShapeSignature();
    c->scale_ = c->transform()->lossyScale();
    c->layer_ = c->gameObject()->layer();
    c->trigger_ = c->isTrigger;
    structureDirty_ = true;
}

// Cuts the collider loose from its body and from its own object, but keeps it registered in
// colliders_.
void PhysicsWorld::DetachCollider(Collider* c) {
    if (Rigidbody* rb = c->body_) {
        auto& v = rb->colliders_;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        // The slot is blanked and not erased, so the childIndex_ of the other colliders still
        // matches the compound's children until the rebuild.
        if (c->childIndex_ >= 0 && c->childIndex_ < static_cast<int>(rb->children_.size()))
            rb->children_[static_cast<size_t>(c->childIndex_)] = nullptr;
        // Triggers are not part of the body's shape, so losing one needs no rebuild.
        if (!c->trigger_) rb->shapeDirty_ = true;
    }
    c->body_ = nullptr;
    c->childIndex_ = -1;
    FreeOwnObject(c);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    if (c->world_ != this) return;
    DetachCollider(c);
    const size_t i = c->worldIndex_;
    // Same swap with the last entry as in RemoveBody, but the order of colliders_ needs no repair.
    colliders_[i] = colliders_.back();
    colliders_[i]->worldIndex_ = i;
    colliders_.pop_back();
    c->world_ = nullptr;
    structureDirty_ = true;
}

// The constraint is made at the next flush, when the bodies it links are in place.
void PhysicsWorld::AddJoint(Joint* j) {
    j->world_ = this;
    j->worldIndex_ = joints_.size();
    joints_.push_back(j);
    j->dirty_ = true;
    structureDirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    if (j->world_ != this) return;
    // FreeJoint also takes the joint off both bodies' lists, which would otherwise keep a pointer
    // to it.
    FreeJoint(j);
    const size_t i = j->worldIndex_;
    joints_[i] = joints_.back();
    joints_[i]->worldIndex_ = i;
    joints_.pop_back();
    j->world_ = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Own collision objects: static colliders and the triggers of bodies.

void PhysicsWorld::FreeOwnObject(Collider* c) {
    // The object leaves the world before the erase below destroys it. For a collider without an
    // own object both steps do nothing, so callers need not check.
    if (c->staticObject_) world_->removeCollisionObject(c->staticObject_);
    c->staticObject_ = nullptr;
    impl_->colliders.erase(Key(c->GetId()));
}

// Moves the object to its present pose. A body's trigger is placed from the body's transform and
// the offset stored by BuildOwnObject; a collider without a body is placed from its own transform.
void PhysicsWorld::PlaceOwnObject(Collider* c) {
    if (!c->staticObject_) return;
    btTransform xf;
    if (Rigidbody* rb = c->body_) {
        const Transform* t = rb->transform();
        const Quat r = t->rotation();
        xf = bt::T(t->position() + r * c->localPos_, r * c->localRot_);
    } else {
        const Transform* t = c->transform();
        xf = bt::T(t->TransformPoint(c->LocalCenter()), t->rotation());
    }
    c->staticObject_->setWorldTransform(xf);
    c->staticObject_->setInterpolationWorldTransform(xf);
    // BuildOwnObject calls this before the object is in the world, when there is no broadphase
    // entry to update yet.
    if (c->staticObject_->getBroadphaseHandle()) world_->updateSingleAabb(c->staticObject_);
}

// Makes the collider's own object from scratch. If MakeShape gives no shape, the collider is left
// without one. c->body_ and c->trigger_ must be set beforehand, since flags and placement depend
// on them.
void PhysicsWorld::BuildOwnObject(Collider* c) {
    FreeOwnObject(c);
    c->scale_ = c->transform()->lossyScale();
    std::unique_ptr<btConvexShape> shape = c->MakeShape(Abs(c->scale_));
    if (!shape) return;
    if (Rigidbody* rb = c->body_) {
        const Transform* bt_ = rb->transform();
        const Transform* ct = c->transform();
        const Quat inv = glm::conjugate(bt_->rotation());
        // The offset is kept in the body's rotated frame but in world units. With an unrotated
        // body at (10, 0, 0) and a collider centre at (12, 1, 0) it is (2, 1, 0), and
        // PlaceOwnObject adds it back wherever the body goes.
        c->localPos_ = inv * (ct->TransformPoint(c->LocalCenter()) - bt_->position());
        c->localRot_ = glm::normalize(inv * ct->rotation());
    }
    ColliderObjects& own = impl_->colliders[Key(c->GetId())];
    own.shape = std::move(shape);
    own.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = own.object.get();
    o->setCollisionShape(own.shape.get());
    o->setUserIndex(kColliderObject);
    o->setUserPointer(c);
    o->setFriction(kFriction);
    o->setRestitution(0);
    int flags = o->getCollisionFlags();
    // Makes Bullet report contacts of a trigger without pushing anything apart.
    if (c->trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= c->body_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    o->setCollisionFlags(flags);
    // A static shape never moves on its own; a body's trigger follows its body.
    o->forceActivationState(c->body_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c->staticObject_ = o;
    const int layer = c->gameObject()->layer();
    c->layer_ = layer;
    // Placed before it is added, so its first broadphase bounds are already right.
    PlaceOwnObject(c);
    world_->addCollisionObject(o, FilterGroup(layer), FilterMask(layer));
}

// ---------------------------------------------------------------------------------------------------------------
// Bodies.

void PhysicsWorld::ApplyBodyType(Rigidbody* rb) {
    // Applies type, mass, sleep and continuous settings and stores the values used, which Flush
    // compares with later.
    btRigidBody* b = rb->body_;
    const bool kin = rb->isKinematic;
    // Bullet treats a mass of 0 as immovable, so a dynamic body gets at least a tiny one.
    const float m = std::max(rb->mass, 1e-7f);
    const bool typeChanged = kin != rb->kinematic_ || rb->appliedMass_ < 0;
    // The body is taken out and added again at the end, because Bullet evaluates flags and filters
    // when a body is added.
    world_->removeRigidBody(b);
    if (kin) {
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setMassProps(0, btVector3(0, 0, 0));
        b->forceActivationState(DISABLE_DEACTIVATION);
        if (typeChanged) {
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
        }
    } else {
        b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setMassProps(m, bt::V(rb->inertia_ * m));
        // A body switched from kinematic to dynamic starts at rest.
        if (typeChanged && rb->kinematic_) {
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
        }
        b->forceActivationState(ACTIVE_TAG);
        b->setDeactivationTime(0);
    }
    // The threshold is an energy per unit of mass, v * v / 2, turned into a speed: 0.005 gives
    // sqrt(0.01) = 0.1.
    const float th = rb->sleepThreshold > 0 ? std::sqrt(2.0f * rb->sleepThreshold) : 0.0f;
    b->setSleepingThresholds(th, th);
    ApplyContinuous(rb);
    b->updateInertiaTensor();
    rb->kinematic_ = kin;
    // The unclamped mass is stored, because Flush compares it with rb->mass; storing m would make
    // a mass below the floor look changed at each flush.
    rb->appliedMass_ = rb->mass;
    rb->appliedSleep_ = rb->sleepThreshold;
    rb->layer_ = rb->gameObject()->layer();
    AddToWorld(b, rb->layer_);
    // The broadphase filter reads the kinematic flag, so the triggers of this body are filtered anew.
    for (Collider* c : rb->colliders_)
        if (c->staticObject_) {
            world_->removeCollisionObject(c->staticObject_);
            world_->addCollisionObject(c->staticObject_, FilterGroup(c->layer_), FilterMask(c->layer_));
        }
}

// A threshold of 0 switches Bullet's continuous test off. For half extents (0.5, 0.1, 2) both
// values are 0.1, so at dt 0.02 sweeping begins above a speed of 5.
void PhysicsWorld::ApplyContinuous(Rigidbody* rb) {
    btRigidBody* b = rb->body_;
    float threshold = 0, radius = 0;
    if (rb->collisionDetectionMode == CollisionDetectionMode::Continuous && rb->shape_) {
        // Bullet sweeps a sphere from where the step starts once the step's motion exceeds the threshold. Both
        // are the shape's smallest half extent: slower motion cannot tunnel, and the sphere never pokes out.
        btVector3 lo, hi;
        rb->shape_->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        radius = std::max(1e-3f, std::min({half.x(), half.y(), half.z()}));
        threshold = radius;
    }
    b->setCcdMotionThreshold(threshold);
    b->setCcdSweptSphereRadius(radius);
    rb->appliedCcd_ = static_cast<int>(rb->collisionDetectionMode);
}

// Moves the Bullet body to where code put the transform, adding the rotated centre-of-mass offset
// that WriteBack takes off again.
void PhysicsWorld::PlaceBodyFromTransform(Rigidbody* rb, bool teleport) {
    const Transform* t = rb->transform();
    const Vec3 p = t->position();
    const Quat r = t->rotation();
    const btTransform xf = bt::T(p + r * rb->com_, r);
    rb->body_->setWorldTransform(xf);
    // With both poses equal Bullet sees a jump and not a motion, so no velocity is derived from
    // the distance.
    if (teleport) rb->body_->setInterpolationWorldTransform(xf);
    if (!rb->kinematic_) rb->body_->activate(true);
    if (rb->body_->getBroadphaseHandle()) world_->updateSingleAabb(rb->body_);
    rb->poseStamp_ = PoseStamp(t);
    // Making both stored poses equal keeps OnRender from blending across the jump.
    rb->curPos_ = rb->prevPos_ = p;
    rb->curRot_ = rb->prevRot_ = r;
    rb->showingInterpolated_ = false;
    for (Collider* c : rb->colliders_) PlaceOwnObject(c);
}

// Builds the body's shape from its solid colliders and works out the centre of mass and the
// inertia for a mass of 1. The Bullet body is then taken out, given the new shape, added again,
// and gets back its velocities and pose. The old shapes must stay alive until that exchange is
// done.
void PhysicsWorld::RebuildBodyShape(Rigidbody* rb) {
    rb->shapeDirty_ = false;
    const Transform* t = rb->transform();
    const Vec3 bodyPos = t->position();
    const Quat bodyRot = t->rotation();
    const Quat inv = glm::conjugate(bodyRot);
    rb->scale_ = t->lossyScale();

    struct Child {
        Collider* c;
        std::unique_ptr<btConvexShape> shape;
        Vec3 pos;
        Quat rot;
        float volume;
    };
    std::vector<Child> kids;
    for (Collider* c : rb->colliders_) {
        if (c->trigger_) continue;
        const Transform* ct = c->transform();
        c->scale_ = ct->lossyScale();
        std::unique_ptr<btConvexShape> s = c->MakeShape(Abs(c->scale_));
        if (!s) continue;
        const float volume = ShapeVolume(s.get());
        // Position and rotation relative to the body. Scale is already in the shape and in the
        // world-space distance, so it is not applied again.
        kids.push_back({c, std::move(s), inv * (ct->TransformPoint(c->LocalCenter()) - bodyPos),
                        glm::normalize(inv * ct->rotation()), volume});
    }
    float total = 0;
    Vec3 com(0.0f);
    for (auto& k : kids) {
        total += k.volume;
        com += k.pos * k.volume;
    }
    // Mean of the child centres weighted by volume: volume 1 at x = 0 and volume 3 at x = 4 put
    // the centre at x = 3.
    com = total > 0 ? com / total : Vec3(0.0f);
    Vec3 inertia(0.0f);
    for (auto& k : kids) {
        btVector3 li;
        // Asked for a mass of 1; ApplyBodyType multiplies the sum by the real mass, so a change of
        // mass needs no new shape.
        k.shape->calculateLocalInertia(1.0f, li);
        const glm::mat3 m = glm::mat3_cast(k.rot);
        const Vec3 d = k.pos - com;
        const float w = k.volume / total;
        for (int row = 0; row < 3; ++row) {
            float ii = 0;
            // Diagonal entry of the child's inertia turned into the body's axes. Only the diagonal
            // is kept, as Bullet takes one value per axis.
            for (int col = 0; col < 3; ++col) ii += m[col][row] * m[col][row] * li[col];
            // The parallel axis rule adds the squared distance from each axis: d = (3, 0, 0) adds
            // 0 about x and 9 about y and z.
            inertia[row] += w * (ii + glm::dot(d, d) - d[row] * d[row]);
        }
    }
    if (kids.empty()) inertia = Vec3(1.0f / 6.0f);
    // Bullet takes an inertia of 0 as an axis that cannot turn, so a small floor is kept.
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], 1e-6f);

    rb->children_.clear();
    for (auto& k : kids) {
        // The index must follow the order of addChildShape below, since ShapeOf looks children up
        // by it.
        k.c->childIndex_ = static_cast<int>(rb->children_.size());
        rb->children_.push_back(k.c);
    }
    // One child centred on the mass and not rotated can serve as the body's shape directly. The
    // absolute value of w is used because q and -q are the same rotation.
    const bool single = kids.size() == 1 && glm::length(kids[0].pos - com) < 1e-6f &&
                        std::fabs(std::fabs(kids[0].rot.w) - 1.0f) < 1e-6f;
    std::unique_ptr<btCompoundShape> compound;
    if (single) {
        rb->shape_ = kids[0].shape.get();
        rb->compound_ = false;
    } else {
        // The first argument asks for a bounding tree over the children, here from nine children
        // up.
        compound = std::make_unique<btCompoundShape>(kids.size() > 8, static_cast<int>(kids.size()));
        for (auto& k : kids) compound->addChildShape(bt::T(k.pos - com, k.rot), k.shape.get());
        rb->shape_ = compound.get();
        rb->compound_ = true;
    }
    const bool comMoved = glm::length(com - rb->com_) > 1e-6f;
    rb->com_ = com;
    rb->inertia_ = inertia;

    // Out of the world while the shape changes: the broadphase pairs hold algorithms built for the old shape.
    const btVector3 v = rb->body_->getLinearVelocity();
    const btVector3 w = rb->body_->getAngularVelocity();
    world_->removeRigidBody(rb->body_);
    rb->body_->setCollisionShape(rb->shape_);
    AddToWorld(rb->body_, rb->layer_);
    // The old shapes go only now that nothing in Bullet refers to them.
    BodyObjects& own = impl_->bodies[Key(rb->GetId())];
    own.compound = std::move(compound);
    own.children.clear();
    for (auto& k : kids) own.children.push_back(std::move(k.shape));
    // Forces the mass and inertia to be applied as for a new body. That can zero the velocities,
    // which is why they were saved above and are set again afterwards.
    rb->appliedMass_ = -1;
    ApplyBodyType(rb);
    rb->body_->setLinearVelocity(v);
    rb->body_->setAngularVelocity(w);
    // The centre of mass may have shifted, so the body's origin is computed again from the
    // transform.
    PlaceBodyFromTransform(rb, true);
    // Joint frames are stored relative to the centre of mass, so they are wrong once it moves.
    if (comMoved)
        for (Joint* j : rb->joints_) j->dirty_ = true;
}

// Puts parents before their children, which WriteBack needs, and rewrites worldIndex_ to match the
// new places.
void PhysicsWorld::SortBodies() {
    orderDirty_ = false;
    for (Rigidbody* rb : bodies_) rb->depth_ = Depth(rb->transform());
    std::stable_sort(bodies_.begin(), bodies_.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->worldIndex_ = i;
}

// Bullet takes the group and mask when an object is added, so a change reaches existing objects
// only by removing and adding them.
void PhysicsWorld::RefreshFilters() {
    filtersDirty_ = false;
    for (Rigidbody* rb : bodies_) {
        world_->removeRigidBody(rb->body_);
        AddToWorld(rb->body_, rb->layer_);
    }
    for (Collider* c : colliders_)
        if (c->staticObject_) {
            world_->removeCollisionObject(c->staticObject_);
            world_->addCollisionObject(c->staticObject_, FilterGroup(c->layer_), FilterMask(c->layer_));
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Joints.

void PhysicsWorld::FreeJoint(Joint* j) {
    // The constraint leaves the world before the erase below destroys it together with its
    // feedback.
    if (j->constraint_) world_->removeConstraint(j->constraint_);
    j->constraint_ = nullptr;
    impl_->joints.erase(Key(j->GetId()));
    // Either pointer is null when the joint was never built, and otherBody_ also when it is tied
    // to the world.
    for (Rigidbody* rb : {j->ownBody_, j->otherBody_}) {
        if (!rb) continue;
        auto& v = rb->joints_;
        v.erase(std::remove(v.begin(), v.end(), j), v.end());
    }
    j->ownBody_ = j->otherBody_ = nullptr;
    j->a_ = j->b_ = nullptr;
}

// Makes the constraint from the current poses, replacing an earlier one. It may end without a
// constraint, and the joint then waits; AddBody marks such joints dirty when a body arrives.
void PhysicsWorld::BuildJoint(Joint* j) {
    FreeJoint(j);
    // Cleared before the early returns, so a joint that cannot be built is not tried again at each
    // flush.
    j->dirty_ = false;
    j->layout_ = j->LayoutSignature();
    Rigidbody* own = j->GetComponent<Rigidbody>();
    if (!own || own->world_ != this || !own->body_) return;  // waits for its body
    Rigidbody* other = nullptr;
    // No id means the joint is fixed to the world; an id whose body is gone is a different case
    // and builds nothing.
    if (j->connectedBody.Id()) {
        other = j->connectedBody.Get();
        // A connected body that was destroyed, or is not in the world now, holds nothing.
        if (!other || other->world_ != this || !other->body_) return;
        if (other == own) {
            Log::Warning("Physics", "a joint on \"" + j->name() + "\" is connected to its own body; it holds nothing");
            return;
        }
    }
    const Transform* ta = own->transform();
    Joint::Frames f;
    f.anchorA = ta->TransformPoint(j->anchor);
    Vec3 x = Normalized(ta->TransformDirection(j->axis));
    if (SqrMagnitude(x) < 1e-12f) x = ta->right();
    Vec3 y = ta->TransformDirection(j->SecondaryAxis());
    // Removes the part of y along x to make them perpendicular: x = (1, 0, 0) and y = (1, 1, 0)
    // give (0, 1, 0).
    y = y - x * glm::dot(x, y);
    if (SqrMagnitude(y) < 1e-10f) {
        // If the second axis was parallel to x or zero, a world axis is used; the 0.9 test picks
        // one that is not nearly parallel to x.
        y = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        y = y - x * glm::dot(x, y);
    }
    y = Normalized(y);
    const Vec3 z = glm::cross(x, y);
    f.basis = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
    // The connected anchor is taken from the present pose and written back to the component, in
    // the other body's space, or in world space without one.
    if (j->autoConfigureConnectedAnchor) {
        f.anchorB = f.anchorA;
        j->connectedAnchor = other ? other->transform()->InverseTransformPoint(f.anchorA) : f.anchorA;
    } else {
        f.anchorB = other ? other->transform()->TransformPoint(j->connectedAnchor) : j->connectedAnchor;
    }
    btRigidBody& a = *own->body_;
    btRigidBody& b = other ? *other->body_ : btTypedConstraint::getFixedBody();
    const btTransform wa = a.getWorldTransform();
    const btTransform wb = b.getWorldTransform();
    // Frames and anchors are relative to the Bullet bodies, whose origin is the centre of mass, so
    // the Bullet poses are used here and not the transforms.
    j->frameA_ = bt::Q(wa.getRotation().inverse() * bt::Q(f.basis));
    j->frameB_ = bt::Q(wb.getRotation().inverse() * bt::Q(f.basis));
    j->localAnchorA_ = bt::V(wa.invXform(bt::V(f.anchorA)));
    j->localAnchorB_ = bt::V(wb.invXform(bt::V(f.anchorB)));
    j->a_ = &a;
    j->b_ = &b;
    std::unique_ptr<btTypedConstraint> made = j->Build(a, b, f);
    if (!made) {
        j->a_ = j->b_ = nullptr;
        return;
    }
    JointObjects& objects = impl_->joints[Key(j->GetId())];
    objects.constraint = std::move(made);
    objects.feedback = std::make_unique<btJointFeedback>();
    btTypedConstraint* c = objects.constraint.get();
    // Bullet records a constraint's force and torque only when it is given this struct, which must
    // live as long as the constraint does.
    c->setJointFeedback(objects.feedback.get());
    j->constraint_ = c;
    // The second argument switches collisions between the linked bodies off, hence the negation.
    world_->addConstraint(c, !j->enableCollision);
    j->ownBody_ = own;
    j->otherBody_ = other;
    // Listed on both bodies, so FreeBody finds the joint whichever end goes first.
    own->joints_.push_back(j);
    if (other) other->joints_.push_back(j);
    if (!own->kinematic_) a.activate(true);
    if (other && !other->kinematic_) b.activate(true);
}

// ---------------------------------------------------------------------------------------------------------------
// The flush: everything code changed since the last step reaches Bullet.

void PhysicsWorld::RefreshAttachments() {
    // Finds the nearest body for each collider whose parent chain or settings may have changed,
    // and attaches it there. The hash over the addresses of its ancestors changes when an object
    // anywhere above it is given a new parent.
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        uint64_t chain = 0xcbf29ce484222325ull;
        for (const Transform* t = c->transform(); t; t = t->parent()) chain = Mix(chain, reinterpret_cast<uintptr_t>(t));
        if (!attachAllDirty_ && !c->attachDirty_ && chain == c->chainStamp_) continue;
        c->chainStamp_ = chain;
        Rigidbody* nb = NearestBody(c);
        if (nb && nb->world_ != this) nb = nullptr;
        const bool had = c->body_ || c->staticObject_;
        // The chain changed but the body did not, so the existing objects stay.
        if (had && !c->attachDirty_ && nb == c->body_) continue;
        DetachCollider(c);
        c->attachDirty_ = false;
        c->trigger_ = c->isTrigger;
        c->shapeSig_ = c->ShapeSignature();
        c->layer_ = c->gameObject()->layer();
        c->body_ = nb;
        // In practice this differs from the hash Flush computes, so the first comparison
        // afterwards treats the collider as moved.
        c->poseStamp_ = 0;
        if (nb) {
            nb->colliders_.push_back(c);
            if (c->trigger_) BuildOwnObject(c);
            else nb->shapeDirty_ = true;
        } else {
            BuildOwnObject(c);
        }
    }
    attachAllDirty_ = false;
}

// Brings what code changed into Bullet. Attachment comes before bodies, because it decides which
// shapes need a rebuild, and bodies come before joints, whose frames are computed from the final
// body poses.
void PhysicsWorld::Flush() {
    // Stops a nested call from changing the lists being walked, and leaves Bullet's objects alone
    // while it simulates.
    if (flushing_ || stepping_) return;
    flushing_ = true;
    if (filtersDirty_) RefreshFilters();
    RefreshAttachments();

    // Collider settings and poses.
    for (Collider* c : colliders_) {
        Rigidbody* rb = c->body_;
        if (c->isTrigger != c->trigger_) {
            // Trigger and solid colliders are built in different ways, so a switch is handled as a
            // new attachment by the second RefreshAttachments below.
            c->attachDirty_ = true;
            continue;
        }
        const uint64_t sig = c->ShapeSignature();
        const Vec3 scale = c->transform()->lossyScale();
        uint64_t pose = 0xcbf29ce484222325ull;
        const Transform* stop = rb ? rb->transform() : nullptr;
        // Hashes the transforms from the collider up to, but not including, its body, so the
        // body's own motion does not count. Without a body the walk reaches the root, and a move
        // of any ancestor shows.
        for (const Transform* t = c->transform(); t && t != stop; t = t->parent()) {
            pose = Mix(pose, reinterpret_cast<uintptr_t>(t));
            pose = Mix(pose, t->changeCount());
        }
        const int layer = c->gameObject()->layer();
        const bool shapeChanged = sig != c->shapeSig_ || scale != c->scale_;
        const bool moved = pose != c->poseStamp_;
        c->shapeSig_ = sig;
        c->poseStamp_ = pose;
        if (c->staticObject_) {
            if (shapeChanged || layer != c->layer_) BuildOwnObject(c);
            else if (moved && !rb) PlaceOwnObject(c);
            else if (moved && rb) BuildOwnObject(c);  // a body's trigger moved relative to the body
        } else if (rb && (shapeChanged || moved)) {
            // Only marked here, so a body with several changed colliders is rebuilt once, in the
            // loop over bodies.
            rb->shapeDirty_ = true;
        }
        c->layer_ = layer;
    }
    bool again = false;
    for (Collider* c : colliders_) again = again || c->attachDirty_;
    if (again) RefreshAttachments();

    // Bodies: shape, type and poses moved by code.
    for (Rigidbody* rb : bodies_) {
        if (rb->transform()->lossyScale() != rb->scale_) rb->shapeDirty_ = true;
        if (rb->shapeDirty_) {
            // The rebuild already applies the type and the transform's pose, so those checks are
            // skipped for this body.
            RebuildBodyShape(rb);
            continue;
        }
        if (rb->isKinematic != rb->kinematic_ || rb->mass != rb->appliedMass_ || rb->sleepThreshold != rb->appliedSleep_ ||
            static_cast<int>(rb->collisionDetectionMode) != rb->appliedCcd_ ||
            rb->gameObject()->layer() != rb->layer_) {
            ApplyBodyType(rb);
            for (Joint* j : rb->joints_)
                if (j->a_) j->a_->activate(true);
        }
        const uint64_t stamp = PoseStamp(rb->transform());
        // WriteBack and OnRender renew the stamp after their own writes, so a difference here
        // means a move by code.
        if (stamp != rb->poseStamp_) PlaceBodyFromTransform(rb, true);
        if (rb->pendingMove_ && rb->kinematic_) {
            // Kinematic motion: Bullet derives the velocity from the pose change over the step.
            rb->body_->setWorldTransform(bt::T(rb->movePos_ + rb->moveRot_ * rb->com_, rb->moveRot_));
            world_->updateSingleAabb(rb->body_);
        }
    }
    // Done after the loop above, because it reorders bodies_.
    if (orderDirty_) SortBodies();

    // Joints: made or remade when new, when their layout changed, or when a body they need came or went.
    for (size_t i = 0; i < joints_.size(); ++i) {
        Joint* j = joints_[i];
        bool rebuild = j->dirty_ || j->LayoutSignature() != j->layout_;
        if (!rebuild && j->constraint_) {
            // The connected body was replaced or destroyed since the constraint was made.
            Rigidbody* other = j->connectedBody.Get();
            // Both are null for a joint tied to the world, which then stays as it is.
            if (other != j->otherBody_) rebuild = true;
        }
        if (rebuild) BuildJoint(j);
    }
    structureDirty_ = false;
    flushing_ = false;
}

void PhysicsWorld::SyncTransforms() { Flush(); }
}  // namespace engine
