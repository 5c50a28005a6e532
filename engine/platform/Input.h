#pragma once
// What the player presses, touches and types, as the game polls it every frame. Every source goes through one
// event queue: the window backend and scripted runs push events, and the input phase of the next frame (the
// first step of the frame) applies them, so "went down this frame" means the same thing headless and in a
// window. Positions are in pixels with the origin at the bottom-left corner of the screen.
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class KeyCode {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Space, Escape, Return, Backspace, Tab, Delete, Home, End,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

// "W", "Space", "Up" / "UpArrow", "Escape", "Return" / "Enter", "0".."9" / "Alpha0".. ; KeyCode::None if unknown.
KeyCode KeyCodeFromName(const std::string& name);
const char* KeyCodeName(KeyCode k);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};
    Vec2 deltaPosition{0.0f};  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

enum class PointerAction { Down, Move, Up };
enum class TouchAction { Down, Move, Up, Cancel };

class Input {
public:
    // Keys, held and edges of this frame.
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    static bool anyKey();
    static bool anyKeyDown();

    // Mouse buttons 0 = left, 1 = right, 2 = middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vec2 mousePosition();

    // The pointer: the left mouse button, or the first finger that touched an empty screen (it stays the
    // pointer until it lifts, even when other fingers come and go).
    static bool pointerDown();
    static bool pointerHeld();
    static bool pointerUp();
    static Vec2 pointerPosition();
    static int pointerFingerId();  // -1 while the mouse is the pointer

    // Touches of this frame in the order they began; a touch that ended this frame is still listed with
    // phase Ended or Canceled and is gone the next frame.
    static int touchCount();
    static Touch GetTouch(int index);  // a default touch when out of range
    static const std::vector<Touch>& touches();

    // The "Mouse ScrollWheel" axis: +0.1 per notch away from the player, summed over this frame.
    static float mouseScrollDelta();
    // "Horizontal" (A/D, left/right arrows), "Vertical" (S/W, down/up arrows): -1, 0 or 1; "Mouse ScrollWheel".
    static float GetAxisRaw(const std::string& axis);
    static float GetAxis(const std::string& axis) { return GetAxisRaw(axis); }

    // Text typed this frame, UTF-8; a backspace adds '\b', Return adds '\n'.
    static const std::string& inputString();

    // Injection: the window backend, scripted runs and tests push events here; they take effect in the next
    // input phase, in the order pushed.
    static void InjectPointer(PointerAction action, Vec2 position, int button = 0);
    static void InjectMouseMove(Vec2 position) { InjectPointer(PointerAction::Move, position); }
    static void InjectKey(KeyCode key, bool down);
    static void InjectTouch(int fingerId, TouchAction action, Vec2 position);
    static void InjectWheel(float notches);
    static void InjectText(const std::string& utf8);
    // Drops every held key, button and touch at the next input phase (the window lost focus).
    static void InjectReleaseAll();

    // Called at the start of every input phase with the number of the frame being started (Time::frameCount),
    // before the queue is applied; scripted runs feed their events here. Returns an id for RemoveFeeder.
    static int AddFeeder(std::function<void(uint64_t frame)> feeder);
    static void RemoveFeeder(int id);

    // The input phase: forget last frame's edges, run the feeders, apply the queued events. The runtime calls it
    // through the input system; tests without a runtime frame may call it directly.
    static void Update();
    // Makes sure the runtime runs the input phase (idempotent; injection calls it).
    static void Install();
    // Forgets all state and queued events (tests; a new run).
    static void Reset();

    // Whether the on-screen keyboard / text composition is wanted (an input field has focus); the window
    // backend turns it into the platform's text input.
    static void SetTextInputActive(bool active);
    static bool textInputActive();
    static inline std::function<void(bool)> onTextInputActiveChanged;
};

}  // namespace engine
