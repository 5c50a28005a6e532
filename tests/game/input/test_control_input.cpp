// The control input: hold buttons (pointer and desktop keys), the two sticks with their multi-touch block, and
// the register the block behaviours read.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/input/VirtualJoystick.h"

using namespace game;
using engine::Vec2;
using engine::Vec3;

namespace {

// Drives the on-screen controls through injected pointer, touch and key events, then steps the
// runtime a frame at a time and reads back what the components hold. A press travels from the
// injected input through the event system to the component under it when a frame runs, though some
// cases call the handlers directly to test one step alone. The runtime, input state, event system
// and keyboard override are shared by the whole process, so they are put back around each case. An
// injected event needs a frame after it before its result can be read.
struct ControlInput : ::testing::Test {
    engine::GameObject* canvas = nullptr;

    // The old runtime is shut down and input cleared before the new event system is installed.
    // Anchors and pivot at zero, a 1280x720 canvas matching the screen and constant pixel size
    // make one UI unit one screen pixel, so the numbers given to Panel and to the injected
    // pointers can be compared directly.
    void SetUp() override {
        engine::Runtime::Get().Shutdown();
        engine::Time::Reset();
        engine::Input::Reset();
        engine::EventSystem::Get().Reset();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        engine::EventSystem::Install();
        canvas = engine::GameObject::Create("Canvas");
        auto* rt = canvas->AddComponent<engine::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({1280, 720});
        canvas->AddComponent<engine::Canvas>()->uiScaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
    }
    void TearDown() override {
        // The override is static and would carry over into the next case; -1 takes back the forced
        // 0 or 1.
        ButtonInput::keyboardPlatformOverride = -1;
        engine::Runtime::Get().Shutdown();
        engine::Input::Reset();
        engine::EventSystem::Get().Reset();
    }
    // A fixed step of 1/60 s lets cases count time in frames: 60 calls make one second.
    static void Frame() { engine::Runtime::Get().Frame(1.0f / 60); }

    // A UI rectangle with its lower-left corner at `pos` (screen pixels) and an image that takes the pointer.
    engine::GameObject* Panel(const char* name, Vec2 pos, Vec2 size, engine::Transform* parent = nullptr) {
        // Without a parent the panel hangs on the canvas, so `pos` is in screen pixels; with one,
        // `pos` counts from the parent's lower-left corner.
        auto* go = engine::GameObject::Create(name, parent ? parent : canvas->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        go->AddComponent<engine::Image>();
        return go;
    }
    static engine::PointerEventData At(Vec2 p) {
        engine::PointerEventData e;
        e.position = p;
        return e;
    }
};

}  // namespace

// Runs a whole press through the event system: the panel covers 100 to 210 on both axes, so
// (150,150) hits it and (600,600) misses.
TEST_F(ControlInput, ButtonFollowsThePointerThroughItsEventTrigger) {
    ButtonInput::keyboardPlatformOverride = 0;
    auto* go = Panel("Button", {100, 100}, {110, 110});
    auto* b = go->AddComponent<ButtonInput>();
    Frame();
    // The test adds no trigger itself: by the end of the first frame the button has an
    // EventTrigger with two entries on its own object.
    ASSERT_NE(go->GetComponent<engine::EventTrigger>(), nullptr);
    EXPECT_EQ(go->GetComponent<engine::EventTrigger>()->triggers.size(), 2u);
    EXPECT_EQ(b->GetInput(), 0);

    engine::Input::InjectPointer(engine::PointerAction::Down, {150, 150});
    Frame();
    EXPECT_EQ(b->GetInput(), 1);
    // Pressing also enlarges the button to 1.15; z is 0 in both states, so the released scale is
    // (1,1,0) and not (1,1,1).
    EXPECT_EQ(go->transform()->localScale(), Vec3(1.15f, 1.15f, 0));
    Frame();
    EXPECT_EQ(b->GetInput(), 1) << "held";
    engine::Input::InjectPointer(engine::PointerAction::Up, {150, 150});
    Frame();
    EXPECT_EQ(b->GetInput(), 0);
    EXPECT_EQ(go->transform()->localScale(), Vec3(1, 1, 0));

    // A press elsewhere does nothing; hiding a held button releases it.
    engine::Input::InjectPointer(engine::PointerAction::Down, {600, 600});
    Frame();
    EXPECT_EQ(b->GetInput(), 0);
    engine::Input::InjectPointer(engine::PointerAction::Up, {600, 600});
    // Pressed by a direct call and hidden without a frame between, so the release has to come from
    // the deactivation itself, not from a pointer event. Showing the button again must not bring
    // the old press back.
    b->OnPointerDown();
    go->SetActive(false);
    EXPECT_EQ(b->GetInput(), 0);
    go->SetActive(true);
    Frame();
    EXPECT_EQ(b->GetInput(), 0);
}

// With the override at 1 each button follows the key named by its `buttonPC`, so D and Up must not
// affect each other.
TEST_F(ControlInput, DesktopKeysDriveTheButtons) {
    ButtonInput::keyboardPlatformOverride = 1;
    auto* d = Panel("D", {0, 0}, {50, 50})->AddComponent<ButtonInput>();
    d->buttonPC = ButtonPC::D;
    auto* up = Panel("Up", {60, 0}, {50, 50})->AddComponent<ButtonInput>();
    up->buttonPC = ButtonPC::Up;
    Frame();
    engine::Input::InjectKey(engine::KeyCode::D, true);
    Frame();
    EXPECT_EQ(d->GetInput(), 1);
    EXPECT_EQ(up->GetInput(), 0);
    // Regardless of the mouse: a press and release on the button does not drop the held key.
    d->OnPointerDown();
    d->OnPointerUp();
    // The value is read after another frame, with D still down, so the key has the last word over
    // the pointer release.
    Frame();
    EXPECT_EQ(d->GetInput(), 1);
    engine::Input::InjectKey(engine::KeyCode::D, false);
    engine::Input::InjectKey(engine::KeyCode::UpArrow, true);
    Frame();
    EXPECT_EQ(d->GetInput(), 0);
    EXPECT_EQ(up->GetInput(), 1);

    // On a touch build the keyboard is not read.
    ButtonInput::keyboardPlatformOverride = 0;
    // The arrow is released and a frame run first, so the D press that follows is a fresh one made
    // wholly under the touch setting.
    engine::Input::InjectKey(engine::KeyCode::UpArrow, false);
    Frame();
    engine::Input::InjectKey(engine::KeyCode::D, true);
    Frame();
    EXPECT_EQ(d->GetInput(), 0);
}

// The background spans 100 to 300, so its centre is (200,200) and an offset of 100 pixels is full
// deflection. Screen height goes into z while y stays 0.
TEST_F(ControlInput, MoveStickDirection) {
    auto* bg = Panel("Move", {100, 100}, {200, 200});
    auto* knob = Panel("Knob", {0, 0}, {80, 80}, bg->transform());
    auto* j = bg->AddComponent<VirtualJoystick>();
    j->ImageRadiusMovePoint = bg->GetComponent<engine::Image>();
    j->ImageMovePoint = knob->GetComponent<engine::Image>();
    Frame();
    struct Row {
        const char* name;
        Vec2 screen;
        Vec3 expected;
    };
    // The corner is (1,1) before limiting, with length 1.414; cut to length 1, each axis is the
    // square root of one half, about 0.707.
    const float d = std::sqrt(0.5f);
    const Row rows[] = {
        {"centre", {200, 200}, {0, 0, 0}},
        {"right edge", {300, 200}, {1, 0, 0}},
        {"top-right corner", {300, 300}, {d, 0, d}},
        {"beyond the bottom", {200, 0}, {0, 0, -1}},
        {"half left", {150, 200}, {-0.5f, 0, 0}},
    };
    // The point below the panel is 200 pixels from the centre, which would be -2, and is held at
    // -1. Half left is -50/100 = -0.5.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto e = At(r.screen);
        j->OnPointerDown(e);
        // Despite its name the field holds the full width of the background, 200, not half of it.
        EXPECT_FLOAT_EQ(j->RadiusMovePoint, 200);
        EXPECT_NEAR(j->InputDirection.x, r.expected.x, 1e-4f);
        EXPECT_EQ(j->InputDirection.y, 0);
        EXPECT_NEAR(j->InputDirection.z, r.expected.z, 1e-4f);
        const Vec2 k = knob->GetComponent<engine::RectTransform>()->anchoredPosition();
        // The knob moves by direction times 200/2.5, so 80 pixels at full deflection and -40 for
        // the half-left row. Direction z moves it along the screen's y.
        EXPECT_NEAR(k.x, r.expected.x * 200 / 2.5f, 1e-2f);
        EXPECT_NEAR(k.y, r.expected.z * 200 / 2.5f, 1e-2f);
        j->OnPointerUp(e);
        // Releasing clears the direction and recentres the knob at once, without a frame, so each
        // row starts from rest.
        EXPECT_EQ(j->InputDirection, Vec3(0));
        EXPECT_EQ(knob->GetComponent<engine::RectTransform>()->anchoredPosition(), Vec2(0));
    }
}

// In rotation mode the stick reports movement between events, not the offset from its centre, and
// the value dies away unless new movement comes in.
TEST_F(ControlInput, RotationStickPulseFades) {
    auto* j = Panel("Rotate", {800, 300}, {220, 220})->AddComponent<VirtualJoystick>();
    j->Rotation = true;
    Frame();
    auto down = At({850, 350});
    j->OnPointerDown(down);
    auto drag = At({890, 380});
    j->OnDrag(drag);
    // The finger went 40 pixels across and 30 up, giving 2 and 1: the two results do not keep the
    // ratio of the two distances.
    EXPECT_FLOAT_EQ(j->InputDirection.x, 2);
    EXPECT_FLOAT_EQ(j->InputDirection.z, 1);
    // The position of the last event is kept as the point the next drag is measured from.
    EXPECT_EQ(j->DirectionRatation, Vec2(890, 380));
    // One unit per second towards zero, never past it.
    for (int i = 0; i < 60; ++i) Frame();
    // After 60 frames, one second, x has gone from 2 to 1 and z from 1 to 0; each axis fades by
    // the same amount, not in proportion.
    EXPECT_NEAR(j->InputDirection.x, 1, 1e-3f);
    EXPECT_NEAR(j->InputDirection.z, 0, 1e-5f);
    // One frame more than the remaining second needs, which absorbs rounding in the 1/60 steps and
    // shows that x stops at zero instead of turning negative.
    for (int i = 0; i < 61; ++i) Frame();
    EXPECT_NEAR(j->InputDirection.x, 0, 1e-5f);
    EXPECT_NEAR(j->InputDirection.z, 0, 1e-5f);
    j->OnDrag(drag);
    EXPECT_EQ(j->InputDirection, Vec3(0)) << "no movement since the last event";
    j->OnPointerUp(drag);
    EXPECT_EQ(j->InputDirection, Vec3(0));
}

// The touches are injected so that the input system knows of them, while the handlers are called
// directly to check the counter after each step.
TEST_F(ControlInput, SecondFingerBlocksRotationUntilAllAreUp) {
    auto* j = Panel("Rotate", {800, 300}, {220, 220})->AddComponent<VirtualJoystick>();
    j->Rotation = true;
    Frame();
    engine::Input::InjectTouch(0, engine::TouchAction::Down, {850, 350});
    Frame();
    auto first = At({850, 350});
    j->OnPointerDown(first);
    EXPECT_EQ(j->touchNumber, 1);
    EXPECT_FALSE(j->blockRot);

    engine::Input::InjectTouch(1, engine::TouchAction::Down, {900, 400});
    Frame();
    auto second = At({900, 400});
    j->OnPointerDown(second);
    EXPECT_EQ(j->touchNumber, 2);
    EXPECT_TRUE(j->blockRot);
    auto drag = At({950, 400});
    j->OnDrag(drag);
    EXPECT_EQ(j->InputDirection, Vec3(0)) << "two fingers are the pinch zoom";

    // One finger is still down here, and lifting the other is not enough: the block lasts until
    // the count is back to none, so the remaining finger cannot turn the view by what is left of a
    // pinch.
    j->OnPointerUp(second);
    EXPECT_TRUE(j->blockRot);
    j->OnDrag(drag);
    EXPECT_EQ(j->InputDirection, Vec3(0));
    j->OnPointerUp(first);
    EXPECT_FALSE(j->blockRot);

    // Re-enabling resets the counter.
    j->touchNumber = 5;
    j->blockRot = true;
    j->SetEnabled(false);
    j->SetEnabled(true);
    EXPECT_EQ(j->touchNumber, 0);
    EXPECT_FALSE(j->blockRot);
}

TEST_F(ControlInput, RegisterReadsButtonsBySetAndValue) {
    auto* go = engine::GameObject::Create("ControlInput");
    auto* ctrl = go->AddComponent<ButtonControl>();
    // The slot is filled as soon as the component is added, before a frame runs, and both static
    // slots lead to the same object.
    ASSERT_EQ(ButtonControl::scr.Get(), ctrl);
    EXPECT_EQ(ButtonControlApi::scr.Get(), ctrl);
    EXPECT_EQ(ctrl->idControl, IdControl::_1);
    for (size_t i = 0; i < 8; ++i)
        ctrl->ButtonUse[i] = engine::GameObject::Create("b", go->transform())->AddComponent<ButtonInput>();
    // Slot 4 of the array answers to btnUse_1; the other seven buttons stay at 0, so a wrong
    // mapping would show.
    ctrl->ButtonUse[4]->input = 1;  // action 1
    EXPECT_EQ(ctrl->GetButton(TypeControl::btnUse_1), 1);
    EXPECT_EQ(ctrl->GetButton(TypeControl::btnForward), 0);
    EXPECT_EQ(ctrl->GetButton(TypeControl::None), 0);
    // 9 and -1 name no button and must give 0 instead of being used to index the eight-slot array.
    EXPECT_EQ(ctrl->GetButton(static_cast<TypeControl>(9)), 0);
    EXPECT_EQ(ctrl->GetButton(static_cast<TypeControl>(-1)), 0);
    EXPECT_EQ(ButtonControl::Read(IdControl::_1, TypeControl::btnUse_1), 1);
    // The register holds `_1`, so the static read for another set gives 0 even though the button
    // is pressed.
    EXPECT_EQ(ButtonControl::Read(IdControl::_2, TypeControl::btnUse_1), 0);
    ctrl->ButtonUse[4] = nullptr;
    EXPECT_EQ(ctrl->GetButton(TypeControl::btnUse_1), 0) << "a button the scene left unset";

    auto* move = engine::GameObject::Create("Move")->AddComponent<VirtualJoystick>();
    ctrl->MoveJoystick = move;
    EXPECT_EQ(ctrl->MoveJoystickObject(), move->gameObject());

    // A second register removes itself; the slot empties with the first.
    auto* other = engine::GameObject::Create("Other")->AddComponent<ButtonControl>();
    EXPECT_EQ(ButtonControl::scr.Get(), ctrl);
    // Removal takes effect during the frame, so the slot is checked before it and the missing
    // component after it. The object called Other stays, which is why Find can still be followed
    // to GetComponent.
    Frame();
    (void)other;
    EXPECT_EQ(engine::GameObject::Find("Other")->GetComponent<ButtonControl>(), nullptr);
    engine::Destroy(go);
    Frame();
    EXPECT_EQ(ButtonControl::scr.Get(), nullptr);
    EXPECT_EQ(ButtonControlApi::scr.Get(), nullptr);
}

// Here touches reach the controls only through injection and frames, so the case covers which
// fingers the stick counts, not just how it counts.
TEST_F(ControlInput, OnlyFingersOnTheStickOrTheFreeScreenCountAndTheBlockEndsWithThem) {
    auto* button = Panel("Forward", {1100, 100}, {110, 110})->AddComponent<ButtonInput>();
    auto* j = Panel("Rotate", {800, 300}, {220, 220})->AddComponent<VirtualJoystick>();
    j->Rotation = true;
    Frame();
    // Puts a finger on the stick, slides it 40 pixels and lifts it, with a frame after each step
    // so that the slide is seen as movement from the first position. A free stick answers with 2,
    // less a little fading, hence the limit of 1.5; a blocked one must stay at exactly 0.
    auto drag = [&](int finger, bool expectTurn) {
        Vec2 at{900, 400};
        engine::Input::InjectTouch(finger, engine::TouchAction::Down, at);
        Frame();
        at.x += 40;
        engine::Input::InjectTouch(finger, engine::TouchAction::Move, at);
        Frame();
        if (expectTurn) EXPECT_GT(j->InputDirection.x, 1.5f);
        else EXPECT_EQ(j->InputDirection.x, 0);
        engine::Input::InjectTouch(finger, engine::TouchAction::Up, at);
        Frame();
    };

    // A finger holding a control button is not a second finger of the stick.
    engine::Input::InjectTouch(0, engine::TouchAction::Down, {1150, 150});
    Frame();
    ASSERT_EQ(button->GetInput(), 1);
    drag(1, true);
    EXPECT_FALSE(j->blockRot);
    // Finger 1 has lifted again, so the count is 0 although finger 0 still holds the button.
    EXPECT_EQ(j->touchNumber, 0);

    // A finger on the free screen is: the stick is blocked while it stays...
    engine::Input::InjectTouch(2, engine::TouchAction::Down, {300, 600});
    Frame();
    drag(1, false);
    EXPECT_TRUE(j->blockRot) << "the free finger is still down";
    drag(3, false);
    // ...and free again once it lifts, though the stick never saw it go.
    engine::Input::InjectTouch(2, engine::TouchAction::Up, {300, 600});
    Frame();
    // Finger 2 never touched the panel, so no release handler ran for it; the frame alone has to
    // notice that it has gone and clear both the block and the count.
    EXPECT_FALSE(j->blockRot);
    EXPECT_EQ(j->touchNumber, 0);
    drag(1, true);
    engine::Input::InjectTouch(0, engine::TouchAction::Up, {1150, 150});
    Frame();
}
