#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

// A set of root objects in order. The runtime keeps the active scene and one scene of objects that survive
// scene changes.
class Scene {
public:
    explicit Scene(std::string n) : name(std::move(n)) {}
    std::string name;
    const std::vector<GameObject*>& roots() const { return roots_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class Runtime;
    friend class Transform;
    friend class GameObject;
    void AddRoot(GameObject* go, int index = -1);
    void RemoveRoot(GameObject* go);
    int RootIndex(const GameObject* go) const;
    std::vector<GameObject*> roots_;
};

// Loads scenes by name, replacing the current one at the end of the frame.
class SceneManager {
public:
    // Fills an empty scene for a name; false when there is no such scene. Set by the resource layer; code-built
    // scenes can be registered by name too.
    using Builder = std::function<bool(const std::string& name)>;
    static void SetLoader(Builder loader);
    static void Register(const std::string& name, std::function<void()> build);

    static void LoadScene(const std::string& name);  // takes effect at the end of this frame
    static bool LoadSceneNow(const std::string& name);  // replaces the scene at once (start-up, tests)
    static Scene* GetActiveScene();
    static bool HasPendingLoad();
    static void ProcessPendingLoad();

    // How far the load under way has come, 0 when it begins and 1 once its objects are awake; loaders report
    // the steps between as they build. The loading screen listens.
    using ProgressListener = std::function<void(const std::string& name, float progress)>;
    static void SetProgressListener(ProgressListener listener);
    static void ReportProgress(float progress);

    using LoadedCallback = std::function<void(Scene&)>;
    static int AddSceneLoaded(LoadedCallback cb);
    static void RemoveSceneLoaded(int id);
};

}  // namespace engine
