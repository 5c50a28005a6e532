/*
 * Walks an object tree to switch renderers off, recording each one it changed so that the same
 * list can later restore exactly those, and toggles the colliders of a single object.
 */
#include "game/construction/Renderers.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

namespace game {

using namespace engine;

void HideRenderers(GameObject* root, const GameObject* keep, std::vector<Ref<MeshRenderer>>& hidden) {
    // Returning here leaves out the whole subtree of `keep`, not just that object.
    if (!root || root == keep) return;
    for (MeshRenderer* r : root->GetComponents<MeshRenderer>())
        if (r->enabled()) {
            r->SetEnabled(false);
            hidden.push_back(r);
        }
    Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i) HideRenderers(t->GetChild(i)->gameObject(), keep, hidden);
}

void ShowRenderers(std::vector<Ref<MeshRenderer>>& hidden) {
    // Renderers destroyed since they were hidden read as null and are skipped.
    for (auto& r : hidden)
        if (MeshRenderer* m = r.Get()) m->SetEnabled(true);
    hidden.clear();
}

void SetOwnColliders(GameObject* go, bool enabled) {
    if (!go) return;
    for (Collider* c : go->GetComponents<Collider>()) c->SetEnabled(enabled);
}

}  // namespace game
