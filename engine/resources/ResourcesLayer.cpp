/*
 * Starts the resource layer with a root folder, the default one for an empty name; stopping clears
 * the cache and the scene loader.
 */
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"

namespace engine {

void StartResources(const std::string& dir) {
    Resources::SetRoot(dir.empty() ? Resources::DefaultRoot() : dir);
    Resources::InstallSceneLoader();
}

void StopResources() {
    Resources::ClearCache();
    SceneManager::SetLoader({});
}

}  // namespace engine
