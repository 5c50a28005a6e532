#pragma once
// One on-screen hold button: 1 while it is held, 0 otherwise. On desktop a key drives it too.
#include <cstdint>

#include "engine/core/Component.h"
#include "game/foundations/Enums.h"

namespace game {

class ButtonInput : public engine::Component {
    RIGSMITH_COMPONENT(ButtonInput)
public:
    static constexpr float kPressedScale = 1.15f;

    int32_t input = 0;
    ButtonPC buttonPC = ButtonPC::Up;  // the desktop key of this button

    int GetInput() const { return input; }

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // The pointer went down on / came up from this button; wired to the object's event trigger at start.
    void OnPointerDown();
    void OnPointerUp();

    // Whether keys drive the buttons on this platform: desktop builds yes, phone and tablet builds no.
    static bool KeyboardPlatform();
    // Tests of the touch build set 0 (touch) or 1 (desktop); -1 keeps the build's own platform.
    static inline int keyboardPlatformOverride = -1;

private:
    bool pointerHeld_ = false;
};

}  // namespace game
