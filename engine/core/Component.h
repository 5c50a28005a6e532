#pragma once
#include <string>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Reflector;
class Collider;
struct Collision;

// The identity of one component type. A lookup of a final type compares these instead of casting:
// libstdc++'s dynamic_cast compares type names with strcmp at every step of its walk, and the interface looks
// components up hundreds of times a frame.
struct ComponentKind {};

// Declares the type name, the kind and the empty-copy factory every component type needs for loading and
// Instantiate.
#define RIGSMITH_COMPONENT(T)                                                       \
public:                                                                             \
    static constexpr const char* kTypeName = #T;                                    \
    const char* TypeName() const override { return kTypeName; }                     \
    ::engine::Component* NewEmpty() const override { return new T(); }              \
    using KindOwner = T;                                                            \
    static inline const ::engine::ComponentKind kTypeKind{};                        \
    const ::engine::ComponentKind* TypeKind() const override { return &kTypeKind; } \
                                                                                    \
private:

// A final component type that declared itself: an object's component is one exactly when their kinds match.
template <class T>
concept ExactComponentKind = std::is_final_v<T> && requires {
    typename T::KindOwner;
    requires std::is_same_v<typename T::KindOwner, T>;
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    virtual const char* TypeName() const = 0;
    virtual Component* NewEmpty() const = 0;
    virtual const ComponentKind* TypeKind() const = 0;
    // Fields visited here are loaded from templates, copied by Instantiate and written to state dumps.
    virtual void Reflect(Reflector&) {}
    // Called on a fresh copy after the reflected fields were copied, before Awake; for state that is not a
    // plain field (meshes, shapes).
    virtual void OnCopied(const Component& /*source*/) {}

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Lifecycle, in the order the runtime calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics callbacks, run after each physics step.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnJointBreak(float /*breakForce*/) {}

    // Runs `r` now until its first wait; it stops when this component is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();

    // Component lookups forwarded to the owner.
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

private:
    friend class GameObject;
    friend class Runtime;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    int updateIndex_ = -1;        // position in the runtime's update list
};

}  // namespace engine
