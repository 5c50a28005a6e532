#pragma once
// Hiding an object's look while it stays in the scene (an exploded bomb or rocket) and showing it again on reset:
// only the renderers that were shown are hidden, so parts the object keeps hidden stay hidden.
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace game {

// Hides every shown renderer of `root` and its children, except those under `keep` (the explosion effect),
// and adds them to `hidden`.
void HideRenderers(engine::GameObject* root, const engine::GameObject* keep,
                   std::vector<engine::Ref<engine::MeshRenderer>>& hidden);
// Shows what HideRenderers hid and forgets it.
void ShowRenderers(std::vector<engine::Ref<engine::MeshRenderer>>& hidden);
// Switches every collider on the object itself.
void SetOwnColliders(engine::GameObject* go, bool enabled);

}  // namespace game
