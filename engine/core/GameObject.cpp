/*
 * Implements scene objects: their creation, lookup by name, active state and component list. An
 * object caches whether it and all its ancestors are active, and SetActive refreshes that cache
 * down the tree before telling the runtime. Registration, destruction and moves between scenes are
 * handed to the runtime.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace engine {

GameObject::GameObject(std::string n) : name(std::move(n)) { transform_.gameObject_ = this; }

GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    GameObject* go = Runtime::Get().NewGameObject(name, nullptr);
    if (parent) go->transform()->SetParent(parent, false);
    return go;
}

GameObject* GameObject::Find(const std::string& name) {
    auto search = [&](const Scene& s) -> GameObject* {
        std::vector<const Transform*> stack;
        // Pushed in reverse so that the first root is popped first; children are pushed the same
        // way, which makes the search depth first in sibling order.
        for (auto it = s.roots().rbegin(); it != s.roots().rend(); ++it) stack.push_back((*it)->transform());
        while (!stack.empty()) {
            const Transform* t = stack.back();
            stack.pop_back();
            GameObject* go = t->gameObject();
            // Skipping an object here also skips everything below it, since its children are never
            // pushed.
            if (!go->activeInHierarchy() || go->IsMarkedForDestroy()) continue;
            if (go->name == name) return go;
            for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
        }
        return nullptr;
    };
    if (GameObject* g = search(Runtime::Get().activeScene())) return g;
    return search(Runtime::Get().persistentScene());
}

void GameObject::SetLayer(int layer) {
    // Files are checked where they are read (a bad layer there is a content fault); here only code sets it.
    RIGSMITH_ASSERT(layer >= 0 && layer < 32,
                    "layer " + std::to_string(layer) + " on \"" + name + "\"; layers are 0..31");
    // Where asserts are compiled out, a bad layer lands on the nearest valid one: 40 becomes 31
    // and -1 becomes 0.
    layer_ = std::clamp(layer, 0, 31);
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* p = transform_.parent();
    // Reads the parent's cached flag, so a parent must be refreshed before its children; the
    // recursion keeps that order.
    activeInHierarchy_ = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
    for (Transform* c : transform_.children_) c->gameObject()->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    const bool was = activeInHierarchy_;
    activeSelf_ = value;
    RefreshActiveInHierarchy();
    // Under an inactive parent only activeSelf_ changes, so the runtime hears nothing.
    if (was != activeInHierarchy_) Runtime::Get().OnActiveChanged(this, was);
}

Component* GameObject::Attach(Component* c) {
    // The owner link and the list entry are in place before the runtime hears of the component, so
    // its callbacks can already use both.
    c->gameObject_ = this;
    components_.emplace_back(c);
    ++componentsVersion_;
    Runtime::Get().OnComponentAdded(c);
    return c;
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
    Component* c = ComponentRegistry::Create(typeName);
    return c ? Attach(c) : nullptr;
}

void GameObject::RemoveComponent(Component* c) {
    auto it = std::find_if(components_.begin(), components_.end(), [c](auto& p) { return p.get() == c; });
    if (it != components_.end()) components_.erase(it);
    ++componentsVersion_;
}

void Destroy(Object* o, float delay) {
    // A null object passes this check, as the cast yields null, and is then ignored.
    RIGSMITH_ASSERT(!dynamic_cast<Transform*>(o), "a Transform cannot be destroyed; destroy its GameObject");
    if (o) Runtime::Get().DestroyLater(o, delay);
}
void DestroyImmediate(Object* o) {
    RIGSMITH_ASSERT(!dynamic_cast<Transform*>(o), "a Transform cannot be destroyed; destroy its GameObject");
    if (o) Runtime::Get().DestroyNow(o);
}
void DontDestroyOnLoad(GameObject* go) {
    // Moves the root, so the whole tree around the object is kept along with it.
    if (go) Runtime::Get().MoveToPersistent(go->transform()->root()->gameObject());
}

}  // namespace engine
