/*
 * Collects input events in a queue and turns them into a per-frame picture of keys, mouse,
 * touches, wheel and text. The Inject calls only queue; Update, run by the engine's input phase,
 * clears last frame's edges, runs the feeders and then applies the queue in order. The getters
 * read the resulting state, so their answers change only when Update or Reset runs. The mouse and
 * the first finger down also share one pointer, which belongs to one of them at a time.
 */
#include "engine/platform/Input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

constexpr int kKeys = static_cast<int>(KeyCode::Count);
constexpr int kButtons = 3;

struct KeyEvent {
    KeyCode key;
    bool down;
};
struct PointerEvent {
    PointerAction action;
    Vec2 position;
    int button;
};
struct TouchEvent {
    int fingerId;
    TouchAction action;
    Vec2 position;
};
struct WheelEvent {
    float notches;
};
struct TextEvent {
    std::string text;
};
struct ReleaseAllEvent {};
using Event = std::variant<KeyEvent, PointerEvent, TouchEvent, WheelEvent, TextEvent, ReleaseAllEvent>;

// The state of one button and its changes in this frame. A press and release within one frame
// leave held false but both down and up true, so a quick tap is not lost.
struct Edge {
    bool held = false, down = false, up = false;
    void Press() {
        // A repeated press of a held key, such as the system's key repeat, gives no second down
        // edge.
        if (!held) down = true;
        held = true;
    }
    void Release() {
        if (held) up = true;
        held = false;
    }
    void NewFrame() { down = up = false; }
};

struct State {
    std::array<Edge, kKeys> keys{};
    std::array<Edge, kButtons> buttons{};
    Vec2 mouse{0.0f};
    Edge pointer;
    // The finger that owns the pointer, or -1 for the mouse. It outlives the release until the
    // next Update, so that the frame with the up edge still reads the finger's position.
    int pointerFinger = -1;
    std::vector<Touch> touches;
    // Runs parallel to touches by index; whatever adds or drops a touch must do the same here.
    std::vector<Vec2> touchStartOfFrame;  // position of each touch when the frame began, for deltaPosition
    float wheel = 0;
    std::string text;
    std::vector<Event> queue;
    // Callbacks run at each Update before the queue is applied, each with the id that RemoveFeeder
    // takes.
    std::vector<std::pair<int, std::function<void(uint64_t)>>> feeders;
    int nextFeeder = 1;
    bool textInput = false;
};

State& S() {
    static State s;
    return s;
}

class InputSystem final : public EngineSystem {
public:
    void OnInput() override { Input::Update(); }
};

InputSystem& System() {
    static InputSystem system;
    return system;
}

bool ValidKey(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
int Idx(KeyCode k) { return static_cast<int>(k); }

// Ended and cancelled touches stay listed until the next Update but are not found here, so a
// finger id used again within the frame starts a new touch.
Touch* FindTouch(int fingerId) {
    for (Touch& t : S().touches)
        if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

void Apply(const KeyEvent& e) {
    if (!ValidKey(e.key)) return;
    Edge& k = S().keys[Idx(e.key)];
    if (e.down) k.Press();
    else k.Release();
}

void Apply(const PointerEvent& e) {
    State& s = S();
    // The position is taken before the button is checked, so plain moves and events with unknown
    // buttons still move the mouse.
    s.mouse = e.position;
    if (e.action == PointerAction::Move || e.button < 0 || e.button >= kButtons) return;
    Edge& b = s.buttons[e.button];
    if (e.action == PointerAction::Down) b.Press();
    else b.Release();
    if (e.button != 0) return;
    // A finger that owns the pointer keeps it; the mouse takes over only an idle pointer.
    if (e.action == PointerAction::Down && !s.pointer.held) {
        s.pointer.Press();
        s.pointerFinger = -1;
    } else if (e.action == PointerAction::Up && s.pointer.held && s.pointerFinger < 0) {
        s.pointer.Release();
    }
}

void Apply(const TouchEvent& e) {
    State& s = S();
    Touch* t = FindTouch(e.fingerId);
    switch (e.action) {
    case TouchAction::Down: {
        if (t) {  // a begin the platform repeated: treat it as a move
            t->position = e.position;
            break;
        }
        Touch n;
        n.fingerId = e.fingerId;
        n.position = e.position;
        n.phase = TouchPhase::Began;
        s.touches.push_back(n);
        s.touchStartOfFrame.push_back(e.position);
        // Only a finger that lands while the pointer is idle takes it; later fingers are plain
        // touches.
        if (!s.pointer.held) {
            s.pointer.Press();
            s.pointerFinger = e.fingerId;
        }
        break;
    }
    case TouchAction::Move:
        if (!t) return;
        t->position = e.position;
        // A touch that began in this frame stays Began even if it moves, so readers do not miss
        // its start.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        break;
    case TouchAction::Up:
    case TouchAction::Cancel:
        if (!t) return;
        t->position = e.position;
        t->phase = e.action == TouchAction::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        // Lifting a finger other than the owner leaves the pointer held.
        if (s.pointer.held && s.pointerFinger == e.fingerId) s.pointer.Release();
        break;
    }
}

// Notches add up over the frame at a tenth each: 3 notches up and 1 down read about 0.2.
void Apply(const WheelEvent& e) { S().wheel += e.notches * 0.1f; }

void Apply(const TextEvent& e) { S().text += e.text; }

// Goes through Release, so whatever was held shows an up edge this frame and the rest shows none.
// Live touches become cancelled and leave at the next Update.
void Apply(const ReleaseAllEvent&) {
    State& s = S();
    for (Edge& k : s.keys) k.Release();
    for (Edge& b : s.buttons) b.Release();
    s.pointer.Release();
    for (Touch& t : s.touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) t.phase = TouchPhase::Canceled;
}

// Nothing changes until the next Update. Installing here means that injected input is processed
// even if nobody called Install before.
void Push(Event e) {
    Input::Install();
    S().queue.push_back(std::move(e));
}

struct KeyName {
    const char* name;
    KeyCode key;
};
constexpr KeyName kNames[] = {
    {"UpArrow", KeyCode::UpArrow},       {"DownArrow", KeyCode::DownArrow},   {"LeftArrow", KeyCode::LeftArrow},
    {"RightArrow", KeyCode::RightArrow}, {"Space", KeyCode::Space},           {"Escape", KeyCode::Escape},
    {"Return", KeyCode::Return},         {"Backspace", KeyCode::Backspace},   {"Tab", KeyCode::Tab},
    {"Delete", KeyCode::Delete},         {"Home", KeyCode::Home},             {"End", KeyCode::End},
    {"LeftShift", KeyCode::LeftShift},   {"RightShift", KeyCode::RightShift}, {"LeftControl", KeyCode::LeftControl},
    {"RightControl", KeyCode::RightControl}, {"LeftAlt", KeyCode::LeftAlt},   {"RightAlt", KeyCode::RightAlt},
};
constexpr KeyName kAliases[] = {
    {"Up", KeyCode::UpArrow},   {"Down", KeyCode::DownArrow}, {"Left", KeyCode::LeftArrow},
    {"Right", KeyCode::RightArrow}, {"Enter", KeyCode::Return}, {"Esc", KeyCode::Escape},
};

// Compares without regard to ASCII case. The casts are needed because tolower is undefined for
// negative char values.
bool SameText(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Accepts a single letter or digit, "Alpha0" to "Alpha9", "F1" to "F12", the listed names and
// their aliases, in either case; anything else gives None. The arithmetic needs the letters,
// digits and function keys to be consecutive in KeyCode: "c" becomes A + 2.
KeyCode KeyCodeFromName(const std::string& name) {
    if (name.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(Idx(KeyCode::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<KeyCode>(Idx(KeyCode::Alpha0) + (c - '0'));
    }
    if (name.size() == 6 && SameText(name.substr(0, 5), "Alpha") && name[5] >= '0' && name[5] <= '9')
        return static_cast<KeyCode>(Idx(KeyCode::Alpha0) + (name[5] - '0'));
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
        int n = std::atoi(name.c_str() + 1);
        // "F12" gives F1 + 11; "F13" is out of range and falls through to the name tables, which
        // do not have it.
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(Idx(KeyCode::F1) + n - 1);
    }
    for (const KeyName& k : kNames)
        if (SameText(name, k.name)) return k.key;
    for (const KeyName& k : kAliases)
        if (SameText(name, k.name)) return k.key;
    return KeyCode::None;
}

// The table is built on the first call and kept, so the returned pointer stays valid while the
// program runs. Aliases are left out: KeyCodeFromName takes "Enter", but the name given back is
// "Return".
const char* KeyCodeName(KeyCode k) {
    static const std::array<std::string, kKeys> names = [] {
        std::array<std::string, kKeys> n{};
        n[0] = "None";
        for (int i = 0; i < 26; ++i) n[Idx(KeyCode::A) + i] = std::string(1, static_cast<char>('A' + i));
        for (int i = 0; i < 10; ++i) n[Idx(KeyCode::Alpha0) + i] = "Alpha" + std::to_string(i);
        for (int i = 0; i < 12; ++i) n[Idx(KeyCode::F1) + i] = "F" + std::to_string(i + 1);
        for (const KeyName& kn : kNames) n[Idx(kn.key)] = kn.name;
        return n;
    }();
    int i = Idx(k);
    return i >= 0 && i < kKeys ? names[i].c_str() : "None";
}

bool Input::GetKey(KeyCode k) { return ValidKey(k) && S().keys[Idx(k)].held; }
bool Input::GetKeyDown(KeyCode k) { return ValidKey(k) && S().keys[Idx(k)].down; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(k) && S().keys[Idx(k)].up; }
// Mouse buttons count as keys here, touches do not.
bool Input::anyKey() {
    for (const Edge& k : S().keys)
        if (k.held) return true;
    for (const Edge& b : S().buttons)
        if (b.held) return true;
    return false;
}
bool Input::anyKeyDown() {
    for (const Edge& k : S().keys)
        if (k.down) return true;
    for (const Edge& b : S().buttons)
        if (b.down) return true;
    return false;
}

bool Input::GetMouseButton(int b) { return b >= 0 && b < kButtons && S().buttons[b].held; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kButtons && S().buttons[b].down; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kButtons && S().buttons[b].up; }
Vec2 Input::mousePosition() { return S().mouse; }

bool Input::pointerDown() { return S().pointer.down; }
bool Input::pointerHeld() { return S().pointer.held; }
bool Input::pointerUp() { return S().pointer.up; }
int Input::pointerFingerId() { return S().pointerFinger; }
// While a finger owns the pointer its touch gives the position. An ended touch is still listed in
// its last frame, so the place of release can be read. Without such a touch the mouse position is
// used.
Vec2 Input::pointerPosition() {
    const State& s = S();
    if (s.pointerFinger >= 0)
        for (const Touch& t : s.touches)
            if (t.fingerId == s.pointerFinger) return t.position;
    return s.mouse;
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// An index out of range gives a default Touch rather than an error.
Touch Input::GetTouch(int i) {
    const auto& t = S().touches;
    return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : Touch{};
}
// The reference shows the live list, which the next Update rebuilds; copy a touch to keep it
// longer.
const std::vector<Touch>& Input::touches() { return S().touches; }

float Input::mouseScrollDelta() { return S().wheel; }

float Input::GetAxisRaw(const std::string& axis) {
    // Either key of a pair counts once, and opposite directions cancel: Right with D gives 1,
    // Right with A gives 0.
    auto k = [](KeyCode a, KeyCode b) { return GetKey(a) || GetKey(b); };
    if (axis == "Horizontal")
        return (k(KeyCode::RightArrow, KeyCode::D) ? 1.0f : 0.0f) - (k(KeyCode::LeftArrow, KeyCode::A) ? 1.0f : 0.0f);
    if (axis == "Vertical")
        return (k(KeyCode::UpArrow, KeyCode::W) ? 1.0f : 0.0f) - (k(KeyCode::DownArrow, KeyCode::S) ? 1.0f : 0.0f);
    if (axis == "Mouse ScrollWheel") return S().wheel;
    // Each unknown name is remembered, so a caller that asks every frame logs it only once.
    static std::vector<std::string> warned;
    if (std::find(warned.begin(), warned.end(), axis) == warned.end()) {
        warned.push_back(axis);
        Log::Warning("Input", "no input axis named \"" + axis +
                                  "\" (use Horizontal, Vertical or Mouse ScrollWheel); it reads 0");
    }
    return 0;
}

const std::string& Input::inputString() { return S().text; }

void Input::InjectPointer(PointerAction action, Vec2 position, int button) {
    Push(PointerEvent{action, position, button});
}
void Input::InjectKey(KeyCode key, bool down) { Push(KeyEvent{key, down}); }
void Input::InjectTouch(int fingerId, TouchAction action, Vec2 position) {
    Push(TouchEvent{fingerId, action, position});
}
void Input::InjectWheel(float notches) { Push(WheelEvent{notches}); }
void Input::InjectText(const std::string& utf8) { Push(TextEvent{utf8}); }
void Input::InjectReleaseAll() { Push(ReleaseAllEvent{}); }

// Returns the id to pass to RemoveFeeder. Ids start at 1 and are not reused.
int Input::AddFeeder(std::function<void(uint64_t)> feeder) {
    Install();
    State& s = S();
    s.feeders.emplace_back(s.nextFeeder, std::move(feeder));
    return s.nextFeeder++;
}

void Input::RemoveFeeder(int id) {
    auto& f = S().feeders;
    f.erase(std::remove_if(f.begin(), f.end(), [id](const auto& p) { return p.first == id; }), f.end());
}

// The order matters: old edges go first, then finished touches, then the feeders run, and the
// queue is applied last. Clearing any later would wipe the edges that this frame's events have
// just set.
void Input::Update() {
    State& s = S();
    for (Edge& k : s.keys) k.NewFrame();
    for (Edge& b : s.buttons) b.NewFrame();
    s.pointer.NewFrame();
    s.wheel = 0;
    s.text.clear();
    // Touches that ended last frame leave; the others start the frame still.
    std::vector<Touch> kept;
    for (Touch& t : s.touches) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        t.phase = TouchPhase::Stationary;
        kept.push_back(t);
    }
    s.touches = std::move(kept);
    s.touchStartOfFrame.clear();
    for (const Touch& t : s.touches) s.touchStartOfFrame.push_back(t.position);
    // The finger gives up the pointer one Update after its release, once the frame with the up
    // edge has been seen.
    if (s.pointerFinger >= 0 && !s.pointer.held) s.pointerFinger = -1;

    auto feeders = s.feeders;  // a feeder may remove itself
    // Feeders run before the queue is taken, so what they inject counts in this same frame.
    for (auto& f : feeders) f.second(Time::frameCount);

    std::vector<Event> queue;
    // The queue is moved out whole, leaving an empty one behind for events that arrive later.
    queue.swap(s.queue);
    for (const Event& e : queue) std::visit([](const auto& ev) { Apply(ev); }, e);
    // The delta spans all moves of the frame. A touch that begins at x = 10 and moves to 14 in the
    // same frame gets 4, since its start was recorded when it went down.
    for (size_t i = 0; i < s.touches.size(); ++i)
        s.touches[i].deltaPosition = s.touches[i].position - s.touchStartOfFrame[i];
}

// Registers the one static system object, whose OnInput then drives Update.
void Input::Install() { Runtime::Get().AddSystem(&System()); }

// Drops the feeders and any queued events along with the key state, so feeders must be added again
// afterwards. Keeping the counter stops an old id from removing a new feeder.
void Input::Reset() {
    State& s = S();
    int next = s.nextFeeder;  // ids stay unique across runs
    s = State{};
    s.nextFeeder = next;
}

void Input::SetTextInputActive(bool active) {
    if (S().textInput == active) return;
    // Set before the callback runs, so a callback that asks textInputActive gets the new value.
    // Asking for the current state again calls nothing.
    S().textInput = active;
    if (onTextInputActiveChanged) onTextInputActiveChanged(active);
}
bool Input::textInputActive() { return S().textInput; }

}  // namespace engine
