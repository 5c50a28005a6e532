#include "game/input/TouchOrigin.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"

namespace game {

engine::GameObject* ControlUnderTouch(const engine::Touch& touch) {
    const engine::EventSystem& events = engine::EventSystem::Get();
    const auto& pointers = events.pointers();
    engine::RaycastResult press;
    if (auto it = pointers.find(engine::TouchPointer(touch.fingerId)); it != pointers.end()) {
        press = it->second.pointerPressRaycast;
    } else {
        // A finger that began this frame and has not been through the event system yet: it is pressing here.
        const auto hits = events.RaycastAll(touch.position);
        if (!hits.empty()) press = hits.front();
    }
    return press.isValid() && press.isUi ? press.gameObject.Get() : nullptr;
}

}  // namespace game
