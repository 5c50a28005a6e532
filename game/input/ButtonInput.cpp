#include "game/input/ButtonInput.h"

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/ui/EventTrigger.h"

namespace game {

namespace {
engine::KeyCode KeyOf(ButtonPC k) {
    switch (k) {
        case ButtonPC::Up: return engine::KeyCode::UpArrow;
        case ButtonPC::Down: return engine::KeyCode::DownArrow;
        case ButtonPC::Left: return engine::KeyCode::LeftArrow;
        case ButtonPC::Right: return engine::KeyCode::RightArrow;
        case ButtonPC::W: return engine::KeyCode::W;
        case ButtonPC::S: return engine::KeyCode::S;
        case ButtonPC::A: return engine::KeyCode::A;
        case ButtonPC::D: return engine::KeyCode::D;
    }
    return engine::KeyCode::None;
}
}  // namespace

void ButtonInput::Reflect(engine::Reflector& r) { r("input", input)("buttonPC", buttonPC); }

bool ButtonInput::KeyboardPlatform() {
    if (keyboardPlatformOverride >= 0) return keyboardPlatformOverride != 0;
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
    return false;
#else
    return true;
#endif
}

void ButtonInput::Start() {
    auto* trigger = GetComponent<engine::EventTrigger>();
    if (!trigger) trigger = gameObject()->AddComponent<engine::EventTrigger>();
    engine::Ref<ButtonInput> self(this);
    trigger->Add(engine::EventTriggerType::PointerDown).AddListener([self](engine::PointerEventData*) {
        if (ButtonInput* b = self.Get()) b->OnPointerDown();
    });
    trigger->Add(engine::EventTriggerType::PointerUp).AddListener([self](engine::PointerEventData*) {
        if (ButtonInput* b = self.Get()) b->OnPointerUp();
    });
}

void ButtonInput::OnPointerDown() {
    pointerHeld_ = true;
    input = 1;
    transform()->SetLocalScale({kPressedScale, kPressedScale, 0});
}

void ButtonInput::OnPointerUp() {
    pointerHeld_ = false;
    input = 0;
    transform()->SetLocalScale({1, 1, 0});
}

void ButtonInput::OnDisable() {
    // A hidden button is released, and shows at rest when it comes back.
    pointerHeld_ = false;
    input = 0;
    transform()->SetLocalScale({1, 1, 0});
}

void ButtonInput::Update() {
    if (!KeyboardPlatform()) return;
    // On desktop the key drives the button. A mouse press on the button still counts while it is held: with the
    // key alone deciding, the on-screen buttons would be dead under a mouse.
    input = (engine::Input::GetKey(KeyOf(buttonPC)) || pointerHeld_) ? 1 : 0;
}

}  // namespace game
