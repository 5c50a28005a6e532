#pragma once
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

// A platform service woken at its place in the frame (physics, input, renderer, sound).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnInput() {}
    virtual void OnFixedStep(float /*dt*/) {}  // after FixedUpdate: step and callbacks
    virtual void OnRender() {}
    virtual void OnEndOfFrame() {}
    virtual void OnSceneUnloading() {}
};

// Owns every object and runs the lifecycle. One per process.
class Runtime {
public:
    static Runtime& Get();

    void AddSystem(EngineSystem* s);
    void RemoveSystem(EngineSystem* s);

    // One frame of length dt in the order: input, starts, fixed steps, Update, routines, LateUpdate, render,
    // end-of-frame routines, deferred destruction, scene change.
    void Frame(float dt);
    bool InFrame() const { return inFrame_; }  // between the input phase and the end-of-frame destruction

    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return persistent_; }
    void ResetScene(const std::string& name);  // destroys the active scene's objects and starts an empty one

    // Objects created inside a construction scope wake up when the outermost scope ends, after their fields
    // are set (template loading, Instantiate).
    struct ConstructionScope {
        ConstructionScope();
        ~ConstructionScope();
    };

    size_t objectCount() const { return objects_.size(); }
    size_t updateListSize() const { return updateList_.size(); }

    // Internal hooks used by GameObject, Component and Transform.
    GameObject* NewGameObject(const std::string& name, Scene* scene);
    void OnComponentAdded(Component* c);
    void OnActiveChanged(GameObject* go, bool wasActiveInHierarchy);
    void OnEnabledChanged(Component* c);
    void DestroyLater(Object* o, float delay);
    void DestroyNow(Object* o);
    void MoveToPersistent(GameObject* go);
    void ProcessDestroys();
    void RunStarts();
    void Shutdown();  // destroys everything

private:
    Runtime();
    void Awaken(GameObject* go);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void DestroyGameObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void AwaitConstruction(GameObject* go);
    void Unlist(Component* c);  // routines stopped and out of the lists, with no callback
    void DropFromLists(Component* c);  // out of the update and start lists, nothing else
    enum class UpdateKind { Fixed, Update, Late };  // FixedUpdate, Update, LateUpdate
    void CallUpdates(UpdateKind kind);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> updateList_;  // enabled components of active objects, in enable order
    bool updateListHoles_ = false;
    bool inFrame_ = false;  // a frame never starts inside another
    std::vector<Component*> startQueue_;
    struct PendingDestroy {
        ObjectId id;
        double time;
    };
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<EngineSystem*> systems_;
    std::unique_ptr<Scene> active_;
    Scene persistent_{"DontDestroyOnLoad"};
    int constructionDepth_ = 0;
    std::vector<ObjectId> constructed_;
    double fixedAccumulator_ = 0;
};

}  // namespace engine
