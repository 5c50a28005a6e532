#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldDetail.h"
#include "engine/physics/Rigidbody.h"

// Contact dispatch, after each step: the touching pairs are gathered from Bullet's manifolds, compared with the
// last step's for enter, stay and exit, measured (impulse, points, relative velocity) where someone listens,
// and sent as trigger callbacks first, then collision callbacks.

namespace engine {

using namespace detail;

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

// The components that may hear a pair on one side: those of the collider's object and of its body's.
void CollectReceivers(std::vector<std::pair<Component*, ObjectId>>& out, GameObject* go, GameObject* bodyObject) {
    out.clear();
    for (auto& c : go->components())
        if (!IsPhysicsComponent(c.get())) out.emplace_back(c.get(), c->GetId());
    if (bodyObject && bodyObject != go)
        for (auto& c : bodyObject->components())
            if (!IsPhysicsComponent(c.get())) out.emplace_back(c.get(), c->GetId());
}

bool StillThere(const std::pair<Component*, ObjectId>& receiver) {
    return Object::Lookup(receiver.second) == receiver.first && receiver.first->isActiveAndEnabled();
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
    GatherPairs();
    ComparePairs();
    if (!im.events.empty()) {
        MeasurePairs();
        SendEvents();
    }
    im.previous.swap(im.pairs);
}

// The touching pairs of this step that someone may hear, sorted by key.
void PhysicsWorld::GatherPairs() {
    Impl& im = *impl_;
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
}

// Enter, stay and exit against the last step (both lists are sorted by key); trigger events first.
void PhysicsWorld::ComparePairs() {
    Impl& im = *impl_;
    using Kind = Impl::EventKind;
    im.events.clear();
    size_t i = 0, j = 0;
    const auto& pairs = im.pairs;
    const auto& prev = im.previous;
    while (i < pairs.size() || j < prev.size()) {
        if (j == prev.size() || (i < pairs.size() && pairs[i].key < prev[j].key)) {
            im.events.push_back({Kind::Enter, pairs[i].trigger, i});
            while (i + 1 < pairs.size() && pairs[i + 1].key == pairs[i].key) ++i;
            ++i;
        } else if (i == pairs.size() || prev[j].key < pairs[i].key) {
            im.events.push_back({Kind::Exit, prev[j].trigger, j});
            ++j;
        } else {
            im.events.push_back({Kind::Stay, pairs[i].trigger, i});
            // A pair split over two runs (rare: a compound's parts) is one event.
            while (i + 1 < pairs.size() && pairs[i + 1].key == pairs[i].key) ++i;
            ++i;
            ++j;
        }
    }
    std::stable_partition(im.events.begin(), im.events.end(), [](const Impl::Event& e) { return e.trigger; });
}

// Impulses, points and velocities only for pairs someone hears, read before any callback can change the world.
void PhysicsWorld::MeasurePairs() {
    Impl& im = *impl_;
    im.points.clear();
    for (Impl::Event& e : im.events) {
        if (e.kind == Impl::EventKind::Exit) continue;
        PairState& s = im.pairs[e.pair];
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
            im.points.push_back({p, nA, pt.getDistance(), s.ca, s.cb});
            s.pointCount++;
        }
    }
}

// The callbacks, to both sides of every pair; a callback may destroy anything, so every object is looked up by
// its handle before it is used.
void PhysicsWorld::SendEvents() {
    Impl& im = *impl_;
    Collision col;
    im.dispatching = true;
    for (const Impl::Event& e : im.events) {
        if (e.kind == Impl::EventKind::Exit) {
            for (int side = 0; side < 2; ++side) SendExit(im.previous[e.pair], e.trigger, side, col);
            continue;
        }
        const bool enter = e.kind == Impl::EventKind::Enter;
        for (int side = 0; side < 2; ++side)
            if (!SendTouch(im.pairs[e.pair], e.trigger, enter, side, col)) break;
    }
    im.dispatching = false;
}

Collider* PhysicsWorld::AliveCollider(ObjectId id) const {
    auto* c = static_cast<Collider*>(Object::Lookup(id));
    return c && c->world_ == this && c->isActiveAndEnabled() ? c : nullptr;
}

// A pair also ends when one side is switched off or destroyed: whoever is still there hears the exit, with the
// other collider null once it is destroyed.
void PhysicsWorld::SendExit(const PairState& s, bool trigger, int side, Collision& col) {
    auto* go = static_cast<GameObject*>(Object::Lookup(side == 0 ? s.objectA : s.objectB));
    auto* bodyObject = static_cast<GameObject*>(Object::Lookup(side == 0 ? s.bodyObjectA : s.bodyObjectB));
    if (!go) return;
    const ObjectId otherId = side == 0 ? s.b : s.a;
    CollectReceivers(impl_->receivers, go, bodyObject);
    for (auto& receiver : impl_->receivers) {
        if (!StillThere(receiver)) continue;
        auto* other = static_cast<Collider*>(Object::Lookup(otherId));
        if (trigger) {
            receiver.first->OnTriggerExit(other);
            continue;
        }
        col = Collision{};
        if (other) {
            col.collider = other;
            col.rigidbody = other->body_;
            col.gameObject = other->gameObject();
            col.transform = other->body_ ? other->body_->transform() : other->transform();
        }
        receiver.first->OnCollisionExit(col);
    }
}

// Enter or stay to one side; false when either side is gone, which ends the pair's event.
bool PhysicsWorld::SendTouch(const PairState& s, bool trigger, bool enter, int side, Collision& col) {
    const ObjectId otherId = side == 0 ? s.b : s.a;
    Collider* self = AliveCollider(side == 0 ? s.a : s.b);
    Collider* other = AliveCollider(otherId);
    if (!self || !other) return false;
    CollectReceivers(impl_->receivers, self->gameObject(), self->body_ ? self->body_->gameObject() : nullptr);
    if (impl_->receivers.empty()) return true;
    if (!trigger) {
        col.collider = other;
        col.rigidbody = other->body_;
        col.gameObject = other->gameObject();
        col.transform = other->body_ ? other->body_->transform() : other->transform();
        const float sign = side == 0 ? 1.0f : -1.0f;
        col.impulse = s.impulse * sign;
        col.relativeVelocity = s.relVel * sign;
        col.contacts.clear();
        for (size_t k = 0; k < s.pointCount; ++k) {
            ContactPoint cp = impl_->points[s.firstPoint + k];
            if (side == 1) {
                cp.normal = -cp.normal;
                std::swap(cp.thisCollider, cp.otherCollider);
            }
            col.contacts.push_back(cp);
        }
    }
    for (auto& receiver : impl_->receivers) {
        if (!StillThere(receiver) || !AliveCollider(otherId)) continue;
        if (trigger) {
            if (enter) receiver.first->OnTriggerEnter(other);
            else receiver.first->OnTriggerStay(other);
        } else {
            if (enter) receiver.first->OnCollisionEnter(col);
            else receiver.first->OnCollisionStay(col);
        }
    }
    return true;
}

}  // namespace engine
