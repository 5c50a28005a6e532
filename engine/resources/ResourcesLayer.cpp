#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {
bool InitResources(App& app) {
    const std::string& dir = app.options().resourcesDir;
    Resources::SetRoot(dir.empty() ? Resources::DefaultRoot() : dir);
    Resources::InstallSceneLoader();
    return true;
}

void ShutdownResources(App&) {
    Resources::ClearCache();
    SceneManager::SetLoader({});
}
}  // namespace

void RegisterResourcesLayer() { App::AddLayer({"resources", InitResources, ShutdownResources, -90}); }

}  // namespace engine
