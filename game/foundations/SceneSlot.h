#pragma once
// Scene controllers keep themselves in a static slot so others reach them without a search. The slot is a
// handle: once its component is destroyed (its scene unloaded) it reads as empty and the next one registers.
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

enum class SlotRule {
    DestroyComponent,  // a second instance removes only itself (Building, UIgame, ButtonControl ...)
    DestroyObject,     // a second instance removes its scene object (Localization)
    KeepAcrossScenes,  // the first survives scene changes; later copies remove their scene object (OptionsGame)
};

// Call from Awake. Returns false when another live instance holds the slot; `self` is then being destroyed.
template <class T>
bool RegisterInSlot(engine::Ref<T>& slot, T* self, SlotRule rule = SlotRule::DestroyComponent) {
    T* held = slot.Get();
    if (held && held != self && !held->IsMarkedForDestroy()) {
        if (rule == SlotRule::DestroyComponent) engine::Destroy(self);
        else engine::Destroy(self->gameObject());
        return false;
    }
    slot = self;
    if (rule == SlotRule::KeepAcrossScenes) engine::DontDestroyOnLoad(self->gameObject());
    return true;
}

// Call from OnDestroy: only the holder empties the slot.
template <class T>
void ClearSlot(engine::Ref<T>& slot, const T* self) {
    if (slot.Get() == self) slot.Reset();
}

}  // namespace game
