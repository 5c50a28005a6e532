#pragma once
// Object trees back to the JSON that ObjectReader reads: level authoring, state dumps, round trips.
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace engine {

// One object and its children; references inside the tree are written "@a/b" from `go`.
Json WriteObject(const GameObject* go);
// {"name", "objects"} of a scene; references written "@Root/a/b".
Json WriteScene(const Scene& scene);

}  // namespace engine
