#include "engine/physics/PhysicsLayer.h"

#include <memory>

#include "engine/app/App.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
std::unique_ptr<PhysicsWorld>& AppWorld() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}
}  // namespace

void RegisterPhysicsLayer() {
    ComponentRegistry::Register<Rigidbody>();
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<CapsuleCollider>();
    ComponentRegistry::Register<MeshCollider>();
    ComponentRegistry::Register<FixedJoint>();
    ComponentRegistry::Register<HingeJoint>();
    ComponentRegistry::Register<SpringJoint>();
    ComponentRegistry::Register<ConfigurableJoint>();
    AppLayer layer;
    layer.name = "physics";
    layer.order = 10;
    layer.init = [](App&) {
        AppWorld() = std::make_unique<PhysicsWorld>();
        return true;
    };
    // The runtime has destroyed every object by now, so the world goes empty.
    layer.shutdown = [](App&) { AppWorld().reset(); };
    App::AddLayer(std::move(layer));
}

}  // namespace engine
