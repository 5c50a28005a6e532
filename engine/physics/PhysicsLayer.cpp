/*
 * Registers the physics component types and owns the app's one PhysicsWorld between StartPhysics
 * and StopPhysics.
 */
#include "engine/physics/PhysicsLayer.h"

#include <memory>

#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
// Null until StartPhysics fills it, so StopPhysics without a start does nothing.
std::unique_ptr<PhysicsWorld>& AppWorld() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}
}  // namespace

void RegisterPhysicsComponents() {
    ComponentRegistry::Register<Rigidbody>();
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<CapsuleCollider>();
    ComponentRegistry::Register<MeshCollider>();
    ComponentRegistry::Register<FixedJoint>();
    ComponentRegistry::Register<HingeJoint>();
    ComponentRegistry::Register<SpringJoint>();
    ComponentRegistry::Register<ConfigurableJoint>();
}

// The constructor makes the new world current, so Physics calls reach it from here on. It starts
// with no ignored layer pairs, whatever was set on an earlier world.
void StartPhysics() { AppWorld() = std::make_unique<PhysicsWorld>(); }

// The runtime has destroyed every object by now, so the world goes empty.
void StopPhysics() { AppWorld().reset(); }

}  // namespace engine
