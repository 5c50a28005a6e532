#pragma once
// Where a finger on the screen began: on an on-screen control (a drive button, a stick, a panel of the game
// screen) or on the free screen over the world. A finger holding Forward must not count as a second finger of
// the camera stick or of a pinch.
#include "engine/platform/Input.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

// The UI object the touch was pressed on; null when it began on the free screen (the world or nothing).
engine::GameObject* ControlUnderTouch(const engine::Touch& touch);

// Whether the touch is still on the screen (it did not end or get cancelled this frame).
inline bool TouchHeld(const engine::Touch& touch) {
    return touch.phase != engine::TouchPhase::Ended && touch.phase != engine::TouchPhase::Canceled;
}

}  // namespace game
