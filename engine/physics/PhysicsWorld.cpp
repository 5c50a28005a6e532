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

namespace {
// The small islands, each solved whole by one sequential solver on whichever thread takes it.
struct SolveIslands final : btIParallelForBody {
    btSimulationIslandManagerMt::Island* const* islands;
    const btSimulationIslandManagerMt::SolverParams* params;
    void forLoop(int begin, int end) const override {
        for (int i = begin; i < end; ++i)
            btSimulationIslandManagerMt::solveIsland(params->m_solverPool, *islands[i], *params);
    }
};
}  // namespace

void PhysicsWorld::Impl::DispatchIslands(btAlignedObjectArray<btSimulationIslandManagerMt::Island*>* islands,
                                         const btSimulationIslandManagerMt::SolverParams& params) {
    btAlignedObjectArray<btSimulationIslandManagerMt::Island*> small;
    for (int i = 0; i < islands->size(); ++i) {
        btSimulationIslandManagerMt::Island* island = (*islands)[i];
        if (params.m_solverMt && island->bodyArray.size() >= kBatchedBodies &&
            island->constraintArray.size() + island->manifoldArray.size() >= kBatchedRows)
            btSimulationIslandManagerMt::solveIsland(params.m_solverMt, *island, params);
        else
            small.push_back(island);
    }
    if (small.size() == 0) return;
    SolveIslands body;
    body.islands = &small[0];
    body.params = &params;
    btParallelFor(0, small.size(), 1, body);
}

PhysicsWorld::Impl::World::World(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                 btConstraintSolverPoolMt* pool, btConstraintSolver* batched,
                                 btCollisionConfiguration* config)
    : btDiscreteDynamicsWorldMt(dispatcher, broadphase, pool, batched, config) {
    // Our island manager in place of the one the base made; the world frees it as it would that one.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    auto* islands = new (btAlignedAlloc(sizeof(Islands), 16)) Islands;
    islands->setMinimumSolverBatchSize(m_solverInfo.m_minimumSolverBatchSize);
    islands->setIslandDispatchFunction(&Impl::DispatchIslands);
    m_islandManager = islands;
}

namespace {
int IslandOf(const btCollisionObject* a, const btCollisionObject* b) {
    return a->getIslandTag() >= 0 ? a->getIslandTag() : b->getIslandTag();
}
}  // namespace

// Both lists are ordered as the sequential island manager orders them (the same sort of the same list), so every
// island meets its joints and contacts in the order it always did.
void PhysicsWorld::Impl::Islands::addManifoldsToIslands(btDispatcher* dispatcher) {
    manifolds_.resize(0);
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING) continue;
        // A kinematic body joins no island but wakes what it touches.
        if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse())
            const_cast<btCollisionObject*>(b)->activate();
        if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse())
            const_cast<btCollisionObject*>(a)->activate();
        if (dispatcher->needsResponse(a, b)) manifolds_.push_back(m);
    }
    struct ByIsland {
        bool operator()(const btPersistentManifold* l, const btPersistentManifold* r) const {
            return IslandOf(l->getBody0(), l->getBody1()) < IslandOf(r->getBody0(), r->getBody1());
        }
    };
    manifolds_.quickSort(ByIsland());
    for (int i = 0; i < manifolds_.size(); ++i) {
        const int id = IslandOf(manifolds_[i]->getBody0(), manifolds_[i]->getBody1());
        if (id < 0) continue;
        if (Island* island = getIsland(id)) island->manifoldArray.push_back(manifolds_[i]);
    }
}

void PhysicsWorld::Impl::Islands::addConstraintsToIslands(btAlignedObjectArray<btTypedConstraint*>& constraints) {
    constraints_.resize(0);
    for (int i = 0; i < constraints.size(); ++i) constraints_.push_back(constraints[i]);
    struct ByIsland {
        bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const {
            return IslandOf(&l->getRigidBodyA(), &l->getRigidBodyB()) <
                   IslandOf(&r->getRigidBodyA(), &r->getRigidBodyB());
        }
    };
    constraints_.quickSort(ByIsland());
    // A switched-off joint goes along, as it always did: it has no rows, and its impulse reads 0.
    for (int i = 0; i < constraints_.size(); ++i) {
        const int id = IslandOf(&constraints_[i]->getRigidBodyA(), &constraints_[i]->getRigidBodyB());
        if (id < 0) continue;
        if (Island* island = getIsland(id)) island->constraintArray.push_back(constraints_[i]);
    }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    // A thread-safe Bullet has no scheduler until one is set: the calling thread alone, unless asked for more.
    if (!btGetTaskScheduler()) btSetTaskScheduler(btGetSequentialTaskScheduler());
    // The batching solver batches every island it is given (DispatchIslands picks them), from any thread count.
    btSequentialImpulseConstraintSolverMt::s_minimumContactManifoldsForBatching = 0;
    btConstraintSolver* solvers[Physics::kMaxThreads];
    for (auto& solver : solvers) solver = new SoftRowSolver;  // the pool deletes them
    impl_->solverPool = std::make_unique<btConstraintSolverPoolMt>(solvers, Physics::kMaxThreads);
    auto world = std::make_unique<Impl::World>(&impl_->dispatcher, &impl_->broadphase, impl_->solverPool.get(),
                                               &impl_->batchedSolver, &impl_->config);
    impl_->world = world.get();
    world_ = std::move(world);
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

int PhysicsWorld::batchedIslandCount() const { return impl_->batchedSolver.groupsSolved; }

int PhysicsWorld::bulletObjectCount() const { return world_->getNumCollisionObjects(); }
int PhysicsWorld::bulletConstraintCount() const { return world_->getNumConstraints(); }

}  // namespace engine
