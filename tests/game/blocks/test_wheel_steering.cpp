// Wheels and steering hinges: reading the buttons, the motor and spring they write, the mounting direction and
// their settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WheelControl.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/persistence/SaveLoadData.h"

using namespace game;
using engine::Vec3;

namespace {

// Fixture that rebuilds a small world for each test: one ButtonControl whose slots are all filled
// with on-screen buttons, and helpers to press them and to build blocks. The tests call
// InputControl, MotorStep, SteeringControl and Update by hand, so each one decides how many frames
// and physics steps pass and in what order.
struct Blocks : ::testing::Test {
    ButtonControl* ctrl = nullptr;

    void SetUp() override {
        // The runtime, clock and input are global, so they are cleared first; objects left over
        // from an earlier test would otherwise still be in the world.
        engine::Runtime::Get().Shutdown();
        engine::Time::Reset();
        engine::Input::Reset();
        ButtonInput::keyboardPlatformOverride = 0;  // the buttons alone decide
        auto* go = engine::GameObject::Create("ControlInput");
        ctrl = go->AddComponent<ButtonControl>();
        // Every slot gets a real button, because Press and Release dereference the slot without a
        // null check.
        for (size_t i = 0; i < ctrl->ButtonUse.size(); ++i)
            ctrl->ButtonUse[i] = engine::GameObject::Create("Button", go->transform())->AddComponent<ButtonInput>();
        // Runs only after the slots are filled, so whatever the components do at start already
        // finds a complete button set.
        engine::Runtime::Get().RunStarts();
    }
    void TearDown() override {
        // The override is static and outlives the fixture, so it is set back to -1 here; otherwise
        // the 0 from SetUp would carry over into other tests.
        ButtonInput::keyboardPlatformOverride = -1;
        engine::Runtime::Get().Shutdown();
    }
    // Control values count from 1 while the slots count from 0, so btnForward, stored as 1, lives
    // in slot 0. Never pass TypeControl::None or a value beyond the slots: the index is not
    // checked, which is why the steering table tests for None before it calls this.
    void Press(TypeControl t) { ctrl->ButtonUse[ToInt(t) - 1]->OnPointerDown(); }
    void Release(TypeControl t) { ctrl->ButtonUse[ToInt(t) - 1]->OnPointerUp(); }

    // A block with a body, a collider, a hinge to the world and an arrow; the collider starts off as while the
    // editor places it.
    template <class T>
    T* MakeBlock(const engine::Quat& rotation = engine::QuatIdentity()) {
        // The rotation is set before the component is added, so the component never sees the block
        // turn. A test that wants the mounting direction worked out must still move the block and
        // call Update.
        auto* go = engine::GameObject::Create("block");
        go->transform()->SetRotation(rotation);
        go->AddComponent<engine::Rigidbody>()->isKinematic = true;
        auto* col = go->AddComponent<engine::BoxCollider>();
        col->SetEnabled(false);
        auto* arrow = engine::GameObject::Create("Arrow", go->transform());
        T* c = go->AddComponent<T>();
        // The arrow has to be assigned before RunStarts, so that the component has it from its
        // start on.
        c->directionRotation = arrow;
        engine::Runtime::Get().RunStarts();
        return c;
    }
    template <class T>
    engine::HingeJoint* Hinge(T* c) {
        return c->gameObject()->template GetComponent<engine::HingeJoint>()
                   ? c->gameObject()->template GetComponent<engine::HingeJoint>()
                   : c->gameObject()->template AddComponent<engine::HingeJoint>();
    }
};

}  // namespace

// Checks how the held buttons and the three flags combine into inputMove. Forward counts +1 and
// back -1, so both together cancel to 0, and reverse flips the sign. With autoRotation the buttons
// and the toggle mode have no say: the result is 1, or -1 when reversed.
TEST_F(Blocks, WheelInputTable) {
    struct Row {
        const char* name;
        bool autoRotation, modeOn, reverse, forward, back;
        float expected;
    };
    const std::vector<Row> rows = {
        {"idle", false, false, false, false, false, 0},
        {"forward", false, false, false, true, false, 1},
        {"back", false, false, false, false, true, -1},
        {"both held", false, false, false, true, true, 0},
        {"reversed forward", false, false, true, true, false, -1},
        {"auto", true, false, false, false, false, 1},
        {"auto ignores back", true, false, false, false, true, 1},
        {"auto reversed", true, false, true, false, false, -1},
        {"auto ignores toggle mode", true, true, false, true, false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets a new wheel, so no latch or flag from the row before can leak into it.
        auto* w = MakeBlock<WheelControl>();
        w->moveForward = TypeControl::btnForward;
        w->moveBack = TypeControl::btnBack;
        w->autoRotation = r.autoRotation;
        w->modeOn = r.modeOn;
        w->reverse = r.reverse;
        // Play has to start before the buttons are read, since in the editor state InputControl
        // gives 0.
        w->SetWork(true);
        if (r.forward) Press(TypeControl::btnForward);
        if (r.back) Press(TypeControl::btnBack);
        w->InputControl();
        EXPECT_EQ(w->inputMove, r.expected);
        // Both buttons are released whether or not the row pressed them, because they are shared
        // by all rows and a held one would change the next result.
        Release(TypeControl::btnForward);
        Release(TypeControl::btnBack);
    }
}

// The forward button stays down for the whole test, so each 0 comes from the condition under test
// and not from a missing press. The single 1 in the middle, once wheel and controller are on the
// same set, proves that the press does arrive.
TEST_F(Blocks, WheelGetsNoInputOutsideItsSetOrPlay) {
    auto* w = MakeBlock<WheelControl>();
    w->moveForward = TypeControl::btnForward;
    Press(TypeControl::btnForward);
    w->InputControl();
    EXPECT_EQ(w->inputMove, 0) << "editor state";
    w->SetWork(true);
    w->idControl = IdControl::_2;
    w->InputControl();
    EXPECT_EQ(w->inputMove, 0) << "another control set";
    ctrl->idControl = IdControl::_2;
    w->InputControl();
    EXPECT_EQ(w->inputMove, 1);
    w->moveForward = TypeControl::None;
    w->InputControl();
    EXPECT_EQ(w->inputMove, 0) << "unbound";
    // A number that names no control, as a damaged save could hold, must read as not pressed
    // instead of indexing past the button slots.
    w->moveForward = static_cast<TypeControl>(12);
    w->InputControl();
    EXPECT_EQ(w->inputMove, 0) << "out of range";
}

// In toggle mode a press, not the holding, changes the state: forward pressed from rest latches 1,
// pressed again gives 0, and the opposite button goes from 1 to -1 without a stop between.
TEST_F(Blocks, WheelToggleModeLatches) {
    auto* w = MakeBlock<WheelControl>();
    w->moveForward = TypeControl::btnUse_1;
    w->moveBack = TypeControl::btnUse_2;
    w->modeOn = true;
    w->SetWork(true);
    // (button pressed or released, inputMove after the frame)
    struct Step {
        TypeControl button;
        bool down;
        float expected;
    };
    // The steps build on each other and on the latch left by the one before, so their order
    // matters. The last pair leaves forward latched with its button up.
    const std::vector<Step> steps = {
        {TypeControl::btnUse_1, true, 1},  {TypeControl::btnUse_1, false, 1},  // latched forward
        {TypeControl::btnUse_1, true, 0},  {TypeControl::btnUse_1, false, 0},  // second press stops
        {TypeControl::btnUse_1, true, 1},  {TypeControl::btnUse_1, false, 1},
        {TypeControl::btnUse_2, true, -1}, {TypeControl::btnUse_2, false, -1},  // back switches straight over
        {TypeControl::btnUse_1, true, 1},  {TypeControl::btnUse_1, false, 1},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].down) Press(steps[i].button);
        else Release(steps[i].button);
        w->InputControl();
        w->InputControl();  // holding the button for another frame changes nothing
        EXPECT_EQ(w->inputMove, steps[i].expected);
    }
    // Play start clears the latches.
    w->SetWork(false);
    // Forward was still latched and no button is down, so the 0 below can only come from the latch
    // being dropped between the two plays.
    w->SetWork(true);
    w->InputControl();
    EXPECT_EQ(w->inputMove, 0);
}

// Follows one wheel through braking, driving, coasting and a zero speed factor. The steps share
// the motor state, so each part starts from the speed the one before left behind.
TEST_F(Blocks, WheelMotor) {
    auto* w = MakeBlock<WheelControl>();
    engine::HingeJoint* h = Hinge(w);
    w->moveForward = TypeControl::btnForward;
    w->SetWork(true);
    EXPECT_TRUE(h->useMotor);
    EXPECT_FLOAT_EQ(w->GetComponent<engine::Rigidbody>()->maxAngularVelocity, 25);
    // Play starts the smoothed speed at 0.1 and not at 0, and the first step below eases it from
    // there.
    EXPECT_FLOAT_EQ(w->velocityTemp, 0.1f);

    // The first step writes the motor though the input is 0: braking with full force.
    w->InputControl();
    w->MotorStep(0.02f);
    // With no input the target is 0, but one step of 0.02 s only brings 0.1 down to 0.08: the
    // speed is eased towards its target, not set to it.
    EXPECT_NEAR(h->motor.targetVelocity, 0.08f, 1e-6f);
    EXPECT_EQ(h->motor.force, 250);
    EXPECT_FALSE(h->motor.freeSpin);

    Press(TypeControl::btnForward);
    w->InputControl();
    // 200 steps of 0.02 s are four seconds, long enough for the eased speed to settle within 0.5
    // of 450.
    for (int i = 0; i < 200; ++i) w->MotorStep(0.02f);
    EXPECT_NEAR(h->motor.targetVelocity, 450, 0.5f);
    EXPECT_EQ(h->motor.force, 250);

    // Without autoBrake an idle wheel has no motor force.
    w->autoBrake = false;
    Release(TypeControl::btnForward);
    w->InputControl();
    w->MotorStep(0.02f);
    EXPECT_EQ(h->motor.force, 0);
    // One step after the release the speed has begun to fall but is far from settled, so only the
    // direction of the change is checked.
    EXPECT_LT(h->motor.targetVelocity, 450);

    // A speed factor of 0 makes the target 0 whatever is pressed.
    w->factorRatation = 0;
    w->autoBrake = true;
    Press(TypeControl::btnForward);
    w->InputControl();
    // Eight seconds of steps let the speed left from the drive decay to within 0.001 of 0. The
    // force stays 250, so the wheel is held and does not coast, although forward is pressed.
    for (int i = 0; i < 400; ++i) w->MotorStep(0.02f);
    EXPECT_NEAR(h->motor.targetVelocity, 0, 1e-3f);
    EXPECT_EQ(h->motor.force, 250);

    // Editor state leaves the motor alone.
    w->SetWork(false);
    // An arbitrary marker value: if MotorStep wrote the motor in the editor state, 123 would be
    // gone.
    h->motor.targetVelocity = 123;
    w->MotorStep(0.02f);
    EXPECT_EQ(h->motor.targetVelocity, 123);
}

// Two wheels on opposite sides, one turned half round, share the same button. The flag worked out
// while they are placed must turn one motor speed negative.
TEST_F(Blocks, MirroredWheelsGetOppositeFlagsAndOppositeMotors) {
    auto* left = MakeBlock<WheelControl>();
    auto* right = MakeBlock<WheelControl>(engine::Euler(0, 180, 0));
    for (WheelControl* w : {left, right}) {
        // The move is what makes Update work out the direction; a block that has not moved is
        // skipped.
        w->transform()->SetPosition({w == left ? -1.0f : 1.0f, 0, 0});
        w->Update();
    }
    EXPECT_FALSE(left->GetReverse());
    EXPECT_TRUE(right->GetReverse());
    // The collider is still off, so the wheel counts as being placed and its direction is not yet
    // settled.
    EXPECT_FALSE(left->installed);

    for (WheelControl* w : {left, right}) {
        w->moveForward = TypeControl::btnForward;
        Hinge(w);
        // Starting play keeps both flags, because neither block has turned since its direction was
        // worked out.
        w->SetWork(true);
    }
    Press(TypeControl::btnForward);
    for (int i = 0; i < 100; ++i)
        for (WheelControl* w : {left, right}) {
            w->InputControl();
            w->MotorStep(0.02f);
        }
    // Two seconds of easing are not required to reach the full 450, so the check asks for 400 and
    // the right sign.
    EXPECT_GT(Hinge(left)->motor.targetVelocity, 400);
    EXPECT_LT(Hinge(right)->motor.targetVelocity, -400);
}

// The sign of the x component decides. A half turn about y gives -1, reversed; 91 degrees gives
// cos 91 = -0.017, still reversed; 89 degrees gives +0.017, not reversed. The cut-off must
// therefore lie between rounding noise and -0.017. No world is needed, so this is a plain TEST.
TEST(MountingDirection, ByTheWorldXAxisInTheBlockFrame) {
    struct Row {
        engine::Vec3 euler;
        bool reversed;
    };
    // Quarter turns (a block on a front or back face) leave the x component at rounding noise: never reversed.
    const std::vector<Row> rows = {
        {{0, 0, 0}, false},   {{0, 180, 0}, true},   {{0, 90, 0}, false},   {{0, 270, 0}, false},
        {{0, -90, 0}, false}, {{0, 91, 0}, true},    {{0, 89, 0}, false},   {{0, 0, 90}, false},
        {{0, 0, 180}, true},  {{90, 180, 0}, true},  {{0, 90, 90}, false},  {{180, 0, 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.euler.x << "," << r.euler.y << "," << r.euler.z);
        EXPECT_EQ(IsMountedReversed(engine::Euler(r.euler.x, r.euler.y, r.euler.z)), r.reversed);
    }
    // A block on the front face of a block on the core's right side: the turns compound to a quarter turn
    // whose x component rounds to -1.2e-7.
    EXPECT_FALSE(IsMountedReversed(engine::Euler(0, 180, 0) * engine::Euler(0, 270, 0)));
    // The turns add up to 450 degrees about y, which is again a quarter turn, so any negative x
    // component here is only rounding.
    EXPECT_FALSE(IsMountedReversed(engine::Euler(0, 90, 0) * engine::Euler(0, 180, 0) * engine::Euler(0, 180, 0)));
}

// While the collider is off, each move works the direction out again from the current pose. The
// first move after the collider comes on fixes it, and later moves leave it alone.
TEST_F(Blocks, WheelMountingDirectionFollowsTheBlockUntilPlaced) {
    auto* w = MakeBlock<WheelControl>();
    engine::Transform* arrow = w->directionRotation->transform();
    w->transform()->SetPosition({1, 0, 0});
    w->Update();
    EXPECT_FALSE(w->reverse);
    EXPECT_NEAR(arrow->localEulerAngles().x, 0, 1e-3f);
    EXPECT_TRUE(engine::SameRotation(arrow->rotation(), engine::Euler(0, 0, 180)));

    w->transform()->SetRotation(engine::Euler(0, 180, 0));
    // A new position again, so that this Update does not skip the block as unmoved.
    w->transform()->SetPosition({2, 0, 0});
    w->Update();
    EXPECT_TRUE(w->reverse);
    // The arrow still points the way the wheel drives the machine for a forward press.
    EXPECT_NEAR(glm::dot(arrow->rotation() * engine::Vec::forward, engine::Vec::forward), 1, 1e-4f);

    // Placed: the collider is on again and the next move settles the direction.
    w->GetComponent<engine::Collider>()->SetEnabled(true);
    w->transform()->SetRotation(engine::QuatIdentity());
    w->transform()->SetPosition({3, 0, 0});
    w->Update();
    EXPECT_TRUE(w->installed);
    // The block now stands unrotated, which by itself would give false. The flag is still true, so
    // the settling move keeps the last direction from placing and does not read the new pose.
    EXPECT_TRUE(w->reverse);
    w->transform()->SetPosition({4, 0, 0});
    w->Update();
    EXPECT_TRUE(w->reverse) << "frozen once installed";

    // Not moved since the last look: nothing is worked out.
    auto* still = MakeBlock<WheelControl>(engine::Euler(0, 180, 0));
    still->Update();
    EXPECT_FALSE(still->reverse);
}

// Restoring a stored direction on a wheel also marks it installed. The block is unrotated and its
// collider is still off, so without that mark the move below would work the flag out as false.
TEST_F(Blocks, LoadedWheelKeepsItsStoredDirection) {
    auto* w = MakeBlock<WheelControl>();
    SaveLoadData::SetReverceBlock(w->transform(), true);
    EXPECT_TRUE(w->installed);
    EXPECT_TRUE(w->GetReverse());
    // Euler triples do not round-trip at x = 180, so compare rotations: world z turned to 180, then local x
    // flipped to 180.
    EXPECT_TRUE(engine::SameRotation(w->directionRotation->transform()->localRotation(), engine::Euler(180, 0, 180)));
    w->transform()->SetPosition({5, 0, 0});
    w->Update();
    EXPECT_TRUE(w->GetReverse());
}

// The arrow is a child object of its own, so its activeSelf can change without switching off the
// wheel.
TEST_F(Blocks, WheelArrowShowsOnlyInTheEditor) {
    auto* w = MakeBlock<WheelControl>();
    w->SetWork(true);
    EXPECT_FALSE(w->directionRotation->activeSelf());
    w->SetWork(false);
    EXPECT_TRUE(w->directionRotation->activeSelf());
}

// Checks the defaults, the settings offered for editing and the way from stored values back into a
// wheel.
TEST_F(Blocks, WheelSettings) {
    auto* w = MakeBlock<WheelControl>();
    EXPECT_TRUE(w->autoBrake);
    EXPECT_EQ(w->factorRatation, 1);
    EXPECT_EQ(w->force, 250);
    w->moveForward = TypeControl::btnForward;
    w->moveBack = TypeControl::btnBack;
    const NumParametersInput p = w->DescribeSettings();
    // ASSERT, not EXPECT: the label is dereferenced right below, and reading an empty optional is
    // undefined.
    ASSERT_TRUE(p.nameButtonInput_1 && p.nameButtonInput_2 && p.nameButtonBool_1 && p.nameButtonBool_2 &&
                p.nameButtonBool_3 && p.slider_1_name);
    EXPECT_EQ(*p.nameButtonBool_1, EditBlockLabel("text_autobracke"));
    EXPECT_FALSE(p.slider_2_name || p.slider_3_name);
    EXPECT_FLOAT_EQ((*p.slider_1_limits)[1], 2);
    EXPECT_FALSE(p.slider_1_HoleNumbers);
    // The order is control set, two buttons, three switches, three sliders. Enums are stored as
    // numbers, so the default set is 0, btnForward 1 and btnBack 2; the two sliders a wheel lacks
    // are stored as 0.
    EXPECT_EQ(w->GetSaveBlock(), (SaveLoadBlockSetting{0, 1, 2, true, false, false, 1, 0, 0}));

    auto* copy = MakeBlock<WheelControl>();
    // Set 3 becomes _4, since sets count from 0, and buttons 5 and 6 become btnUse_1 and btnUse_2.
    // Each value differs from the wheel's default, so a field that was not copied would show.
    copy->SetSettingBlock(NumParametersInput::FromStored({3, 5, 6, false, true, true, 1.5f, 9, 9}));
    EXPECT_EQ(copy->idControl, IdControl::_4);
    EXPECT_EQ(copy->moveForward, TypeControl::btnUse_1);
    EXPECT_EQ(copy->moveBack, TypeControl::btnUse_2);
    EXPECT_FALSE(copy->autoBrake);
    EXPECT_TRUE(copy->autoRotation && copy->modeOn);
    EXPECT_FLOAT_EQ(copy->factorRatation, 1.5f);
}

// Steps the target angle at 1 degree per 0.02 s, so 50 steps would turn 50 degrees and the 35
// degree limit stops them. Left goes negative and right positive.
TEST_F(Blocks, SteeringTargetAngle) {
    struct Row {
        const char* name;
        int rotMin, rotMax;
        bool noLimit, autoLeveling;
        TypeControl held;  // None, btnLeft or btnRight
        float start;
        int steps;
        float expected;
    };
    // Self-centring from -20 over 10 steps ends at -10, and from -0.5 it stops at 0 and not at
    // +0.5. Past the end of the range the angle jumps to the other end and drops the rest: 179.5 +
    // 1 = 180.5 becomes -180, not -179.5.
    const std::vector<Row> rows = {
        {"left for one second", 35, 35, false, false, TypeControl::btnLeft, 0, 50, -35},
        {"right for one second", 35, 35, false, false, TypeControl::btnRight, 0, 50, 35},
        {"zero limits", 0, 0, false, false, TypeControl::btnLeft, 0, 50, 0},
        {"unequal limits", 10, 60, false, false, TypeControl::btnRight, 0, 100, 60},
        {"stays where left", 35, 35, false, false, TypeControl::None, -20, 50, -20},
        {"returns to centre", 35, 35, false, true, TypeControl::None, -20, 10, -10},
        {"no overshoot", 35, 35, false, true, TypeControl::None, -0.5f, 1, 0},
        {"unlimited keeps turning", 35, 35, true, false, TypeControl::btnRight, 0, 150, 150},
        {"wraps past +180", 35, 35, true, false, TypeControl::btnRight, 179.5f, 1, -180},
        {"wraps past -180", 35, 35, true, false, TypeControl::btnLeft, -179.5f, 1, 180},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* s = MakeBlock<SteeringHinge>();
        engine::HingeJoint* h = Hinge(s);
        s->rotLeft = TypeControl::btnLeft;
        s->rotRight = TypeControl::btnRight;
        s->rotMin = r.rotMin;
        s->rotMax = r.rotMax;
        s->noLimit = r.noLimit;
        s->autoLeveling = r.autoLeveling;
        s->SetWork(true);
        EXPECT_TRUE(h->useSpring);
        // Set after SetWork(true) and before the first step, so the row's start angle is what the
        // steps begin from.
        s->curAngle = r.start;
        if (r.held != TypeControl::None) Press(r.held);
        // Read once: inputRot keeps its value, so all the steps below act on the same held button.
        s->InputControl();
        for (int i = 0; i < r.steps; ++i) s->SteeringControl(0.02f);
        EXPECT_NEAR(s->curAngle, r.expected, 1e-3f);
        // The spring's target must follow curAngle exactly; the joint then pulls the block there
        // with the fixed stiffness and no damping.
        EXPECT_NEAR(h->spring.targetPosition, r.expected, 1e-3f);
        EXPECT_EQ(h->spring.spring, 5000);
        EXPECT_EQ(h->spring.damper, 0);
        if (r.held != TypeControl::None) Release(r.held);
    }
}

// Checks the sign of inputRot and what the hinge does when there is no clear input.
TEST_F(Blocks, SteeringInput) {
    auto* s = MakeBlock<SteeringHinge>();
    Hinge(s);
    s->rotLeft = TypeControl::btnLeft;
    s->rotRight = TypeControl::btnRight;
    s->autoLeveling = true;
    s->SetWork(true);
    Press(TypeControl::btnLeft);
    s->InputControl();
    // Left reads as +1 although it turns the target angle negative, so the sign is swapped when
    // the angle is stepped. Keep both sides in agreement when changing either.
    EXPECT_EQ(s->inputRot, 1);
    s->reverse = true;  // mounted the other way: left and right swap
    s->InputControl();
    EXPECT_EQ(s->inputRot, -1);
    s->reverse = false;
    Press(TypeControl::btnRight);
    s->InputControl();
    EXPECT_EQ(s->inputRot, 0) << "both held";
    s->curAngle = 10;
    s->SteeringControl(0.02f);
    // One step of 0.02 s takes 10 to 9. Two held buttons count as no input, so autoLeveling acts
    // as if both were released.
    EXPECT_NEAR(s->curAngle, 9, 1e-4f) << "both held self-centres";
    ctrl->idControl = IdControl::_3;
    Release(TypeControl::btnRight);
    s->InputControl();
    // Left is still held here, so the 0 comes from the controller's set no longer matching the
    // hinge's.
    EXPECT_EQ(s->inputRot, 0) << "another control set";
    // The editor state puts the target back in the centre every step.
    s->SetWork(false);
    // One step takes the angle from 9 straight to 0; self-centring during play would only have
    // reached 8.
    s->SteeringControl(0.02f);
    EXPECT_EQ(s->curAngle, 0);
}

// The two angle limits are offered as sliders only when the hinge is limited, yet they are saved
// and loaded either way.
TEST_F(Blocks, SteeringSettingsAndTheUnlimitedHinge) {
    auto* s = MakeBlock<SteeringHinge>();
    EXPECT_EQ(s->rotMin, 35);
    EXPECT_EQ(s->rotMax, 35);
    NumParametersInput p = s->DescribeSettings();
    ASSERT_TRUE(p.slider_2_name && p.slider_3_name);
    EXPECT_TRUE(p.slider_2_HoleNumbers && p.slider_3_HoleNumbers);
    EXPECT_FLOAT_EQ((*p.slider_3_limits)[1], 180);
    EXPECT_FLOAT_EQ(p.slider_2_value, 35);
    EXPECT_FALSE(p.nameButtonBool_2 || p.nameButtonBool_3);

    auto* free = MakeBlock<SteeringHinge>();
    free->noLimit = true;
    free->rotMin = 20;
    free->rotMax = 40;
    p = free->DescribeSettings();
    EXPECT_TRUE(p.slider_1_name.has_value());
    EXPECT_FALSE(p.slider_2_name || p.slider_3_name || p.slider_2_limits || p.slider_3_limits);
    // The hidden sliders leave the described value at 0, so saving must not rely on this
    // description: the limits 20 and 40 would be lost.
    EXPECT_EQ(p.slider_2_value, 0);
    const SaveLoadBlockSetting stored = free->GetSaveBlock();
    EXPECT_FLOAT_EQ(stored.slider_2_value, 20);
    EXPECT_FLOAT_EQ(stored.slider_3_value, 40);
    auto* loaded = MakeBlock<SteeringHinge>();
    loaded->noLimit = true;
    // The receiving hinge is unlimited too and must still take both limits.
    SaveLoadData::SetSettingBlock(loaded->transform(), stored);
    EXPECT_EQ(loaded->rotMin, 20);
    EXPECT_EQ(loaded->rotMax, 40);

    // Stored limits are truncated toward zero; a broken number cannot make the conversion undefined.
    SaveLoadData::SetSettingBlock(loaded->transform(), {0, 0, 0, false, false, false, 1, 35.9f, -0.9f});
    EXPECT_EQ(loaded->rotMin, 35);
    EXPECT_EQ(loaded->rotMax, 0);
    // Converting NaN or an out-of-range float to int is undefined in C++, so the loader has to
    // settle both cases first: NaN gives 0, and 1e20 is capped at the largest int.
    SaveLoadData::SetSettingBlock(loaded->transform(),
                                  {0, 0, 0, false, false, false, 1, std::numeric_limits<float>::quiet_NaN(), 1e20f});
    EXPECT_EQ(loaded->rotMin, 0);
    EXPECT_EQ(loaded->rotMax, std::numeric_limits<int32_t>::max());

    // The reverse flag is written without touching the arrow or the mounting state.
    SaveLoadData::SetReverceBlock(s->transform(), true);
    EXPECT_TRUE(s->GetReverse());
    // Differs from the wheel, where restoring the direction also sets installed.
    EXPECT_FALSE(s->installed);
}

// Same placing rules as for the wheel, but the reversed arrow is only flipped about its local x,
// without the wheel's extra half turn about z.
TEST_F(Blocks, SteeringMountingDirection) {
    auto* s = MakeBlock<SteeringHinge>(engine::Euler(0, 180, 0));
    s->transform()->SetPosition({1, 0, 0});
    s->Update();
    EXPECT_TRUE(s->reverse);
    EXPECT_TRUE(engine::SameRotation(s->directionRotation->transform()->localRotation(), engine::Euler(180, 0, 0)));
    s->GetComponent<engine::Collider>()->SetEnabled(true);
    s->transform()->SetRotation(engine::QuatIdentity());
    s->transform()->SetPosition({2, 0, 0});
    s->Update();
    EXPECT_TRUE(s->installed);
    // The unrotated pose would give false, so the flag was kept from the placing and not worked
    // out again.
    EXPECT_TRUE(s->reverse);
}

// In the editor an installed block ignores turns, but starting play compares its rotation with the
// one its direction belongs to and works the flag out anew if they differ.
TEST_F(Blocks, ABlockTurnedAfterPlacingTakesTheDirectionOfItsPoseAtPlay) {
    // Placed unreversed, then turned half round with the gizmo: play drives it the other way.
    auto* w = MakeBlock<WheelControl>();
    w->transform()->SetPosition({1, 0, 0});
    w->Update();
    w->GetComponent<engine::Collider>()->SetEnabled(true);
    // The second move, now with the collider on, is what sets installed; the first one only worked
    // out the direction.
    w->transform()->SetPosition({2, 0, 0});
    w->Update();
    ASSERT_TRUE(w->installed);
    ASSERT_FALSE(w->reverse);
    w->transform()->SetRotation(engine::Euler(0, 180, 0));
    w->Update();
    EXPECT_FALSE(w->reverse) << "the editor leaves a placed block's direction alone";
    w->SetWork(true);
    EXPECT_TRUE(w->reverse);
    // A reference block placed in the turned pose from the start, so the two arrows can be
    // compared in world space.
    auto* placedSo = MakeBlock<WheelControl>(engine::Euler(0, 180, 0));
    placedSo->transform()->SetPosition({1, 0, 0});
    placedSo->Update();
    ASSERT_TRUE(placedSo->reverse);
    EXPECT_TRUE(engine::SameRotation(w->directionRotation->transform()->rotation(),
                                     placedSo->directionRotation->transform()->rotation()))
        << "the arrow shows what it shows on a block placed that way";
    w->SetWork(false);
    w->SetWork(true);
    // A second play from the same pose must give the same flag; flipping it at each start would
    // fail here.
    EXPECT_TRUE(w->reverse);

    // A loaded direction stays while the block keeps the pose it was loaded with, and follows a turn after.
    auto* loaded = MakeBlock<WheelControl>(engine::Euler(0, 180, 0));
    // The stored flag deliberately disagrees with the pose, which would give true, so the next
    // play shows which of the two wins.
    loaded->SetReverse(false);
    loaded->SetWork(true);
    EXPECT_FALSE(loaded->reverse);
    loaded->SetWork(false);
    loaded->transform()->RotateAround(Vec3(0), engine::Vec::up, 180);
    // Two half turns can bring the quaternion back with its sign flipped, which is still the same
    // rotation. The comparison has to treat both as equal, or the flag would be worked out again
    // and become true.
    loaded->transform()->RotateAround(Vec3(0), engine::Vec::up, 180);  // a full round: the same pose
    loaded->SetWork(true);
    EXPECT_FALSE(loaded->reverse);
    loaded->SetWork(false);
    loaded->transform()->RotateAround(Vec3(0), engine::Vec::up, 180);
    loaded->SetWork(true);
    EXPECT_FALSE(loaded->reverse) << "turned to the unreversed pose";
    loaded->SetWork(false);
    loaded->transform()->RotateAround(Vec3(0), engine::Vec::up, 180);
    loaded->SetWork(true);
    // The block is back in the pose it was loaded with, yet the flag is now true: once a turn has
    // been taken over, the loaded direction is not brought back.
    EXPECT_TRUE(loaded->reverse);

    // The steering hinge alike.
    auto* s = MakeBlock<SteeringHinge>();
    s->transform()->SetPosition({1, 0, 0});
    s->Update();
    s->GetComponent<engine::Collider>()->SetEnabled(true);
    s->transform()->SetPosition({2, 0, 0});
    s->Update();
    ASSERT_FALSE(s->reverse);
    s->transform()->SetRotation(engine::Euler(0, 180, 0));
    // No Update runs between the turn and the start of play, so SetWork has to notice the turn by
    // itself.
    s->SetWork(true);
    EXPECT_TRUE(s->reverse);
}
