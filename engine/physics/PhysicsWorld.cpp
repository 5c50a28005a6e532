#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SoftRows.h"

namespace engine {

namespace {

// What a Bullet collision object stands for, in its user index.
enum ObjectKind { kQueryObject = 0, kBodyObject = 1, kColliderObject = 2 };

constexpr float kFriction = 0.6f;
constexpr float kTouchDistance = 1e-3f;  // overlap queries count shapes this close as touching

PhysicsWorld* gCurrent = nullptr;

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Changes whenever any transform from `t` to the root changes its local pose, or the chain itself changes.
uint64_t PoseStamp(const Transform* t) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (; t; t = t->parent()) {
        h = Mix(h, reinterpret_cast<uintptr_t>(t));
        h = Mix(h, t->changeCount());
    }
    return h;
}

uint64_t Key(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }

Rigidbody* NearestBody(const Collider* c) {
    for (const Transform* t = c->transform(); t; t = t->parent()) {
        for (auto& comp : t->gameObject()->components()) {
            auto* rb = dynamic_cast<Rigidbody*>(comp.get());
            if (rb && rb->isActiveAndEnabled() && !rb->IsMarkedForDestroy()) return rb;
        }
    }
    return nullptr;
}

int Depth(const Transform* t) {
    int d = 0;
    for (t = t->parent(); t; t = t->parent()) ++d;
    return d;
}

Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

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
            return 3.14159265f * r * r * h + 4.18879f * r * r * r;
        }
        default: {
            btVector3 lo, hi;
            s->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 d = hi - lo;
            return std::max(1e-9f, d.x() * d.y() * d.z() * 0.5f);
        }
    }
}

}  // namespace

bool bt::ShapeClosest(const btConvexShape* s, const btTransform& xf, const btVector3& p, btVector3& closest,
                      bool strict) {
    const btVector3 lp = xf.invXform(p);
    btVector3 lc;
    bool inside = false;
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            const btVector3 a = lp.absolute();
            inside = strict ? (a.x() < h.x() && a.y() < h.y() && a.z() < h.z())
                            : (a.x() <= h.x() && a.y() <= h.y() && a.z() <= h.z());
            lc = btVector3(btClamped(lp.x(), -h.x(), h.x()), btClamped(lp.y(), -h.y(), h.y()),
                           btClamped(lp.z(), -h.z(), h.z()));
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape*>(s)->getRadius();
            float len = lp.length();
            inside = strict ? len < r : len <= r;
            lc = inside || len == 0 ? lp : lp * (r / len);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            int up = c->getUpAxis();
            float hh = c->getHalfHeight(), r = c->getRadius();
            btVector3 seg(0, 0, 0);
            seg[up] = btClamped(lp[up], -hh, hh);
            btVector3 d = lp - seg;
            float len = d.length();
            inside = strict ? len < r : len <= r;
            lc = inside || len == 0 ? lp : seg + d * (r / len);
            break;
        }
        default: {
            btSphereShape point(0);
            point.setMargin(0);
            btGjkEpaSolver2::sResults res;
            btTransform at(btQuaternion::getIdentity(), p);
            if (!btGjkEpaSolver2::Distance(s, xf, &point, at, btVector3(1, 0, 0), res)) {
                closest = p;
                return true;
            }
            closest = res.witnesses[0];
            return false;
        }
    }
    closest = inside ? p : xf(lc);
    return inside;
}


// ---------------------------------------------------------------------------------------------------------------
// Bullet plumbing and the contact bookkeeping.

namespace {
// A collider pair by both full ids: a collider made in a freed slot differs from the old one by its generation.
struct PairKey {
    uint64_t a = 0, b = 0;
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    bool operator<(const PairKey& o) const { return a < o.a || (a == o.a && b < o.b); }
};
}  // namespace

struct PhysicsWorld::PairState {
    PairKey key;            // the collider pair
    ObjectId a, b;          // colliders, a < b by key
    Collider* ca = nullptr;  // the same, valid until the first callback of the step
    Collider* cb = nullptr;
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    // The colliders' and bodies' objects, so an exit still reaches them after a collider went away.
    ObjectId objectA, objectB, bodyObjectA, bodyObjectB;
    bool trigger = false;
    Vec3 impulse{0.0f};     // acting on a
    Vec3 relVel{0.0f};      // b minus a
    bool swapped = false;   // a is the manifold's second object
    const btPersistentManifold* manifold = nullptr;  // valid until the first callback of the step
    size_t firstPoint = 0, pointCount = 0;
};

struct PhysicsWorld::Impl {
    // Pairs of shapes that can never produce a callback or a contact response are dropped in the broadphase.
    struct Filter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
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
        static void Describe(const btCollisionObject* o, Rigidbody*& body, bool& trigger) {
            if (o->getUserIndex() == kBodyObject) {
                body = static_cast<Rigidbody*>(o->getUserPointer());
            } else if (o->getUserIndex() == kColliderObject) {
                auto* c = static_cast<Collider*>(o->getUserPointer());
                body = c->body_;
                trigger = c->trigger_;
            }
        }
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    detail::SoftRowSolver solver;  // springs, drives and round limits are rows of its own
    Filter filter;

    // Touching pairs of this step and the last, sorted by key; the points of a pair form one run.
    std::vector<PairState> pairs;
    std::vector<ContactPoint> points;
    std::vector<PairState> previous;
    std::vector<std::pair<PairKey, uint32_t>> order;
    std::vector<PairState> gathered;
    struct Event {
        int kind;  // 0 enter, 1 stay, 2 exit
        bool trigger;
        size_t pair;  // into pairs (enter, stay) or previous (exit)
    };
    std::vector<Event> events;
    std::vector<std::pair<Component*, ObjectId>> receivers;
    bool dispatching = false;  // callbacks that step the world do not dispatch again
};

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

// ---------------------------------------------------------------------------------------------------------------
// Registration.

void PhysicsWorld::AddToWorld(btRigidBody* body, int layer) { world_->addRigidBody(body, FilterGroup(layer), FilterMask(layer)); }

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
    rb->appliedMass_ = -1;
    rb->appliedSleep_ = -1;
    rb->com_ = Vec3(0.0f);
    // Until the colliders join at the next flush the body is a point with a unit cube's inertia.
    auto* empty = new btCompoundShape(false, 0);
    rb->shape_ = empty;
    btRigidBody::btRigidBodyConstructionInfo info(rb->isKinematic ? 0.0f : std::max(rb->mass, 1e-7f), nullptr,
                                                  empty, bt::V(rb->inertia_ * rb->mass));
    info.m_friction = kFriction;
    info.m_restitution = 0;
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    rb->body_ = new btRigidBody(info);
    rb->body_->setUserIndex(kBodyObject);
    rb->body_->setUserPointer(rb);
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
        rb->body_->setLinearVelocity(bt::V(rb->pendingVel_));
        rb->body_->setAngularVelocity(bt::V(rb->pendingAngVel_));
    }
    attachAllDirty_ = true;
    orderDirty_ = true;
    structureDirty_ = true;
    // Joints waiting for this body (their own or a connected one) are made at the next flush.
    for (Joint* j : joints_)
        if (!j->constraint_) j->dirty_ = true;
}

void PhysicsWorld::FreeBody(Rigidbody* rb) {
    // Constraints first: Bullet keeps raw pointers to both bodies.
    std::vector<Joint*> js = rb->joints_;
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
    if (rb->body_) {
        world_->removeRigidBody(rb->body_);
        delete rb->body_;
        rb->body_ = nullptr;
    }
    if (rb->compound_) delete rb->shape_;
    rb->shape_ = nullptr;
    for (auto* s : rb->childShapes_) delete s;
    rb->childShapes_.clear();
    rb->compound_ = false;
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    if (rb->world_ != this) return;
    if (rb->body_) {
        rb->pendingVel_ = bt::V(rb->body_->getLinearVelocity());
        rb->pendingAngVel_ = bt::V(rb->body_->getAngularVelocity());
    }
    FreeBody(rb);
    const size_t i = rb->worldIndex_;
    bodies_[i] = bodies_.back();
    bodies_[i]->worldIndex_ = i;
    bodies_.pop_back();
    rb->world_ = nullptr;
    attachAllDirty_ = true;
    orderDirty_ = true;
    structureDirty_ = true;
}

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

void PhysicsWorld::DetachCollider(Collider* c) {
    if (Rigidbody* rb = c->body_) {
        auto& v = rb->colliders_;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        if (c->childIndex_ >= 0 && c->childIndex_ < static_cast<int>(rb->children_.size()))
            rb->children_[static_cast<size_t>(c->childIndex_)] = nullptr;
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
    colliders_[i] = colliders_.back();
    colliders_[i]->worldIndex_ = i;
    colliders_.pop_back();
    c->world_ = nullptr;
    structureDirty_ = true;
}

void PhysicsWorld::AddJoint(Joint* j) {
    j->world_ = this;
    j->worldIndex_ = joints_.size();
    joints_.push_back(j);
    j->dirty_ = true;
    structureDirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    if (j->world_ != this) return;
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
    if (c->staticObject_) {
        world_->removeCollisionObject(c->staticObject_);
        delete c->staticObject_;
        c->staticObject_ = nullptr;
    }
    delete c->staticShape_;
    c->staticShape_ = nullptr;
}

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
    if (c->staticObject_->getBroadphaseHandle()) world_->updateSingleAabb(c->staticObject_);
}

void PhysicsWorld::BuildOwnObject(Collider* c) {
    FreeOwnObject(c);
    c->scale_ = c->transform()->lossyScale();
    c->staticShape_ = c->MakeShape(Abs(c->scale_));
    if (!c->staticShape_) return;
    if (Rigidbody* rb = c->body_) {
        const Transform* bt_ = rb->transform();
        const Transform* ct = c->transform();
        const Quat inv = glm::conjugate(bt_->rotation());
        c->localPos_ = inv * (ct->TransformPoint(c->LocalCenter()) - bt_->position());
        c->localRot_ = glm::normalize(inv * ct->rotation());
    }
    auto* o = new btCollisionObject();
    o->setCollisionShape(c->staticShape_);
    o->setUserIndex(kColliderObject);
    o->setUserPointer(c);
    o->setFriction(kFriction);
    o->setRestitution(0);
    int flags = o->getCollisionFlags();
    if (c->trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= c->body_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    o->setCollisionFlags(flags);
    // A static shape never moves on its own; a body's trigger follows its body.
    o->forceActivationState(c->body_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c->staticObject_ = o;
    const int layer = c->gameObject()->layer();
    c->layer_ = layer;
    PlaceOwnObject(c);
    world_->addCollisionObject(o, FilterGroup(layer), FilterMask(layer));
}

// ---------------------------------------------------------------------------------------------------------------
// Bodies.

void PhysicsWorld::ApplyBodyType(Rigidbody* rb) {
    btRigidBody* b = rb->body_;
    const bool kin = rb->isKinematic;
    const float m = std::max(rb->mass, 1e-7f);
    const bool typeChanged = kin != rb->kinematic_ || rb->appliedMass_ < 0;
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
        if (typeChanged && rb->kinematic_) {
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
        }
        b->forceActivationState(ACTIVE_TAG);
        b->setDeactivationTime(0);
    }
    const float th = rb->sleepThreshold > 0 ? std::sqrt(2.0f * rb->sleepThreshold) : 0.0f;
    b->setSleepingThresholds(th, th);
    b->updateInertiaTensor();
    rb->kinematic_ = kin;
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

void PhysicsWorld::PlaceBodyFromTransform(Rigidbody* rb, bool teleport) {
    const Transform* t = rb->transform();
    const Vec3 p = t->position();
    const Quat r = t->rotation();
    const btTransform xf = bt::T(p + r * rb->com_, r);
    rb->body_->setWorldTransform(xf);
    if (teleport) rb->body_->setInterpolationWorldTransform(xf);
    if (!rb->kinematic_) rb->body_->activate(true);
    if (rb->body_->getBroadphaseHandle()) world_->updateSingleAabb(rb->body_);
    rb->poseStamp_ = PoseStamp(t);
    rb->curPos_ = rb->prevPos_ = p;
    rb->curRot_ = rb->prevRot_ = r;
    rb->showingInterpolated_ = false;
    for (Collider* c : rb->colliders_) PlaceOwnObject(c);
}

void PhysicsWorld::RebuildBodyShape(Rigidbody* rb) {
    rb->shapeDirty_ = false;
    const Transform* t = rb->transform();
    const Vec3 bodyPos = t->position();
    const Quat bodyRot = t->rotation();
    const Quat inv = glm::conjugate(bodyRot);
    rb->scale_ = t->lossyScale();

    struct Child {
        Collider* c;
        btConvexShape* shape;
        Vec3 pos;
        Quat rot;
        float volume;
    };
    std::vector<Child> kids;
    for (Collider* c : rb->colliders_) {
        if (c->trigger_) continue;
        const Transform* ct = c->transform();
        c->scale_ = ct->lossyScale();
        btConvexShape* s = c->MakeShape(Abs(c->scale_));
        if (!s) continue;
        Child k{c, s, inv * (ct->TransformPoint(c->LocalCenter()) - bodyPos), glm::normalize(inv * ct->rotation()),
                ShapeVolume(s)};
        kids.push_back(k);
    }
    float total = 0;
    Vec3 com(0.0f);
    for (auto& k : kids) {
        total += k.volume;
        com += k.pos * k.volume;
    }
    com = total > 0 ? com / total : Vec3(0.0f);
    Vec3 inertia(0.0f);
    for (auto& k : kids) {
        btVector3 li;
        k.shape->calculateLocalInertia(1.0f, li);
        const glm::mat3 m = glm::mat3_cast(k.rot);
        const Vec3 d = k.pos - com;
        const float w = k.volume / total;
        for (int row = 0; row < 3; ++row) {
            float ii = 0;
            for (int col = 0; col < 3; ++col) ii += m[col][row] * m[col][row] * li[col];
            inertia[row] += w * (ii + glm::dot(d, d) - d[row] * d[row]);
        }
    }
    if (kids.empty()) inertia = Vec3(1.0f / 6.0f);
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], 1e-6f);

    btCollisionShape* oldShape = rb->shape_;
    const bool oldCompound = rb->compound_;
    std::vector<btConvexShape*> oldChildren = std::move(rb->childShapes_);
    rb->childShapes_.clear();
    rb->children_.clear();
    for (auto& k : kids) {
        k.c->childIndex_ = static_cast<int>(rb->children_.size());
        rb->children_.push_back(k.c);
        rb->childShapes_.push_back(k.shape);
    }
    const bool single = kids.size() == 1 && glm::length(kids[0].pos - com) < 1e-6f &&
                        std::fabs(std::fabs(kids[0].rot.w) - 1.0f) < 1e-6f;
    if (single) {
        rb->shape_ = kids[0].shape;
        rb->compound_ = false;
    } else {
        auto* compound = new btCompoundShape(kids.size() > 8, static_cast<int>(kids.size()));
        for (auto& k : kids) compound->addChildShape(bt::T(k.pos - com, k.rot), k.shape);
        rb->shape_ = compound;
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
    if (oldCompound) delete oldShape;
    for (auto* s : oldChildren) delete s;
    rb->appliedMass_ = -1;
    ApplyBodyType(rb);
    rb->body_->setLinearVelocity(v);
    rb->body_->setAngularVelocity(w);
    PlaceBodyFromTransform(rb, true);
    if (comMoved)
        for (Joint* j : rb->joints_) j->dirty_ = true;
}

void PhysicsWorld::SortBodies() {
    orderDirty_ = false;
    for (Rigidbody* rb : bodies_) rb->depth_ = Depth(rb->transform());
    std::stable_sort(bodies_.begin(), bodies_.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->worldIndex_ = i;
}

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
    if (j->constraint_) {
        world_->removeConstraint(j->constraint_);
        delete j->constraint_;
        j->constraint_ = nullptr;
    }
    delete j->feedback_;
    j->feedback_ = nullptr;
    for (Rigidbody* rb : {j->ownBody_, j->otherBody_}) {
        if (!rb) continue;
        auto& v = rb->joints_;
        v.erase(std::remove(v.begin(), v.end(), j), v.end());
    }
    j->ownBody_ = j->otherBody_ = nullptr;
    j->a_ = j->b_ = nullptr;
}

void PhysicsWorld::BuildJoint(Joint* j) {
    FreeJoint(j);
    j->dirty_ = false;
    j->layout_ = j->LayoutSignature();
    Rigidbody* own = j->GetComponent<Rigidbody>();
    if (!own || own->world_ != this || !own->body_) return;  // waits for its body
    Rigidbody* other = nullptr;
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
    y = y - x * glm::dot(x, y);
    if (SqrMagnitude(y) < 1e-10f) {
        y = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        y = y - x * glm::dot(x, y);
    }
    y = Normalized(y);
    const Vec3 z = glm::cross(x, y);
    f.basis = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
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
    j->frameA_ = bt::Q(wa.getRotation().inverse() * bt::Q(f.basis));
    j->frameB_ = bt::Q(wb.getRotation().inverse() * bt::Q(f.basis));
    j->localAnchorA_ = bt::V(wa.invXform(bt::V(f.anchorA)));
    j->localAnchorB_ = bt::V(wb.invXform(bt::V(f.anchorB)));
    j->a_ = &a;
    j->b_ = &b;
    btTypedConstraint* c = j->Build(a, b, f);
    if (!c) {
        j->a_ = j->b_ = nullptr;
        return;
    }
    j->constraint_ = c;
    j->feedback_ = new btJointFeedback();
    c->setJointFeedback(j->feedback_);
    world_->addConstraint(c, !j->enableCollision);
    j->ownBody_ = own;
    j->otherBody_ = other;
    own->joints_.push_back(j);
    if (other) other->joints_.push_back(j);
    if (!own->kinematic_) a.activate(true);
    if (other && !other->kinematic_) b.activate(true);
}

void PhysicsWorld::BreakJoints(float) {
    std::vector<Ref<Joint>> broken;
    for (Joint* j : joints_) {
        if (!j->constraint_ || !j->feedback_) continue;
        const Vec3 f = j->currentForce();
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
        std::vector<Ref<Component>> receivers;
        for (auto& c : go->components()) receivers.emplace_back(c.get());
        for (auto& r : receivers)
            if (Component* c = r.Get(); c && c->isActiveAndEnabled()) c->OnJointBreak(limit);
        if (Joint* still = ref.Get()) DestroyImmediate(still);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The flush: everything code changed since the last step reaches Bullet.

void PhysicsWorld::RefreshAttachments() {
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        uint64_t chain = 0xcbf29ce484222325ull;
        for (const Transform* t = c->transform(); t; t = t->parent()) chain = Mix(chain, reinterpret_cast<uintptr_t>(t));
        if (!attachAllDirty_ && !c->attachDirty_ && chain == c->chainStamp_) continue;
        c->chainStamp_ = chain;
        Rigidbody* nb = NearestBody(c);
        if (nb && nb->world_ != this) nb = nullptr;
        const bool had = c->body_ || c->staticObject_;
        if (had && !c->attachDirty_ && nb == c->body_) continue;
        DetachCollider(c);
        c->attachDirty_ = false;
        c->trigger_ = c->isTrigger;
        c->shapeSig_ = c->ShapeSignature();
        c->layer_ = c->gameObject()->layer();
        c->body_ = nb;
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

void PhysicsWorld::Flush() {
    if (flushing_ || stepping_) return;
    flushing_ = true;
    if (filtersDirty_) RefreshFilters();
    RefreshAttachments();

    // Collider settings and poses.
    for (Collider* c : colliders_) {
        Rigidbody* rb = c->body_;
        if (c->isTrigger != c->trigger_) {
            c->attachDirty_ = true;
            continue;
        }
        const uint64_t sig = c->ShapeSignature();
        const Vec3 scale = c->transform()->lossyScale();
        uint64_t pose = 0xcbf29ce484222325ull;
        const Transform* stop = rb ? rb->transform() : nullptr;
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
            RebuildBodyShape(rb);
            continue;
        }
        if (rb->isKinematic != rb->kinematic_ || rb->mass != rb->appliedMass_ || rb->sleepThreshold != rb->appliedSleep_ ||
            rb->gameObject()->layer() != rb->layer_) {
            ApplyBodyType(rb);
            for (Joint* j : rb->joints_)
                if (j->a_) j->a_->activate(true);
        }
        const uint64_t stamp = PoseStamp(rb->transform());
        if (stamp != rb->poseStamp_) PlaceBodyFromTransform(rb, true);
        if (rb->pendingMove_ && rb->kinematic_) {
            // Kinematic motion: Bullet derives the velocity from the pose change over the step.
            rb->body_->setWorldTransform(bt::T(rb->movePos_ + rb->moveRot_ * rb->com_, rb->moveRot_));
            world_->updateSingleAabb(rb->body_);
        }
    }
    if (orderDirty_) SortBodies();

    // Joints: made or remade when new, when their layout changed, or when a body they need came or went.
    for (size_t i = 0; i < joints_.size(); ++i) {
        Joint* j = joints_[i];
        bool rebuild = j->dirty_ || j->LayoutSignature() != j->layout_;
        if (!rebuild && j->constraint_) {
            // The connected body was replaced or destroyed since the constraint was made.
            Rigidbody* other = j->connectedBody.Get();
            if (other != j->otherBody_) rebuild = true;
        }
        if (rebuild) BuildJoint(j);
    }
    structureDirty_ = false;
    flushing_ = false;
}

void PhysicsWorld::SyncTransforms() { Flush(); }

// ---------------------------------------------------------------------------------------------------------------
// The step.

void PhysicsWorld::IntegrateVelocities(float dt) {
    const btVector3 g = bt::V(gravity);
    for (Rigidbody* rb : bodies_) {
        btRigidBody* b = rb->body_;
        rb->prevPos_ = rb->curPos_;
        rb->prevRot_ = rb->curRot_;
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
        const btVector3 dv = (bt::V(rb->force_) * invMass + bt::V(rb->accel_) + (rb->useGravity ? g : btVector3(0, 0, 0))) * dt +
                             bt::V(rb->dv_);
        const btVector3 dw = (invI * bt::V(rb->torque_)) * dt + bt::V(rb->angAccel_) * dt + bt::V(rb->dw_);
        const float lin = std::max(0.0f, 1.0f - rb->drag * dt);
        float ang = std::max(0.0f, 1.0f - rb->angularDrag * dt);
        const float wl = ((w + dw) * ang).length();
        if (wl > rb->maxAngularVelocity && wl > 0) ang *= std::max(0.0f, rb->maxAngularVelocity) / wl;
        // The step's change reaches Bullet as an external force, which its solver adds to the velocity before
        // solving; limits and motors then see the velocity of the step's start, as they expect.
        b->setLinearVelocity(v * lin);
        b->setAngularVelocity(w * ang);
        b->clearForces();
        if (invMass > 0) b->applyCentralForce(dv * (lin / (invMass * dt)));
        const btVector3 d = b->getInvInertiaDiagLocal();
        if (d.x() > 0 && d.y() > 0 && d.z() > 0) {
            const btMatrix3x3& r = b->getWorldTransform().getBasis();
            const btMatrix3x3 inertia = r.scaled(btVector3(1 / d.x(), 1 / d.y(), 1 / d.z())) * r.transpose();
            b->applyTorque(inertia * (dw * (ang / dt)));
        }
        rb->preVel_ = bt::V((v + dv) * lin);
        rb->preAngVel_ = bt::V((w + dw) * ang);
        rb->force_ = rb->torque_ = rb->accel_ = rb->angAccel_ = rb->dv_ = rb->dw_ = Vec3(0.0f);
    }
}

void PhysicsWorld::WriteBack() {
    for (Rigidbody* rb : bodies_) {
        btRigidBody* b = rb->body_;
        if (rb->kinematic_) {
            if (rb->pendingMove_) {
                rb->pendingMove_ = false;
                rb->transform()->SetPositionAndRotation(rb->movePos_, rb->moveRot_);
                rb->curPos_ = rb->movePos_;
                rb->curRot_ = rb->moveRot_;
            }
            continue;
        }
        const btTransform& xf = b->getWorldTransform();
        const Quat r = bt::Q(xf.getRotation());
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

void PhysicsWorld::OnFixedStep(float dt) { Step(dt); }

void PhysicsWorld::Step(float dt) {
    if (dt <= 0) return;
    Flush();
    for (Joint* j : joints_)
        if (j->constraint_) j->PreStep(dt);
    IntegrateVelocities(dt);
    world_->getSolverInfo().m_numIterations = std::max(1, solverIterations);
    stepping_ = true;
    world_->stepSimulation(dt, 0, dt);
    stepping_ = false;
    WriteBack();
    BreakJoints(dt);
    DispatchContacts();
}

void PhysicsWorld::OnRender() {
    const float fixedDt = Time::fixedDeltaTime;
    if (fixedDt <= 0) return;
    const float alpha = Mathf::Clamp01(static_cast<float>((Time::time - Time::fixedTime) / fixedDt));
    for (Rigidbody* rb : bodies_) {
        if (rb->interpolation == RigidbodyInterpolation::None || rb->kinematic_ || !rb->body_) continue;
        if (PoseStamp(rb->transform()) != rb->poseStamp_) continue;  // moved by code: that pose stands
        Vec3 p;
        Quat r;
        if (rb->interpolation == RigidbodyInterpolation::Interpolate) {
            p = glm::mix(rb->prevPos_, rb->curPos_, alpha);
            r = QSlerp(rb->prevRot_, rb->curRot_, alpha);
        } else {
            p = rb->curPos_ + (rb->curPos_ - rb->prevPos_) * alpha;
            r = rb->curRot_;
        }
        if (p == rb->curPos_ && r == rb->curRot_ && !rb->showingInterpolated_) continue;
        rb->transform()->SetPositionAndRotation(p, r);
        rb->poseStamp_ = PoseStamp(rb->transform());
        rb->showingInterpolated_ = true;
    }
}

void PhysicsWorld::OnSceneUnloading() {
    // The scene's objects are about to go; their components free their Bullet objects as they are destroyed.
    impl_->previous.clear();
    impl_->pairs.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Contacts.

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* obj, int childIndex) const {
    if (obj->getUserIndex() == kColliderObject) return static_cast<Collider*>(obj->getUserPointer());
    if (obj->getUserIndex() != kBodyObject) return nullptr;
    auto* rb = static_cast<Rigidbody*>(obj->getUserPointer());
    if (!rb->compound_) childIndex = 0;
    if (childIndex < 0 || childIndex >= static_cast<int>(rb->children_.size())) return nullptr;
    return rb->children_[static_cast<size_t>(childIndex)];
}

namespace {
Vec3 PointVelocity(const Rigidbody* rb, const btRigidBody* b, const Vec3& p, const Vec3& v, const Vec3& w) {
    if (!rb) return Vec3(0.0f);
    return v + glm::cross(w, p - bt::V(b->getCenterOfMassPosition()));
}

// The physics components never listen for contacts; skipping them keeps a touching slab cheap.
bool IsPhysicsComponent(const Component* c) {
    const char* t = c->TypeName();
    return t == Rigidbody::kTypeName || t == BoxCollider::kTypeName || t == SphereCollider::kTypeName ||
           t == CapsuleCollider::kTypeName || t == MeshCollider::kTypeName || t == FixedJoint::kTypeName ||
           t == HingeJoint::kTypeName || t == SpringJoint::kTypeName || t == ConfigurableJoint::kTypeName;
}
}  // namespace

// Whether anything but physics components sits on the collider's object or its body's: only those pairs are
// followed. Cached on the collider until a component comes or goes (a new one is always last, with a fresh id).
bool PhysicsWorld::Listens(Collider* c) {
    auto stamp = [](const GameObject* go, uint64_t h) {
        const auto& comps = go->components();
        h = Mix(h, comps.size());
        return comps.empty() ? h : Mix(h, Key(comps.back()->GetId()));
    };
    const GameObject* bodyObject = c->body_ ? c->body_->gameObject() : nullptr;
    uint64_t key = stamp(c->gameObject(), 0x51ed27ull);
    if (bodyObject && bodyObject != c->gameObject()) key = stamp(bodyObject, key);
    if (key == c->listenKey_) return c->listens_;
    auto any = [](const GameObject* go) {
        for (auto& comp : go->components())
            if (!IsPhysicsComponent(comp.get())) return true;
        return false;
    };
    c->listenKey_ = key;
    c->listens_ = any(c->gameObject()) || (bodyObject && bodyObject != c->gameObject() && any(bodyObject));
    return c->listens_;
}

void PhysicsWorld::DispatchContacts() {
    Impl& im = *impl_;
    if (im.dispatching) return;  // a callback stepped the world: the outer dispatch keeps the lists
    im.pairs.clear();
    im.points.clear();
    // One manifold belongs to one pair of shapes, so to one pair of colliders.
    const int n = im.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > 0 && pt.getAppliedImpulse() <= 0) continue;
            Collider* c0 = ColliderOf(m->getBody0(), pt.m_index0);
            Collider* c1 = ColliderOf(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) break;
            // Pairs nobody listens to are not followed: a listener added later hears them as new.
            if (!Listens(c0) && !Listens(c1)) break;
            const bool swap = Key(c1->GetId()) < Key(c0->GetId());
            Collider* ca = swap ? c1 : c0;
            Collider* cb = swap ? c0 : c1;
            PairState fresh;
            fresh.a = ca->GetId();
            fresh.b = cb->GetId();
            fresh.ca = ca;
            fresh.cb = cb;
            fresh.key = {Key(fresh.a), Key(fresh.b)};
            fresh.bodyA = ca->body_;
            fresh.bodyB = cb->body_;
            fresh.objectA = ca->gameObject()->GetId();
            fresh.objectB = cb->gameObject()->GetId();
            if (ca->body_) fresh.bodyObjectA = ca->body_->gameObject()->GetId();
            if (cb->body_) fresh.bodyObjectB = cb->body_->gameObject()->GetId();
            fresh.trigger = ca->trigger_ || cb->trigger_;
            fresh.swapped = swap;
            fresh.manifold = m;
            im.pairs.push_back(fresh);
            break;
        }
    }

    // The pair rules: a trigger event needs a trigger and a body; a collision needs a dynamic body and no trigger.
    auto qualifies = [](const PairState& s) {
        if (s.trigger) return s.bodyA != nullptr || s.bodyB != nullptr;
        return (s.bodyA && !s.bodyA->kinematic_) || (s.bodyB && !s.bodyB->kinematic_);
    };
    im.order.clear();
    for (size_t i = 0; i < im.pairs.size(); ++i)
        if (qualifies(im.pairs[i])) im.order.emplace_back(im.pairs[i].key, static_cast<uint32_t>(i));
    std::sort(im.order.begin(), im.order.end());
    im.gathered.clear();
    for (auto& [key, index] : im.order) im.gathered.push_back(im.pairs[index]);
    im.pairs.swap(im.gathered);

    // Compare with the last step: both lists are sorted by key.
    im.events.clear();
    size_t i = 0, j = 0;
    const auto& prev = im.previous;
    while (i < im.pairs.size() || j < prev.size()) {
        if (j == prev.size() || (i < im.pairs.size() && im.pairs[i].key < prev[j].key)) {
            im.events.push_back({0, im.pairs[i].trigger, i});
            while (i + 1 < im.pairs.size() && im.pairs[i + 1].key == im.pairs[i].key) ++i;
            ++i;
        } else if (i == im.pairs.size() || prev[j].key < im.pairs[i].key) {
            im.events.push_back({2, prev[j].trigger, j});
            ++j;
        } else {
            im.events.push_back({1, im.pairs[i].trigger, i});
            // A pair split over two runs (rare: a compound's parts) is one event.
            while (i + 1 < im.pairs.size() && im.pairs[i + 1].key == im.pairs[i].key) ++i;
            ++i;
            ++j;
        }
    }
    if (im.events.empty()) {
        im.previous.swap(im.pairs);
        return;
    }
    std::stable_partition(im.events.begin(), im.events.end(), [](const Impl::Event& e) { return e.trigger; });

    auto collect = [&](GameObject* go, GameObject* bodyObject) {
        im.receivers.clear();
        for (auto& c : go->components())
            if (!IsPhysicsComponent(c.get())) im.receivers.emplace_back(c.get(), c->GetId());
        if (bodyObject && bodyObject != go)
            for (auto& c : bodyObject->components())
                if (!IsPhysicsComponent(c.get())) im.receivers.emplace_back(c.get(), c->GetId());
    };
    auto alive = [this](ObjectId id) -> Collider* {
        auto* c = static_cast<Collider*>(Object::Lookup(id));
        return c && c->world_ == this && c->isActiveAndEnabled() ? c : nullptr;
    };
    // A pair also ends when one side is switched off or destroyed: whoever is still there hears the exit.
    auto existing = [](ObjectId id) { return static_cast<Collider*>(Object::Lookup(id)); };
    auto fillExit = [](Collision& c, Collider* other) {
        c = Collision{};
        if (!other) return;
        c.collider = other;
        c.rigidbody = other->body_;
        c.gameObject = other->gameObject();
        c.transform = other->body_ ? other->body_->transform() : other->transform();
    };
    // Impulses, points and velocities only for pairs someone listens to, read before any callback can change
    // the world.
    im.points.clear();
    for (Impl::Event& e : im.events) {
        if (e.kind == 2) continue;
        PairState& s = im.pairs[e.pair];
        Collider* ca = s.ca;
        Collider* cb = s.cb;
        const btPersistentManifold* m = s.manifold;
        s.firstPoint = im.points.size();
        bool velocitySet = false;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > 0 && pt.getAppliedImpulse() <= 0) continue;
            const Vec3 nB = bt::V(pt.m_normalWorldOnB);  // from the manifold's second object towards its first
            const Vec3 nA = s.swapped ? -nB : nB;      // from b towards a
            s.impulse += nA * pt.getAppliedImpulse();
            const Vec3 p = (bt::V(pt.getPositionWorldOnA()) + bt::V(pt.getPositionWorldOnB())) * 0.5f;
            if (!velocitySet) {
                velocitySet = true;
                const Vec3 va = s.bodyA ? PointVelocity(s.bodyA, s.bodyA->body_, p, s.bodyA->preVel_, s.bodyA->preAngVel_) : Vec3(0.0f);
                const Vec3 vb = s.bodyB ? PointVelocity(s.bodyB, s.bodyB->body_, p, s.bodyB->preVel_, s.bodyB->preAngVel_) : Vec3(0.0f);
                s.relVel = vb - va;
            }
            im.points.push_back({p, nA, pt.getDistance(), ca, cb});
            s.pointCount++;
        }
    }

    Collision col;
    im.dispatching = true;
    const std::vector<PairState>& previous = im.previous;
    const std::vector<PairState>& pairs = im.pairs;
    const std::vector<ContactPoint>& points = im.points;
    const std::vector<Impl::Event>& events = im.events;
    for (const Impl::Event& e : events) {
        const PairState& s = e.kind == 2 ? previous[e.pair] : pairs[e.pair];
        for (int side = 0; side < 2; ++side) {
            const ObjectId selfId = side == 0 ? s.a : s.b;
            const ObjectId otherId = side == 0 ? s.b : s.a;
            if (e.kind == 2) {
                auto* go = static_cast<GameObject*>(Object::Lookup(side == 0 ? s.objectA : s.objectB));
                auto* bodyObject = static_cast<GameObject*>(Object::Lookup(side == 0 ? s.bodyObjectA : s.bodyObjectB));
                if (!go) continue;
                collect(go, bodyObject);
                for (auto& [ptr, id] : im.receivers) {
                    if (Object::Lookup(id) != ptr || !ptr->isActiveAndEnabled()) continue;
                    Collider* other = existing(otherId);  // null once destroyed
                    if (e.trigger) {
                        ptr->OnTriggerExit(other);
                    } else {
                        fillExit(col, other);
                        ptr->OnCollisionExit(col);
                    }
                }
                continue;
            }
            Collider* self = alive(selfId);
            Collider* other = alive(otherId);
            if (!self || !other) break;
            collect(self->gameObject(), self->body_ ? self->body_->gameObject() : nullptr);
            if (im.receivers.empty()) continue;
            const auto& receivers = im.receivers;
            if (!e.trigger) {
                col.collider = other;
                col.rigidbody = other->body_;
                col.gameObject = other->gameObject();
                col.transform = other->body_ ? other->body_->transform() : other->transform();
                const float sign = side == 0 ? 1.0f : -1.0f;
                col.impulse = s.impulse * sign;
                col.relativeVelocity = s.relVel * sign;
                col.contacts.clear();
                for (size_t k = 0; k < s.pointCount; ++k) {
                    ContactPoint cp = points[s.firstPoint + k];
                    if (side == 1) {
                        cp.normal = -cp.normal;
                        std::swap(cp.thisCollider, cp.otherCollider);
                    }
                    col.contacts.push_back(cp);
                }
            }
            for (auto& [ptr, id] : receivers) {
                if (Object::Lookup(id) != ptr || !ptr->isActiveAndEnabled() || !alive(otherId)) continue;
                if (e.trigger) {
                    if (e.kind == 0) ptr->OnTriggerEnter(other);
                    else ptr->OnTriggerStay(other);
                } else {
                    if (e.kind == 0) ptr->OnCollisionEnter(col);
                    else ptr->OnCollisionStay(col);
                }
            }
        }
    }
    im.dispatching = false;
    im.previous.swap(im.pairs);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries.

bool PhysicsWorld::ObjectInMask(const btCollisionObject* obj, int mask, bool hitTriggers) {
    if (obj->getUserIndex() == kColliderObject) {
        auto* c = static_cast<const Collider*>(obj->getUserPointer());
        if (c->trigger_ && !hitTriggers) return false;
        return (static_cast<uint32_t>(mask) >> (c->gameObject()->layer() & 31)) & 1u;
    }
    if (obj->getUserIndex() != kBodyObject) return false;
    auto* rb = static_cast<const Rigidbody*>(obj->getUserPointer());
    for (const Collider* c : rb->children_)
        if (c && ((static_cast<uint32_t>(mask) >> (c->gameObject()->layer() & 31)) & 1u)) return true;
    return false;
}

bool PhysicsWorld::ShapeOf(const Collider* c, const btConvexShape*& shape, btTransform& xf) const {
    if (c->staticObject_) {
        shape = c->staticShape_;
        xf = c->staticObject_->getWorldTransform();
        return shape != nullptr;
    }
    Rigidbody* rb = c->body_;
    if (!rb || !rb->body_ || c->childIndex_ < 0 || c->childIndex_ >= static_cast<int>(rb->childShapes_.size()))
        return false;
    shape = rb->childShapes_[static_cast<size_t>(c->childIndex_)];
    xf = rb->body_->getWorldTransform();
    if (rb->compound_) xf = xf * static_cast<btCompoundShape*>(rb->shape_)->getChildTransform(c->childIndex_);
    return true;
}

namespace {
struct Filtered {
    int mask;
    bool triggers;
    bool Accept(const Collider* c) const {
        if (!c || !c->isActiveAndEnabled()) return false;
        if (c->isTrigger && !triggers) return false;
        return (static_cast<uint32_t>(mask) >> (c->gameObject()->layer() & 31)) & 1u;
    }
};
}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 int layerMask, bool hitTriggers) {
    std::vector<RaycastHit> hits;
    const Vec3 dir = Normalized(direction);
    if (SqrMagnitude(dir) == 0 || !(maxDistance > 0)) return hits;
    Flush();
    const float len = std::min(maxDistance, 1e6f);
    const btVector3 from = bt::V(origin), to = bt::V(origin + dir * len);
    struct Cb final : btCollisionWorld::RayResultCallback {
        PhysicsWorld* w;
        Filtered f;
        btVector3 from;
        std::vector<std::pair<Collider*, btCollisionWorld::LocalRayResult>> raw;
        std::vector<btVector3> normals;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return PhysicsWorld::ObjectInMask(static_cast<btCollisionObject*>(proxy->m_clientObject), f.mask, f.triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = w->ColliderOf(r.m_collisionObject, child);
            if (!f.Accept(c)) return m_closestHitFraction;
            const btConvexShape* s;
            btTransform xf;
            btVector3 closest;
            if (w->ShapeOf(c, s, xf) && bt::ShapeClosest(s, xf, from, closest, true)) return m_closestHitFraction;  // starts inside
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            raw.emplace_back(c, r);
            normals.push_back(n);
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
    } cb;
    cb.w = this;
    cb.f = {layerMask, hitTriggers};
    cb.from = from;
    world_->rayTest(from, to, cb);
    // Several hits on one collider (shape parts) count once, at the nearest.
    for (size_t i = 0; i < cb.raw.size(); ++i) {
        Collider* c = cb.raw[i].first;
        const float d = cb.raw[i].second.m_hitFraction * len;
        auto same = std::find_if(hits.begin(), hits.end(), [c](const RaycastHit& h) { return h.collider == c; });
        if (same != hits.end() && same->distance <= d) continue;
        RaycastHit h;
        h.collider = c;
        h.distance = d;
        h.point = origin + dir * d;
        h.normal = Normalized(bt::V(cb.normals[i]));
        h.rigidbody = c->body_;
        h.transform = c->body_ ? c->body_->transform() : c->transform();
        if (same != hits.end()) *same = h;
        else hits.push_back(h);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                           bool hitTriggers) {
    std::vector<RaycastHit> all = RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
    if (all.empty()) return false;
    if (hit) *hit = all.front();
    return true;
}

namespace {
struct OverlapCb final : btCollisionWorld::ContactResultCallback {
    PhysicsWorld* w;
    const btCollisionObject* query;
    Filtered f;
    std::vector<Collider*>* out;
    Collider* (PhysicsWorld::*colliderOf)(const btCollisionObject*, int) const;
    bool (*inMask)(const btCollisionObject*, int, bool);
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return inMask(static_cast<btCollisionObject*>(proxy->m_clientObject), f.mask, f.triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > kTouchDistance) return 0;
        const bool first = w0->getCollisionObject() == query;
        const btCollisionObject* o = first ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = (w->*colliderOf)(o, first ? i1 : i0);
        if (!f.Accept(c)) return 0;
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};
}  // namespace

static std::vector<Collider*> Overlap(PhysicsWorld* pw, btDiscreteDynamicsWorld* world, btConvexShape* shape,
                                      const btTransform& xf, int mask, bool triggers,
                                      Collider* (PhysicsWorld::*colliderOf)(const btCollisionObject*, int) const,
                                      bool (*inMask)(const btCollisionObject*, int, bool)) {
    std::vector<Collider*> out;
    btCollisionObject probe;
    probe.setCollisionShape(shape);
    probe.setWorldTransform(xf);
    probe.setUserIndex(kQueryObject);
    OverlapCb cb;
    cb.w = pw;
    cb.query = &probe;
    cb.f = {mask, triggers};
    cb.out = &out;
    cb.colliderOf = colliderOf;
    cb.inMask = inMask;
    world->contactTest(&probe, cb);
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                                int layerMask, bool hitTriggers) {
    Flush();
    btBoxShape box(bt::V(Abs(halfExtents)));
    return Overlap(this, world_.get(), &box, bt::T(center, rotation), layerMask, hitTriggers, &PhysicsWorld::ColliderOf,
                   &PhysicsWorld::ObjectInMask);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, int layerMask, bool hitTriggers) {
    Flush();
    btSphereShape sphere(std::max(radius, 0.0f));
    return Overlap(this, world_.get(), &sphere, bt::T(center, QuatIdentity()), layerMask, hitTriggers,
                   &PhysicsWorld::ColliderOf, &PhysicsWorld::ObjectInMask);
}

std::vector<RaycastHit> PhysicsWorld::BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                                 const Quat& orientation, float maxDistance, int layerMask,
                                                 bool hitTriggers) {
    std::vector<RaycastHit> hits;
    const Vec3 dir = Normalized(direction);
    // Shapes overlapping the box where it starts are hits at distance 0, whatever the sweep's length.
    for (Collider* c : OverlapBox(center, halfExtents, orientation, layerMask, hitTriggers)) {
        RaycastHit h;
        h.collider = c;
        h.distance = 0;
        h.point = center;
        h.normal = -dir;
        h.rigidbody = c->body_;
        h.transform = c->body_ ? c->body_->transform() : c->transform();
        hits.push_back(h);
    }
    if (SqrMagnitude(dir) == 0 || !(maxDistance > 0)) return hits;
    const float len = std::min(maxDistance, 1e5f);
    btBoxShape box(bt::V(Abs(halfExtents)));
    struct Cb final : btCollisionWorld::ConvexResultCallback {
        PhysicsWorld* w;
        Filtered f;
        std::vector<RaycastHit>* hits;
        size_t initial;
        float len;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return PhysicsWorld::ObjectInMask(static_cast<btCollisionObject*>(proxy->m_clientObject), f.mask, f.triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = w->ColliderOf(r.m_hitCollisionObject, child);
            if (!f.Accept(c)) return m_closestHitFraction;
            for (size_t i = 0; i < hits->size(); ++i) {
                RaycastHit& h = (*hits)[i];
                if (h.collider != c) continue;
                if (i < initial || h.distance <= r.m_hitFraction * len) return m_closestHitFraction;
                h.distance = r.m_hitFraction * len;
                h.point = bt::V(r.m_hitPointLocal);
                return m_closestHitFraction;
            }
            RaycastHit h;
            h.collider = c;
            h.distance = r.m_hitFraction * len;
            h.point = bt::V(r.m_hitPointLocal);
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            h.normal = Normalized(bt::V(n));
            h.rigidbody = c->body_;
            h.transform = c->body_ ? c->body_->transform() : c->transform();
            hits->push_back(h);
            return m_closestHitFraction;
        }
    } cb;
    cb.w = this;
    cb.f = {layerMask, hitTriggers};
    cb.hits = &hits;
    cb.initial = hits.size();
    cb.len = len;
    world_->convexSweepTest(&box, bt::T(center, orientation), bt::T(center + dir * len, orientation), cb);
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace engine
