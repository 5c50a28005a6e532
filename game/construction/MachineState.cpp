/*
 * Turns a Building into a JSON tree without changing it: one entry per slot of listBlocks, then
 * the play state. Each entry gathers the joints from the block's own four lists, and a joint names
 * its target by that block's position in the same array.
 */
#include "game/construction/MachineState.h"

#include <string>
#include <vector>

#include "engine/app/StateDump.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "game/construction/Building.h"
#include "game/construction/ConnectionPoints.h"

namespace game {

namespace {

engine::Json Vec(const engine::Vec3& v) { return {v.x, v.y, v.z}; }

// The index in listBlocks of the block owning `body`; -1 for the world or a body outside the machine.
int IndexOfBody(const Building& b, const engine::Rigidbody* body) {
    // A joint with no connected body is held by the world.
    if (!body) return -1;
    for (size_t i = 0; i < b.listBlocks.size(); ++i) {
        const ConnectionPoints* cp = b.listBlocks[i].Get();
        // The list holds ConnectionPoints and a joint knows only a body, so the two are matched
        // through their shared game object.
        if (cp && cp->gameObject() == body->gameObject()) return static_cast<int>(i);
    }
    return -1;
}

// With three live blocks, a joint whose body sits on the last gives "to" 2. An inactive joint is
// still listed, with "active" false.
template <class J>
void AddJoints(const Building& b, const std::vector<engine::Ref<J>>& list, const char* kind, engine::Json& out) {
    for (const auto& ref : list) {
        const J* j = ref.Get();
        if (!j) continue;  // broken and destroyed
        out.push_back({{"kind", kind}, {"to", IndexOfBody(b, j->connectedBody.Get())}, {"active", j->IsActive()}});
    }
}

}  // namespace

engine::Json MachineState(const Building* b) {
    if (!b) return nullptr;
    engine::Json blocks = engine::Json::array();
    for (size_t i = 0; i < b->listBlocks.size(); ++i) {
        const ConnectionPoints* cp = b->listBlocks[i].Get();
        if (!cp) {
            // The null holds the slot: if block 1 is gone, block 2 stays at position 2 and every
            // "to" index still fits.
            blocks.push_back(nullptr);  // destroyed, not yet cleaned up
            continue;
        }
        const engine::Transform* t = cp->transform();
        // A block without correctPos reports its transform's position as its centre.
        const engine::Transform* centre = cp->correctPos.Get();
        engine::Json block = {{"index", i},
                              {"name", cp->gameObject()->name},
                              {"type", static_cast<int>(cp->typeBlock)},
                              {"active", cp->gameObject()->activeInHierarchy()},
                              {"position", Vec(t->position())},
                              {"rotation", Vec(t->eulerAngles())},
                              {"centre", Vec(centre ? centre->position() : t->position())},
                              {"health", cp->Health}};
        // A block without a Rigidbody gets neither key, so readers must not expect them in every
        // entry.
        if (const auto* body = cp->GetComponent<engine::Rigidbody>()) {
            block["kinematic"] = body->isKinematic;
            block["velocity"] = Vec(body->velocity());
        }
        engine::Json joints = engine::Json::array();
        // A joint is written only under the block whose list holds it; the block at its other end
        // shows no entry for it.
        AddJoints(*b, cp->listFixedJoints, "fixed", joints);
        AddJoints(*b, cp->listHingeJoints, "hinge", joints);
        AddJoints(*b, cp->listConfigurableJoint, "configurable", joints);
        AddJoints(*b, cp->listSpringJoint, "spring", joints);
        block["joints"] = std::move(joints);
        blocks.push_back(std::move(block));
    }
    return {{"playGame", b->GetPlayGame()},
            {"assembled", b->checkBlocksConnect},
            {"modeGame", b->GetModeGame()},
            {"timeMission", b->timeMission},
            {"editingBlock", b->editingBlock},
            {"createNameBlock", b->createNameBlock},
            {"blocks", std::move(blocks)}};
}

void RegisterMachineStateSection() {
    // The lambda reads Building::scr on each call, so registration can come before a Building
    // exists.
    engine::StateDump::AddSection("machine", [] { return MachineState(Building::scr.Get()); });
}

}  // namespace game
