/*
 * Gives each object a slot in one shared table and resolves handles against it. Construction takes
 * a slot, destruction clears it and raises its generation, and Lookup returns the object only
 * while the handle's generation still matches.
 */
#include "engine/core/Object.h"

#include "engine/core/Assert.h"

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    // Starts at 1, so a default id with generation 0 matches no slot.
    uint32_t generation = 1;
};

struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // slot 0 is the null handle
    std::vector<uint32_t> freeList;
    size_t live = 0;
};

// Never destroyed: objects still alive at process exit must find it.
SlotTable& Table() {
    static SlotTable* table = new SlotTable;
    return *table;
}

}  // namespace

Object::Object() {
    SlotTable& t = Table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
    ++t.live;
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& s = t.slots[id_.index];
    RIGSMITH_ASSERT(s.object == this, "an object's slot holds another object: it was freed twice or overwritten");
    s.object = nullptr;
    // Makes old handles stale: once slot 7 at generation 3 is freed, Lookup of (7, 3) finds 4 and
    // gives null. Wrapping around skips 0.
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    t.freeList.push_back(id_.index);
    --t.live;
}

Object* Object::Lookup(ObjectId id) {
    if (id.index == 0) return nullptr;
    SlotTable& t = Table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace engine
