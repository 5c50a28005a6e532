/*
 * Checks the input state frame by frame. A test injects key, pointer, touch, wheel or text events,
 * runs one frame through the Runtime, then reads the getters for the frame that has just run.
 * Presses, releases, wheel and text are expected to vanish with the next frame, while held keys,
 * the pointer and touches carry over. Input, Time and the Runtime are shared by the whole process,
 * so the fixture puts them back to a known state before a test. The order inject, run, read
 * matters: an event injected after a frame belongs to the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    // The time reset makes the frame count start over, which the feeder test relies on when it
    // expects frames 1 to 6. Without the input reset, keys or touches left by an earlier test
    // could show up as held.
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Input::Reset();
        Input::Install();
    }
    void TearDown() override { Input::Reset(); }
    static void Frame() { Runtime::Get().Frame(1.0f / 60.0f); }
};

// What the three key getters should answer in one frame; the braces below list them in the order
// down, held, up.
struct KeyFrame {
    bool down, held, up;
};

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
    // frame 1: pressed; 2: held; 3: released; 4: idle. Events injected before a frame show in that frame.
    std::vector<KeyFrame> expected = {{true, true, false}, {false, true, false}, {false, false, true}, {false, false, false}};
    for (size_t f = 0; f < expected.size(); ++f) {
        // The index starts at 0, so the release at f == 2 belongs to frame 3. There the key
        // already reads as not held, while its release edge is on.
        if (f == 0) Input::InjectKey(KeyCode::W, true);
        if (f == 2) Input::InjectKey(KeyCode::W, false);
        Frame();
        EXPECT_EQ(Input::GetKeyDown(KeyCode::W), expected[f].down) << "frame " << f + 1;
        EXPECT_EQ(Input::GetKey(KeyCode::W), expected[f].held) << "frame " << f + 1;
        EXPECT_EQ(Input::GetKeyUp(KeyCode::W), expected[f].up) << "frame " << f + 1;
        // S is never injected, so it must stay idle while W changes.
        EXPECT_FALSE(Input::GetKey(KeyCode::S));
    }
}

// Space is up both before and after this frame. A getter that only compared the two states would
// miss the tap, so both edges have to come from the events themselves.
TEST_F(InputTest, PressAndReleaseInOneFrameGiveBothEdgesAndNoHold) {
    Input::InjectKey(KeyCode::Space, true);
    Input::InjectKey(KeyCode::Space, false);
    Input::InjectKey(KeyCode::Q, true);
    Input::InjectKey(KeyCode::Q, true);  // a repeated press is not a second edge
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Q));
    EXPECT_TRUE(Input::anyKeyDown());
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Q));
    EXPECT_TRUE(Input::GetKey(KeyCode::Q));
    // Q is still held from the frame before: anyKey sees it, anyKeyDown wants a new edge.
    EXPECT_FALSE(Input::anyKeyDown());
    EXPECT_TRUE(Input::anyKey());
}

// Opposite sides cancel out, as A with the right arrow gives 0, and two keys of one side do not
// add up to 2.
TEST_F(InputTest, RawAxesFromArrowsAndLetters) {
    struct Case {
        std::vector<KeyCode> held;
        float horizontal, vertical;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{KeyCode::D}, 1, 0},
        {{KeyCode::LeftArrow}, -1, 0},
        {{KeyCode::A, KeyCode::RightArrow}, 0, 0},
        {{KeyCode::D, KeyCode::RightArrow}, 1, 0},  // both keys of one side still read 1
        {{KeyCode::W}, 0, 1},
        {{KeyCode::DownArrow, KeyCode::A}, -1, -1},
        {{KeyCode::S, KeyCode::UpArrow}, 0, 0},
    };
    for (const Case& c : cases) {
        // Keys stay held until released, so each case starts clean. Otherwise D from the second
        // case would cancel the left arrow of the third and give 0 instead of -1.
        Input::Reset();
        for (KeyCode k : c.held) Input::InjectKey(k, true);
        Frame();
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), c.horizontal) << c.held.size();
        EXPECT_EQ(Input::GetAxisRaw("Vertical"), c.vertical) << c.held.size();
    }
    // Captures from here on, so the count covers just the two reads of the unknown axis.
    LogCapture log;
    EXPECT_EQ(Input::GetAxisRaw("Jump"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Jump"), 0.0f);
    EXPECT_EQ(log.Count(), 1u);  // an unknown axis is reported once
}

// The pointer follows mouse button 0. The last argument of InjectPointer is the button, and the
// calls without it act on the left one; finger id -1 marks the mouse as the pointer's source.
TEST_F(InputTest, MouseIsThePointerWithPositionFromBottomLeft) {
    Input::InjectPointer(PointerAction::Move, {10, 20});
    Frame();
    EXPECT_FALSE(Input::pointerHeld());
    EXPECT_EQ(Input::mousePosition(), Vec2(10, 20));

    Input::InjectPointer(PointerAction::Down, {400, 300});
    Input::InjectPointer(PointerAction::Down, {400, 300}, 1);
    Frame();
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::pointerPosition(), Vec2(400, 300));
    EXPECT_EQ(Input::pointerFingerId(), -1);

    Input::InjectPointer(PointerAction::Up, {401, 302}, 1);  // the right button is not the pointer
    Frame();
    EXPECT_FALSE(Input::pointerDown());
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::pointerUp());

    // The release carries its own position, and the pointer reports that one, not the place of the
    // press.
    Input::InjectPointer(PointerAction::Up, {420, 310});
    Frame();
    EXPECT_TRUE(Input::pointerUp());
    EXPECT_FALSE(Input::pointerHeld());
    EXPECT_EQ(Input::pointerPosition(), Vec2(420, 310));
    Frame();
    EXPECT_FALSE(Input::pointerUp());
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(7));  // out of range reads false
}

TEST_F(InputTest, FirstFingerOwnsThePointerUntilItLifts) {
    Input::InjectTouch(0, TouchAction::Down, {100, 100});
    Frame();
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_EQ(Input::pointerFingerId(), 0);
    EXPECT_EQ(Input::pointerPosition(), Vec2(100, 100));

    // A second finger and the mouse do not take the pointer over.
    Input::InjectTouch(1, TouchAction::Down, {500, 500});
    Input::InjectPointer(PointerAction::Down, {9, 9});
    Frame();
    EXPECT_FALSE(Input::pointerDown());
    EXPECT_EQ(Input::pointerPosition(), Vec2(100, 100));
    // Released in the same frame as the finger's move below, to show that the two sources are kept
    // apart.
    Input::InjectPointer(PointerAction::Up, {9, 9});

    Input::InjectTouch(0, TouchAction::Move, {110, 120});
    Frame();
    EXPECT_EQ(Input::pointerPosition(), Vec2(110, 120));
    EXPECT_FALSE(Input::pointerUp());  // the mouse release did not end the finger's press

    Input::InjectTouch(0, TouchAction::Up, {112, 121});
    Frame();
    EXPECT_TRUE(Input::pointerUp());
    EXPECT_EQ(Input::touchCount(), 2);  // the lifted finger is still listed this frame
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_FALSE(Input::pointerHeld());
    EXPECT_FALSE(Input::pointerDown());  // finger 1 still down does not become a new press

    // Ownership is not handed on to a finger that is already down. Finger 1 has to lift and press
    // again while the pointer is idle, and then it becomes the pointer with its own id.
    Input::InjectTouch(1, TouchAction::Up, {500, 500});
    Frame();
    Input::InjectTouch(1, TouchAction::Down, {50, 60});
    Frame();
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_EQ(Input::pointerFingerId(), 1);
}

// GetTouch takes a place in the list, not a finger id: finger 3 touched first and sits at 0,
// finger 4 at 1.
TEST_F(InputTest, TouchPhasesAndMovementSinceLastFrame) {
    Input::InjectTouch(3, TouchAction::Down, {10, 10});
    Input::InjectTouch(4, TouchAction::Down, {200, 10});
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(0, 0));

    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    // Two moves in one frame add up to one delta against last frame's position.
    Input::InjectTouch(3, TouchAction::Move, {15, 10});
    Input::InjectTouch(3, TouchAction::Move, {20, 12});
    Input::InjectTouch(4, TouchAction::Move, {190, 10});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // From (10, 10) last frame to (20, 12) now is (10, 2); counting the last move alone would give
    // (5, 2).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(10, 2));
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vec2(-10, 0));
    EXPECT_EQ(Input::GetTouch(1).position - Input::GetTouch(1).deltaPosition, Vec2(200, 10));

    Frame();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(0, 0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    // A cancelled finger stays listed for one frame with its final phase, as a lifted one does,
    // and is gone in the next.
    Input::InjectTouch(4, TouchAction::Cancel, {190, 10});
    Input::InjectTouch(9, TouchAction::Move, {1, 1});  // a finger that never touched is ignored
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    // The default touch has finger id 0, which is also a valid finger, so callers must check
    // touchCount and not the id.
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch

    // Down and up within one frame: listed once, as ended.
    Input::InjectTouch(7, TouchAction::Down, {5, 5});
    Input::InjectTouch(7, TouchAction::Up, {6, 5});
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    // This finger has no position from last frame, so its delta counts from where it went down:
    // (5, 5) to (6, 5).
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vec2(1, 0));
}

// One wheel step reads as 0.1, and the steps of a frame add up; pieces of text are joined in the
// order they came, byte for byte.
TEST_F(InputTest, WheelAndTextLastOneFrame) {
    Input::InjectWheel(1);
    Input::InjectWheel(1);
    Input::InjectText("ab");
    Input::InjectText("\xD1\x8F");  // a Cyrillic letter, UTF-8
    Frame();
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta(), 0.2f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse ScrollWheel"), 0.2f);
    EXPECT_EQ(Input::inputString(), "ab\xD1\x8F");
    Input::InjectWheel(-1);
    Frame();
    // Two steps up last frame and one down now read -0.1, not 0.1: nothing is carried over.
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta(), -0.1f);
    EXPECT_EQ(Input::inputString(), "");
    Frame();
    EXPECT_EQ(Input::mouseScrollDelta(), 0.0f);
}

// Everything held ends through the usual release edges in the next frame, so code waiting for a
// key or pointer release still gets it. The touch ends as cancelled, not as lifted.
TEST_F(InputTest, ReleaseAllDropsEverythingHeld) {
    Input::InjectKey(KeyCode::D, true);
    Input::InjectPointer(PointerAction::Down, {1, 1});
    Input::InjectTouch(0, TouchAction::Down, {2, 2});
    Frame();
    Input::InjectReleaseAll();
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::D));
    EXPECT_FALSE(Input::GetKey(KeyCode::D));
    EXPECT_TRUE(Input::pointerUp());
    EXPECT_FALSE(Input::GetMouseButton(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// A component polls in Update; input must show there in the frame it was fed for, not one later.
class Poller final : public Component {
    RIGSMITH_COMPONENT(Poller)
public:
    // The frame numbers in which Update saw each edge. An edge that came late, or lasted two
    // frames, would show as a wrong or extra entry.
    std::vector<uint64_t> downs, ups, pointerDowns;
    void Update() override {
        if (Input::GetKeyDown(KeyCode::Return)) downs.push_back(Time::frameCount);
        if (Input::GetKeyUp(KeyCode::Return)) ups.push_back(Time::frameCount);
        if (Input::pointerDown()) pointerDowns.push_back(Time::frameCount);
    }
};

TEST_F(InputTest, FeedersInjectForTheFrameBeingStarted) {
    Poller* p = GameObject::Create("poller")->AddComponent<Poller>();
    std::vector<uint64_t> seen;
    // The feeder gets the number of the frame about to run, and what it injects counts for that
    // frame. It holds a reference to the local list, so it must be removed before the test
    // returns.
    int id = Input::AddFeeder([&](uint64_t frame) {
        seen.push_back(frame);
        if (frame == 3) Input::InjectKey(KeyCode::Return, true);
        if (frame == 5) Input::InjectKey(KeyCode::Return, false);
        if (frame == 4) Input::InjectPointer(PointerAction::Down, {1, 2});
    });
    for (int i = 0; i < 6; ++i) Frame();
    Input::RemoveFeeder(id);
    // A seventh frame without the feeder: the list must still end at 6.
    Frame();
    EXPECT_EQ(seen, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(p->downs, std::vector<uint64_t>{3});
    EXPECT_EQ(p->ups, std::vector<uint64_t>{5});
    EXPECT_EQ(p->pointerDowns, std::vector<uint64_t>{4});
}

// Names resolve in lower case too, and an unknown or empty name gives None.
TEST(KeyNames, NamesRoundTripAndAliasesResolve) {
    struct Case {
        const char* name;
        KeyCode key;
    };
    const Case cases[] = {{"W", KeyCode::W},         {"q", KeyCode::Q},          {"Space", KeyCode::Space},
                          {"space", KeyCode::Space}, {"Up", KeyCode::UpArrow},   {"RightArrow", KeyCode::RightArrow},
                          {"Escape", KeyCode::Escape}, {"Enter", KeyCode::Return}, {"Return", KeyCode::Return},
                          {"7", KeyCode::Alpha7},    {"Alpha0", KeyCode::Alpha0}, {"F12", KeyCode::F12},
                          {"F13", KeyCode::None},    {"", KeyCode::None},         {"Jump", KeyCode::None}};
    for (const Case& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
    // Each code from 1 up to Count must lead back to itself through its name, so two keys sharing
    // one name cannot both pass.
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k)
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(static_cast<KeyCode>(k))), static_cast<KeyCode>(k)) << k;
}

}  // namespace
