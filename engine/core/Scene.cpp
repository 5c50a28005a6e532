#include "engine/core/Scene.h"

#include <algorithm>
#include <map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

void Scene::AddRoot(GameObject* go, int index) {
    if (index < 0 || index > rootCount()) roots_.push_back(go);
    else roots_.insert(roots_.begin() + index, go);
}
void Scene::RemoveRoot(GameObject* go) {
    auto it = std::find(roots_.begin(), roots_.end(), go);
    if (it != roots_.end()) roots_.erase(it);
}
int Scene::RootIndex(const GameObject* go) const {
    auto it = std::find(roots_.begin(), roots_.end(), go);
    return it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin());
}

namespace {
struct SceneState {
    SceneManager::Builder loader;
    std::map<std::string, std::function<void()>> registered;
    std::string pending;
    bool hasPending = false;
    std::map<int, SceneManager::LoadedCallback> callbacks;
    SceneManager::ProgressListener progress;
    std::string loading;  // the scene being built, "" between loads
    int nextId = 1;
};
SceneState& St() {
    static SceneState s;
    return s;
}
}  // namespace

void SceneManager::SetLoader(Builder loader) { St().loader = std::move(loader); }
void SceneManager::Register(const std::string& name, std::function<void()> build) { St().registered[name] = std::move(build); }

void SceneManager::LoadScene(const std::string& name) {
    St().pending = name;
    St().hasPending = true;
}
bool SceneManager::HasPendingLoad() { return St().hasPending; }

void SceneManager::ProcessPendingLoad() {
    if (!St().hasPending) return;
    St().hasPending = false;
    LoadSceneNow(St().pending);
}

bool SceneManager::LoadSceneNow(const std::string& name) {
    // Inside a frame it would destroy the objects being updated; LoadScene waits for the end of the frame.
    RIGSMITH_ASSERT(!Runtime::Get().InFrame(), "LoadSceneNow(\"" + name + "\") inside a frame; use LoadScene");
    SceneState& s = St();
    auto reg = s.registered.find(name);
    if (reg == s.registered.end() && !s.loader) {
        Log::Error("SceneManager", "no scene named \"" + name + "\"");
        return false;
    }
    s.loading = name;
    ReportProgress(0);
    Runtime::Get().ResetScene(name);
    bool ok = true;
    {
        Runtime::ConstructionScope scope;
        if (reg != s.registered.end()) reg->second();
        else ok = s.loader(name);
    }
    ReportProgress(1);
    s.loading.clear();
    if (!ok) {
        Log::Error("SceneManager", "scene \"" + name + "\" could not be loaded");
        return false;
    }
    auto callbacks = s.callbacks;
    for (auto& [id, cb] : callbacks) cb(Runtime::Get().activeScene());
#ifdef __GLIBC__
    // The scene left behind freed its music and atlases (megabytes each) in the middle of the heap, where the
    // allocator keeps them as its own; hand those pages back, or every trip between scenes would add some.
    malloc_trim(0);
#endif
    return true;
}

void SceneManager::SetProgressListener(ProgressListener listener) { St().progress = std::move(listener); }

void SceneManager::ReportProgress(float progress) {
    SceneState& s = St();
    if (s.progress && !s.loading.empty()) s.progress(s.loading, progress < 0 ? 0 : progress > 1 ? 1 : progress);
}

Scene* SceneManager::GetActiveScene() { return &Runtime::Get().activeScene(); }

int SceneManager::AddSceneLoaded(LoadedCallback cb) {
    int id = St().nextId++;
    St().callbacks[id] = std::move(cb);
    return id;
}
void SceneManager::RemoveSceneLoaded(int id) { St().callbacks.erase(id); }

}  // namespace engine
