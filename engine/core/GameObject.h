#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    // A new empty object at the root of the active scene (or under `parent`, keeping local pose zero).
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    // First active object of that name in the loaded scenes.
    static GameObject* Find(const std::string& name);

    ~GameObject() override;

    std::string name;

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    Scene* scene() const { return scene_; }

    int layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(Attach(new T(std::forward<Args>(args)...)));
    }
    Component* AddComponentByName(const std::string& typeName);  // null when unknown
    Component* AddComponentInstance(std::unique_ptr<Component> c) { return Attach(c.release()); }

    template <class T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, Transform>) return const_cast<Transform*>(&transform_);
        for (auto& c : components_)
            if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = As<T>(c.get())) out.push_back(t);
        return out;
    }
    // `c` as a T, or null.
    template <class T>
    static T* As(Component* c) {
        if constexpr (ExactComponentKind<T>) return c->TypeKind() == &T::kTypeKind ? static_cast<T*>(c) : nullptr;
        else return dynamic_cast<T*>(c);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added or removed: a lookup kept by a component stays good while it holds.
    uint64_t componentsVersion() const { return componentsVersion_; }

private:
    friend class Runtime;
    friend class Transform;
    friend class Scene;
    explicit GameObject(std::string n);
    Component* Attach(Component* c);
    void RemoveComponent(Component* c);  // frees it
    void RefreshActiveInHierarchy();

    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    uint64_t componentsVersion_ = 0;
    Scene* scene_ = nullptr;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool awaitsConstruction_ = false;  // in the runtime's list of objects to wake when construction ends
    size_t ownerIndex_ = 0;  // slot in the runtime's ownership list
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (int i = 0; i < transform_.childCount(); ++i)
        if (T* t = transform_.GetChild(i)->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (auto& c : components_)
        if (auto* t = As<T>(c.get())) out.push_back(t);
    for (int i = 0; i < transform_.childCount(); ++i) {
        auto sub = transform_.GetChild(i)->gameObject()->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject()->template GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

// Object lifetime, as the game's rules use it.
void Destroy(Object* o, float delaySeconds = 0.0f);  // at the end of the frame (or after the delay)
template <class T> void Destroy(const Ref<T>& r, float delaySeconds = 0.0f) { Destroy(r.Get(), delaySeconds); }
void DestroyImmediate(Object* o);
void DontDestroyOnLoad(GameObject* go);

// A deep copy of `original` and its children; references inside the copied tree point into the copy.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool instantiateInWorldSpace = false);
GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* originalComponent, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(originalComponent->gameObject(), parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}

}  // namespace engine
