/*
 * Runs the life of game objects and their components, from creation and waking through per-frame
 * calls to destruction. A component gets Awake, then ActivateComponent lists it for updates,
 * queues its Start and calls OnEnable; CallUpdates passes over it until RunStarts has started it.
 * Callbacks may destroy or switch off objects at will, so many walks keep ObjectIds and look them
 * up again afterwards. Frame fixes the order of the phases, and DestroyLater only queues work that
 * ProcessDestroys carries out near the frame's end.
 */
#include "engine/core/Runtime.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// Never destroyed: tearing objects down during static destruction would call into layers already gone.
// App::Shutdown (or a test's Runtime::Get().Shutdown()) is where objects are destroyed in order.
Runtime& Runtime::Get() {
    static Runtime* r = new Runtime;
    return *r;
}

Runtime::Runtime() : active_(std::make_unique<Scene>("Untitled")) {}

// A system added twice is kept once, so each hook reaches it once per phase, in the order systems
// were added. The list holds bare pointers and owns nothing.
void Runtime::AddSystem(EngineSystem* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void Runtime::RemoveSystem(EngineSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

Runtime::ConstructionScope::ConstructionScope() { ++Get().constructionDepth_; }
Runtime::ConstructionScope::~ConstructionScope() {
    Runtime& r = Get();
    // Inner scopes only count down. The depth is already zero when waking starts, so a component
    // added by an Awake below is woken at once by OnComponentAdded.
    if (--r.constructionDepth_ > 0) return;
    // Wake the constructed objects in creation order; an object may have been destroyed meanwhile.
    std::vector<ObjectId> ids;
    // Swapping leaves constructed_ empty, so a scope opened inside one of these callbacks gathers
    // and wakes its own objects.
    ids.swap(r.constructed_);
    // All flags are cleared before the first wake-up; otherwise OnActiveChanged, triggered by one
    // object's Awake, would skip objects later in the list.
    for (ObjectId id : ids)
        if (auto* go = static_cast<GameObject*>(Object::Lookup(id))) go->awaitsConstruction_ = false;
    for (ObjectId id : ids)
        if (auto* go = static_cast<GameObject*>(Object::Lookup(id))) {
            // An inactive object sleeps on with its flag cleared, and OnActiveChanged wakes it
            // when it is switched on.
            if (go->activeInHierarchy()) r.Awaken(go);
        }
}

GameObject* Runtime::NewGameObject(const std::string& name, Scene* scene) {
    auto* go = new GameObject(name);
    // ownerIndex_ must match the object's slot in objects_; DestroyGameObjectNow uses it to find
    // the owner without a search.
    go->ownerIndex_ = objects_.size();
    objects_.emplace_back(go);
    go->scene_ = scene ? scene : active_.get();
    go->scene_->AddRoot(go);
    if (constructionDepth_ > 0) AwaitConstruction(go);
    return go;
}

void Runtime::AwaitConstruction(GameObject* go) {
    if (go->awaitsConstruction_) return;
    go->awaitsConstruction_ = true;
    constructed_.push_back(go->GetId());
}

void Runtime::Awaken(GameObject* go) {
    // Components added during a callback are handled by OnComponentAdded; walk by index.
    const ObjectId goId = go->GetId();
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        // Taken before Awake, which may free the component and leave c dangling.
        const ObjectId cid = c->GetId();
        if (!c->awoken_) {
            // Set before the call, so that an Awake which changes enabled_ is already served by
            // OnEnabledChanged. That may activate the component early, hence the enabledCalled_
            // test below.
            c->awoken_ = true;
            c->Awake();
        }
        if (!Object::Lookup(goId) || !go->activeInHierarchy()) return;
        if (Object::Lookup(cid) && c->enabled_ && !c->enabledCalled_) ActivateComponent(c);
        if (!Object::Lookup(goId) || !go->activeInHierarchy()) return;
    }
}

void Runtime::OnComponentAdded(Component* c) {
    if (dynamic_cast<Transform*>(c)) return;
    GameObject* go = c->gameObject();
    if (constructionDepth_ > 0) {
        AwaitConstruction(go);  // woken when the scope ends, also when the object is older than the scope
        return;
    }
    if (!go->activeInHierarchy()) return;
    const ObjectId cid = c->GetId();
    c->awoken_ = true;
    c->Awake();
    if (Object::Lookup(cid) && c->enabled_ && go->activeInHierarchy() && !c->enabledCalled_) ActivateComponent(c);
}

void Runtime::ActivateComponent(Component* c) {
    // Flag and lists are settled before OnEnable, so a callback that disables the component again
    // finds everything in place to undo. A component enabled anew joins the end of the update
    // list, and started_ keeps it from a second Start.
    c->enabledCalled_ = true;
    c->updateIndex_ = static_cast<int>(updateList_.size());
    updateList_.push_back(c);
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        startQueue_.push_back(c);
    }
    c->OnEnable();
}

void Runtime::DeactivateComponent(Component* c) {
    // Cleared before OnDisable, so a nested call does not deactivate it twice. A component
    // switched off before its Start loses its place in the queue and is queued again by the next
    // activation.
    c->enabledCalled_ = false;
    DropFromLists(c);
    c->OnDisable();
}

void Runtime::Unlist(Component* c) {
    RoutineScheduler::Get().StopAll(c->GetId());
    DropFromLists(c);
}

void Runtime::DropFromLists(Component* c) {
    if (c->updateIndex_ >= 0) {
        // The slot is blanked, not erased, because CallUpdates may be walking the list and the
        // other components' updateIndex_ values must stay true. Dropping B from [A, B, C] leaves
        // [A, null, C].
        updateList_[static_cast<size_t>(c->updateIndex_)] = nullptr;
        updateListHoles_ = true;
        c->updateIndex_ = -1;
    }
    if (c->startQueued_) {
        std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
        c->startQueued_ = false;
    }
}

// Lists a parent before its children, so a reverse walk meets the children first.
static void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) CollectSubtree(t->GetChild(i)->gameObject(), out);
}

void Runtime::OnActiveChanged(GameObject* go, bool wasActive) {
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    std::vector<ObjectId> ids;
    for (GameObject* g : subtree) ids.push_back(g->GetId());
    if (!wasActive) {
        for (ObjectId id : ids) {
            auto* g = static_cast<GameObject*>(Object::Lookup(id));
            // An object may be off by its own setting, or an earlier callback in this loop may
            // have switched it off again.
            if (!g || !g->activeInHierarchy()) continue;
            if (g->awaitsConstruction_) continue;
            Awaken(g);
        }
    } else {
        for (ObjectId id : ids) {
            auto* g = static_cast<GameObject*>(Object::Lookup(id));
            if (!g || g->activeInHierarchy()) continue;
            for (size_t i = 0; i < g->components_.size(); ++i) {
                Component* c = g->components_[i].get();
                // Stopped even for disabled components, since DeactivateComponent itself does not
                // stop routines.
                RoutineScheduler::Get().StopAll(c->GetId());
                if (c->enabledCalled_) DeactivateComponent(c);
                if (!Object::Lookup(id)) break;
            }
        }
    }
}

void Runtime::OnEnabledChanged(Component* c) {
    GameObject* go = c->gameObject();
    // Before Awake a change of enabled_ is merely recorded; Awaken reads it when the object wakes.
    if (!go || !go->activeInHierarchy() || !c->awoken_) return;
    if (c->enabled_ && !c->enabledCalled_) ActivateComponent(c);
    else if (!c->enabled_ && c->enabledCalled_) DeactivateComponent(c);
}

void Runtime::DestroyLater(Object* o, float delay) {
    // Without a delay the object counts as marked at once, though it exists until ProcessDestroys
    // runs. With one it stays unmarked until it is due: at time 10 a delay of 2 gives 12.
    if (delay <= 0.0f) o->markedForDestroy_ = true;
    destroyQueue_.push_back({o->GetId(), Time::time + std::max(0.0f, delay)});
}

void Runtime::DestroyNow(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) DestroyGameObjectNow(go);
    else if (dynamic_cast<Transform*>(o)) Log::Error("Runtime", "a Transform cannot be destroyed; destroy its GameObject");
    else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
}

void Runtime::DestroyComponentNow(Component* c) {
    const ObjectId id = c->GetId();
    c->markedForDestroy_ = true;
    RoutineScheduler::Get().StopAll(id);
    if (c->enabledCalled_) DeactivateComponent(c);
    // OnDisable may have destroyed the component through a nested call; the same goes for
    // OnDestroy below.
    if (!Object::Lookup(id)) return;
    if (c->awoken_) c->OnDestroy();
    if (!Object::Lookup(id)) return;
    // Repeated because OnDestroy may have started routines or enabled the component again, and the
    // lists hold bare pointers.
    Unlist(c);
    c->gameObject()->RemoveComponent(c);
}

void Runtime::DestroyGameObjectNow(GameObject* go) {
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // A callback that destroys the same object again ends here instead of recursing.
    if (go->destroying_) return;
    std::vector<ObjectId> ids;
    for (GameObject* g : subtree) {
        ids.push_back(g->GetId());
        g->markedForDestroy_ = true;
        g->destroying_ = true;
    }
    // Callbacks first, while every object of the tree still answers.
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(Object::Lookup(id));
        if (!g) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            c->markedForDestroy_ = true;
            RoutineScheduler::Get().StopAll(c->GetId());
            if (c->enabledCalled_) DeactivateComponent(c);
        }
    }
    // A separate pass, so OnDisable has run throughout the tree before the first OnDestroy.
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(Object::Lookup(id));
        if (!g) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->awoken_ && !dynamic_cast<Transform*>(c)) {
                c->awoken_ = false;  // OnDestroy once
                c->OnDestroy();
            }
            Unlist(c);
        }
    }
    go->transform()->DetachFromParent();
    // Free the tree as it stands now, deepest objects first. An OnDestroy may have moved objects out of it
    // (they live on) or made new ones inside it (freed with it, never called back).
    subtree.clear();
    CollectSubtree(go, subtree);
    for (ObjectId id : ids)
        if (auto* g = static_cast<GameObject*>(Object::Lookup(id));
            g && std::find(subtree.begin(), subtree.end(), g) == subtree.end()) {
            // Objects moved out get their marks back off; with destroying_ still set, a later
            // destroy would return early.
            g->destroying_ = false;
            g->markedForDestroy_ = false;
            for (auto& c : g->components_) c->markedForDestroy_ = false;
        }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        const size_t index = g->ownerIndex_;
        if (index >= objects_.size() || objects_[index].get() != g) continue;
        std::unique_ptr<GameObject> owned = std::move(objects_[index]);
        // The last object fills the gap, so removal costs the same at any size: freeing B from [A,
        // B, C, D] leaves [A, D, C], with D's index now 1.
        if (index != objects_.size() - 1) {
            objects_[index] = std::move(objects_.back());
            objects_[index]->ownerIndex_ = index;
        }
        objects_.pop_back();
        // Children are freed before their parent; clear links so nothing walks a freed child.
        owned->transform_.children_.clear();
        owned->transform_.parent_ = nullptr;
        // Components go before the transform and the object itself.
        for (auto& c : owned->components_) Unlist(c.get());
        ++owned->componentsVersion_;
        while (!owned->components_.empty()) owned->components_.pop_back();
    }
}

void Runtime::MoveToPersistent(GameObject* go) {
    if (go->scene_ == &persistent_) return;
    if (go->scene_) go->scene_->RemoveRoot(go);
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // Every object of the tree carries its own scene_, while the scene's root list names just the
    // top one.
    for (GameObject* g : subtree) g->scene_ = &persistent_;
    persistent_.AddRoot(go);
}

void Runtime::ProcessDestroys() {
    // Callbacks may queue further destroys, which are handled in the same call for up to 64
    // rounds. What is left then waits for the next call.
    for (int guard = 0; guard < 64; ++guard) {
        std::vector<ObjectId> due;
        // Entries still waiting move to the front and due ones to the back, both in queue order.
        // The due ones leave the queue before any callback runs, since a callback may append to
        // it.
        auto it = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(),
                                        [](const PendingDestroy& p) { return p.time > Time::time + 1e-6; });
        for (auto j = it; j != destroyQueue_.end(); ++j) due.push_back(j->id);
        destroyQueue_.erase(it, destroyQueue_.end());
        if (due.empty()) return;
        for (ObjectId id : due)
            if (Object* o = Object::Lookup(id)) DestroyNow(o);
    }
}

void Runtime::RunStarts() {
    // The size is read anew each time, so components queued by a Start are started in this same
    // pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        c->startQueued_ = false;
        startQueue_[i] = nullptr;
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
    startQueue_.clear();
}

void Runtime::CallUpdates(UpdateKind kind) {
    // The count is fixed up front: components enabled during this pass get their first call in a
    // later one.
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (!c || !c->started_) continue;
        switch (kind) {
            case UpdateKind::Fixed: c->FixedUpdate(); break;
            case UpdateKind::Update: c->Update(); break;
            case UpdateKind::Late: c->LateUpdate(); break;
        }
    }
    // Holes are closed only after the walk, as shifting entries during it would skip some. [A,
    // null, C] becomes [A, C] and C's index drops from 2 to 1.
    if (updateListHoles_) {
        updateListHoles_ = false;
        size_t w = 0;
        for (size_t r = 0; r < updateList_.size(); ++r)
            if (Component* c = updateList_[r]) {
                c->updateIndex_ = static_cast<int>(w);
                updateList_[w++] = c;
            }
        updateList_.resize(w);
    }
}

void Runtime::Frame(float dt) {
    RIGSMITH_ASSERT(!inFrame_, "Runtime::Frame was called from inside a frame (a component, routine or callback)");
    inFrame_ = true;
    ++Time::frameCount;
    Time::deltaTime = dt;
    Time::time += dt;
    Time::realtimeSinceStartup += dt;

    for (EngineSystem* s : systems_) s->OnInput();
    RunStarts();

    // With 0.02 steps and an empty accumulator, a frame of 1 second adds 0.3333, giving 16 steps
    // and about 0.0133 carried over. Time::time still advances by the full second.
    fixedAccumulator_ += std::min(dt, Time::maximumDeltaTime);
    const double fixedDt = Time::fixedDeltaTime;
    // The small tolerance keeps rounding from delaying a step that is due.
    while (fixedAccumulator_ + 1e-7 >= fixedDt) {
        fixedAccumulator_ -= fixedDt;
        ++Time::fixedStepCount;
        Time::fixedTime += fixedDt;
        Time::inFixedStep = true;
        Time::deltaTime = Time::fixedDeltaTime;
        // Components enabled by the previous step get their Start before this step's FixedUpdate.
        RunStarts();
        CallUpdates(UpdateKind::Fixed);
        for (EngineSystem* s : systems_) s->OnFixedStep(Time::fixedDeltaTime);
        RoutineScheduler::Get().RunFixedStep();
        Time::inFixedStep = false;
    }
    Time::deltaTime = dt;

    RunStarts();
    CallUpdates(UpdateKind::Update);
    RoutineScheduler::Get().RunUpdate();
    CallUpdates(UpdateKind::Late);
    for (EngineSystem* s : systems_) s->OnRender();
    RoutineScheduler::Get().RunEndOfFrame();
    for (EngineSystem* s : systems_) s->OnEndOfFrame();
    ProcessDestroys();
    // Must be cleared before the pending load, because LoadSceneNow asserts that no frame is
    // running.
    inFrame_ = false;
    SceneManager::ProcessPendingLoad();
}

void Runtime::ResetScene(const std::string& name) {
    // Systems hear of the unloading while the scene's objects still exist.
    for (EngineSystem* s : systems_) s->OnSceneUnloading();
    while (!active_->roots_.empty()) DestroyGameObjectNow(active_->roots_.back());
    // The Scene object is kept and renamed, so references from activeScene() stay valid across
    // loads.
    active_->name = name;
}

void Runtime::Shutdown() {
    ResetScene("Untitled");
    while (!persistent_.roots_.empty()) DestroyGameObjectNow(persistent_.roots_.back());
    // Objects created by OnDestroy callbacks during shutdown.
    while (!active_->roots_.empty()) DestroyGameObjectNow(active_->roots_.back());
    RoutineScheduler::Get().StopEverything();
    destroyQueue_.clear();
    startQueue_.clear();
    // Leftover time must not cause a fixed step in a later run within the same process.
    fixedAccumulator_ = 0;
}

}  // namespace engine
