#pragma once
// Everything a handle can point at: game objects and components. A slot table maps a handle's index and
// generation to the live object, so a handle to a destroyed object reads as null from then on.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ObjectId {
    uint32_t index = 0;  // 0 = null
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId GetId() const { return id_; }
    // Set by Destroy(); the object still answers until the end of the frame.
    bool IsMarkedForDestroy() const { return markedForDestroy_; }

    static Object* Lookup(ObjectId id);
    static size_t LiveCount();

protected:
    friend class Runtime;
    bool markedForDestroy_ = false;

private:
    ObjectId id_;
};

}  // namespace engine
