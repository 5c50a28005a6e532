#pragma once
#include <cstddef>
#include <type_traits>

#include "engine/core/Assert.h"
#include "engine/core/Object.h"

namespace engine {

// A generational handle. Compares equal to nullptr once its target is destroyed; never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? p->GetId() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : id_(other.Id()) {}

    T* Get() const {
        Object* o = Object::Lookup(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }

    // Checked downcast: null when the target is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) {
        return static_cast<const Object*>(a.Get()) == static_cast<const Object*>(b.Get());
    }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

    // Raw id construction; the caller guarantees the type, and a live object of another type trips an assert.
    static Ref FromId(ObjectId id) {
        RIGSMITH_ASSERT(!Object::Lookup(id) || dynamic_cast<T*>(Object::Lookup(id)), "a handle of the wrong type");
        Ref r;
        r.id_ = id;
        return r;
    }

private:
    ObjectId id_;
};

}  // namespace engine
