/*
 * Draws the static map objects under this transform as a few combined meshes, grouped by the name
 * of their first material, and switches the original renderers off. A rebuild runs as a routine in
 * fixed order: remove the old combined objects and switch the originals back on, collect the
 * candidates, then merge them. The originals stay in the scene, and the list of switched-off
 * renderers is what lets the next rebuild undo the last one.
 */
#include "game/world/MeshCombiner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/construction/NamedComponents.h"
#include "game/world/LevelData.h"
#include "game/world/MapObjectApis.h"
#include "game/world/MissionChecker.h"
#include "game/world/TaskText.h"

namespace game {

using namespace engine;

void MeshCombiner::Reflect(Reflector& r) { r("prefInst", prefInst); }

// A call during a rebuild cancels it and starts over from the first wait, so several calls in
// quick succession end in one merge.
void MeshCombiner::SetCombiner() {
    if (running_) StopRoutine(running_);
    running_ = StartRoutine(Combiner());
}

Routine MeshCombiner::Combiner() {
    arrMesh.clear();
    co_await Wait(kWait);
    // Has to come before the merge: Combine skips disabled renderers, so originals still switched
    // off from the last time would be left out.
    DestroyCombined();
    co_await Wait(kWait);
    Collect();
    co_await Wait(kWait);
    Combine();
    running_ = {};
}

int MeshCombiner::Contains(const std::vector<std::shared_ptr<Material>>& list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->name == name) return static_cast<int>(i);
    return -1;
}

// A combined mesh has its parts' placement baked in, so whatever may move, vanish or be looked at
// on its own has to keep its own renderer.
bool MeshCombiner::KeepsOwnMesh(const GameObject* go) {
    const MapObjectKinds kinds = MapObjectKinds::Of(go);
    if (kinds.missionChecker || kinds.taskText || kinds.beam || kinds.infantryAI || kinds.aiBird) return true;
    if (HasNamed(go, kBomb) || HasNamed(go, kBurning)) return true;
    return go->GetComponent<Rigidbody>() || go->GetComponentInChildren<Rigidbody>(true) ||
           go->GetComponentInChildren<ParticleSystem>(true);
}

void MeshCombiner::DestroyCombined() {
    // The list keeps its (now empty) handles; only live combined objects go.
    for (auto& ref : listTempInst)
        if (GameObject* go = ref.Get()) Destroy(go);
    // Drops the handles that are empty or whose object is already marked for destruction.
    std::erase_if(listTempInst, [](const Ref<GameObject>& r) { return !r || r->IsMarkedForDestroy(); });
    for (auto& ref : switchedOff_)
        if (MeshRenderer* r = ref.Get()) r->SetEnabled(true);
    switchedOff_.clear();
}

// Groups form in the order their materials first appear. A missing first material gives the empty
// key, so those meshes share a group; a filter without a renderer is ignored.
void MeshCombiner::Add(MeshFilter* filter) {
    auto* r = filter->GetComponent<MeshRenderer>();
    if (!r) return;
    const auto& mats = r->sharedMaterials();
    const std::string key = mats.empty() || !mats[0] ? std::string() : mats[0]->name;
    for (auto& [name, list] : arrMesh)
        if (name == key) {
            list.emplace_back(filter);
            return;
        }
    arrMesh.push_back({key, {Ref<MeshFilter>(filter)}});
}

void MeshCombiner::Collect() {
    arrMesh.clear();
    Transform* parent = transform();
    for (int i = 0; i < parent->childCount(); ++i) {
        GameObject* c = parent->GetChild(i)->gameObject();
        if (c->IsMarkedForDestroy() || !c->activeInHierarchy() || KeepsOwnMesh(c)) continue;
        // The object's own mesh and those of its parts (one level down: trunks and crowns, rock and moss).
        if (auto* f = c->GetComponent<MeshFilter>()) Add(f);
        for (int j = 0; j < c->transform()->childCount(); ++j) {
            GameObject* g = c->transform()->GetChild(j)->gameObject();
            // The parent is already known to be active in the hierarchy, so the part's own flag is
            // enough.
            if (!g->activeSelf()) continue;
            if (auto* f = g->GetComponent<MeshFilter>()) Add(f);
        }
    }
}

void MeshCombiner::Combine() {
    for (auto& [key, members] : arrMesh) {
        if (members.size() < 2) continue;  // a lone mesh is drawn as it is
        std::vector<std::shared_ptr<Material>> materials;
        std::vector<std::vector<CombineInstance>> perMaterial;
        std::vector<MeshRenderer*> merged;
        for (auto& ref : members) {
            MeshFilter* f = ref.Get();
            // There is a wait between collecting and merging, so a filter may be gone by now.
            if (!f) continue;
            auto* r = f->GetComponent<MeshRenderer>();
            std::shared_ptr<const Mesh> mesh = f->sharedMesh();
            // A renderer switched off, or a mesh whose parts do not match its materials, stays as it is.
            if (!r || !r->enabled() || !mesh || mesh->subMeshCount() != r->materialCount()) continue;
            const Mat4 toWorld = r->transform()->localToWorldMatrix();
            for (int s = 0; s < mesh->subMeshCount(); ++s) {
                // Submesh s is drawn with material s, which is why the counts had to match above.
                // Two trees with bark and leaves give two materials with two entries each.
                const std::shared_ptr<Material>& m = r->sharedMaterials()[static_cast<size_t>(s)];
                int k = Contains(materials, m ? m->name : std::string());
                if (k < 0) {
                    materials.push_back(m ? m : Material::Default());
                    perMaterial.emplace_back();
                    k = static_cast<int>(materials.size()) - 1;
                }
                perMaterial[static_cast<size_t>(k)].push_back({mesh, s, toWorld});
            }
            merged.push_back(r);
        }
        // Skipped members may leave fewer than two. Nothing has been switched off yet, so the
        // remaining one simply goes on drawing itself.
        if (merged.size() < 2) continue;
        const GameObject* templ = prefInst.Get();
        GameObject* copy = templ ? Instantiate(templ) : GameObject::Create("Combined_mesh");
        copy->name = "Combined_" + key;
        listTempInst.emplace_back(copy);
        auto* filter = copy->GetComponent<MeshFilter>();
        if (!filter) filter = copy->AddComponent<MeshFilter>();
        auto* renderer = copy->GetComponent<MeshRenderer>();
        if (!renderer) renderer = copy->AddComponent<MeshRenderer>();
        std::vector<CombineInstance> parts;
        // Merging takes two steps. First the entries of each material become one mesh, using their
        // world matrices; then these meshes are joined as separate submeshes with no further
        // transform. They keep the order of the materials list, so submesh k gets material k.
        for (auto& entries : perMaterial) parts.push_back({Mesh::Combine(entries, true, true), 0, Mat4(1.0f)});
        std::shared_ptr<Mesh> combined = Mesh::Combine(parts, false, false);
        combined->name = copy->name;
        filter->SetSharedMesh(combined);
        renderer->SetSharedMaterials(materials);
        for (MeshRenderer* r : merged) {
            // Done only after the combined object has its mesh and materials; each renderer is
            // remembered so that DestroyCombined can switch it on again.
            r->SetEnabled(false);
            switchedOff_.emplace_back(r);
        }
    }
}

}  // namespace game
