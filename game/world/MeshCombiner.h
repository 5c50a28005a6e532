#pragma once
// Draws the static map objects of a level as one mesh per material: the visible meshes of the objects that
// neither move nor hide themselves are merged into combined objects (copies of `prefInst`, at the world origin,
// since the merged vertices are in world space) and the renderers that went into them are switched off. The
// merged objects stay where they are with their colliders and components, so physics and resets are untouched.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/routine/Routine.h"

namespace engine {
class GameObject;
}

namespace game {

class MeshCombiner : public engine::Component {
    RIGSMITH_COMPONENT(MeshCombiner)
public:
    static constexpr float kWait = 0.1f;  // lets the objects the loader destroyed go before the collection

    // Mesh filters by the name of their first material, in the order the groups were met.
    std::vector<std::pair<std::string, std::vector<engine::Ref<engine::MeshFilter>>>> arrMesh;
    engine::Ref<engine::GameObject> prefInst;  // template of a combined object: a mesh filter and a renderer
    std::vector<engine::Ref<engine::GameObject>> listTempInst;

    void Reflect(engine::Reflector& r) override;

    void SetCombiner();
    engine::Routine Combiner();
    // Index of the first material named `name`, or -1.
    static int Contains(const std::vector<std::shared_ptr<engine::Material>>& list, const std::string& name);
    // Objects that hide, move or swap their own mesh (objective points, captions, destructible walls, bombs,
    // burning objects, enemies, anything with a rigid body) keep their renderers.
    static bool KeepsOwnMesh(const engine::GameObject* go);

    // The three steps of a run, also for the benchmark, which runs them without the waits. DestroyCombined
    // also switches back on the renderers the combined objects stood in for, so a run over the same level
    // draws all of it again.
    void DestroyCombined();
    void Collect();
    void Combine();

private:
    void Add(engine::MeshFilter* filter);
    engine::RoutineHandle running_{};
    std::vector<engine::Ref<engine::MeshRenderer>> switchedOff_;  // what the combined objects draw in their place
};

}  // namespace game
