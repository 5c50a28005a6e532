// The orbit camera on a bare rig: start pose and pitch limit, pinch and wheel zoom, panning held at the
// parent's height inside its circle, auto-look handing over to the stick, and a rig without a target.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "game/input/ButtonControl.h"
#include "game/input/CameraOrbit.h"
#include "game/input/VirtualJoystick.h"

using namespace game;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// One frame at 60 per second. The expected steps below are worked out from it, so tests must
// advance time through Frame().
constexpr float kDt = 1.0f / 60;

// Builds the chain GameRoot, Yaw, Pitch, Main Camera, and apart from it a Cabin that carries the
// target. The orbit is handed only the target; by the end of the first frame it has found its
// pivots, camera and sticks, which is why most tests start with Frame().
struct Orbit : ::testing::Test {
    GameObject* root = nullptr;
    GameObject* machine = nullptr;  // what the target rides on
    engine::Transform* target = nullptr;
    engine::Transform* yaw = nullptr;
    engine::Transform* pitch = nullptr;
    engine::Transform* camera = nullptr;
    CameraOrbit* orbit = nullptr;
    VirtualJoystick* rotStick = nullptr;
    VirtualJoystick* moveStick = nullptr;

    void SetUp() override {
        // Runtime, Time and Input are shared by the whole process, so leftovers of an earlier test
        // are cleared before any object is created.
        engine::Runtime::Get().Shutdown();
        engine::Time::Reset();
        engine::Input::Reset();
        auto* input = GameObject::Create("ControlInput")->AddComponent<ButtonControl>();
        rotStick = GameObject::Create("RotationJoystick")->AddComponent<VirtualJoystick>();
        rotStick->Rotation = false;  // held steady by the test, no fading
        moveStick = GameObject::Create("MoveJoystick")->AddComponent<VirtualJoystick>();
        input->RotationJoystick = rotStick;
        input->MoveJoystick = moveStick;

        machine = GameObject::Create("Cabin");
        // Away from the origin, where the root starts, so that following the target shows as
        // movement.
        machine->transform()->SetPosition({3, 1, -2});
        target = GameObject::Create("PointTarget", machine->transform())->transform();

        root = GameObject::Create("GameRoot");
        yaw = GameObject::Create("Yaw", root->transform())->transform();
        pitch = GameObject::Create("Pitch", yaw)->transform();
        GameObject* cam = GameObject::Create("Main Camera", pitch);
        cam->AddComponent<engine::Camera>()->isMain = true;
        camera = cam->transform();
        orbit = root->AddComponent<CameraOrbit>();
        orbit->pointTarget = target;
    }
    void TearDown() override {
        engine::Runtime::Get().Shutdown();
        engine::Input::Reset();
    }
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(kDt);
    }
};

}  // namespace

TEST_F(Orbit, StartsOnTheRigAndClampsThePitchOnTheFirstFrame) {
    Frame();
    EXPECT_EQ(orbit->camPivot[0].Get(), yaw);
    EXPECT_EQ(orbit->camPivot[1].Get(), pitch);
    EXPECT_EQ(orbit->cam.Get(), camera);
    EXPECT_EQ(orbit->RotationJoystick.Get(), rotStick);
    EXPECT_EQ(orbit->MoveJoystick.Get(), moveStick);
    EXPECT_TRUE(orbit->cameraMove);
    EXPECT_FLOAT_EQ(orbit->camAngleX, -45);
    EXPECT_FLOAT_EQ(orbit->camAngleZ, 30) << "35 at start, clamped to the top limit";
    EXPECT_NEAR(pitch->localEulerAngles().x, 30, 1e-3);
    // The remainder treats angles a full turn apart as equal: -45 may read back as 315, and 315 +
    // 45 leaves 0.
    EXPECT_NEAR(std::remainder(yaw->localEulerAngles().y + 45, 360.0f), 0, 1e-3);
    EXPECT_FLOAT_EQ(orbit->GetCurDistanse(), 10) << "15 at start, clamped to maxDistance";
    // The camera slides towards its distance and the root towards the target, a fraction per frame.
    EXPECT_NEAR(camera->localPosition().z, -10 * kDt * 5, 1e-4);
    // One frame covers 5/60, a twelfth of the way: 0.25 of the 3 units in x here, and about 0.83
    // of the 10 units for the camera above.
    EXPECT_NEAR(root->transform()->position().x, 3 * kDt * 5, 1e-4);
}

TEST_F(Orbit, PinchApartZoomsInAndStopsAtTheNearestDistance) {
    Frame();
    ASSERT_FLOAT_EQ(orbit->currentDistance, 10);
    // Both fingers go down and a frame passes before they move, so the pinch has a starting gap of
    // 100 pixels to measure from.
    engine::Input::InjectTouch(0, engine::TouchAction::Down, {600, 300});
    engine::Input::InjectTouch(1, engine::TouchAction::Down, {700, 300});
    Frame();
    float x0 = 600, x1 = 700;
    float last = orbit->currentDistance;
    // Each round widens the gap by 20 pixels. Sixty rounds of 0.2 units would take off 12, more
    // than the 10 at the start, so the stop at minDistance is reached within the loop.
    for (int i = 0; i < 60; ++i) {
        x0 -= 10;
        x1 += 10;
        engine::Input::InjectTouch(0, engine::TouchAction::Move, {x0, 300});
        engine::Input::InjectTouch(1, engine::TouchAction::Move, {x1, 300});
        Frame();
        const float want = std::max(last - 0.2f, orbit->minDistance);
        ASSERT_NEAR(orbit->currentDistance, want, 1e-4) << "frame " << i << ": m = 20 pixels, 0.2 units";
        last = orbit->currentDistance;
    }
    EXPECT_FLOAT_EQ(orbit->currentDistance, orbit->minDistance);
    // Coming closer zooms out again by the same measure.
    x0 += 10;
    x1 -= 10;
    engine::Input::InjectTouch(0, engine::TouchAction::Move, {x0, 300});
    engine::Input::InjectTouch(1, engine::TouchAction::Move, {x1, 300});
    Frame();
    // The first step back counts in full, so the widening beyond the limit was not saved up.
    EXPECT_NEAR(orbit->currentDistance, orbit->minDistance + 0.2f, 1e-4);
}

TEST_F(Orbit, OneWheelNotchForwardComesHalfAUnitCloser) {
    // Raised before the first frame, so the starting distance of 15 is not clamped to 10 and there
    // is room to zoom out to 15.5.
    orbit->maxDistance = 20;
    Frame();
    ASSERT_FLOAT_EQ(orbit->currentDistance, 15);
    engine::Input::InjectWheel(1);
    Frame();
    EXPECT_NEAR(orbit->currentDistance, 14.5f, 1e-5);
    // Two notches back add a whole unit: 14.5 becomes 15.5.
    engine::Input::InjectWheel(-2);
    Frame();
    EXPECT_NEAR(orbit->currentDistance, 15.5f, 1e-5);
}

TEST_F(Orbit, PanningAheadStepsASixthPerFrameAtTheParentsHeightAndStopsAtTwentyUnits) {
    Frame();
    target->SetLocalPosition({0, 2.5f, 0});  // the editor put it onto a raised block
    Frame();
    EXPECT_NEAR(target->position().y, machine->transform()->position().y, 1e-5) << "only x and z take effect";

    moveStick->InputDirection = {0, 0, 1};
    // Direction and position are read before the frame, since the expected step starts from them.
    const Vec3 forward = target->forward();
    const Vec3 before = target->position();
    Frame();
    EXPECT_NEAR(engine::Distance(target->position(), before + forward / 6.0f), 0, 1e-4);
    // 200 steps of a sixth come to about 33 units, enough to meet the edge of the circle.
    for (int i = 0; i < 200; ++i) Frame();
    const Vec3 anchor = machine->transform()->position();
    const float reach = engine::Distance(target->position(), anchor);
    EXPECT_LT(reach, CameraOrbit::kPanRadius);
    // A step that would leave the circle is dropped, not shortened, so the target may rest up to
    // one step inside the edge.
    EXPECT_GT(reach, CameraOrbit::kPanRadius - 1.0f / 6.0f - 1e-3f);
    EXPECT_NEAR(target->position().y, anchor.y, 1e-5);
    const Vec3 held = target->position();
    Frame(5);
    EXPECT_EQ(target->position(), held) << "a step out of the circle is refused";

    orbit->cameraMove = false;  // play: the stick no longer pans
    // The stick still points forward here, so a target that stays at its local zero shows that
    // cameraMove alone stops the panning.
    target->SetLocalPosition({0, 0, 0});
    Frame(3);
    EXPECT_EQ(target->localPosition(), Vec3(0));
}

TEST_F(Orbit, AutoLookFollowsTheTargetsYawUntilTheStickTakesOver) {
    orbit->AutoLook = true;
    Frame();
    // The target is a child of the machine and turns with it. The view follows gradually from -45
    // towards 90, hence the 240 frames and the half degree of tolerance.
    machine->transform()->SetEulerAngles({0, 90, 0});  // the machine turned
    for (int i = 0; i < 240; ++i) Frame();
    EXPECT_NEAR(orbit->camAngleX, 90, 0.5f);
    EXPECT_NEAR(yaw->localEulerAngles().y, 90, 0.5f);

    rotStick->InputDirection = {1, 0, 0};
    const float before = orbit->camAngleX;
    Frame();
    // 150 degrees per second over one frame is 2.5 degrees.
    EXPECT_NEAR(orbit->camAngleX, before + 150 * kDt, 1e-3) << "the stick turns it by its own rate";
    EXPECT_NEAR(std::remainder(target->eulerAngles().y - orbit->camAngleX, 360.0f), 0, 1e-2)
        << "the target turns with the view, so panning follows it";

    orbit->AutoLook = false;
    rotStick->InputDirection = {0, 0, 0};
    const float still = orbit->camAngleX;
    // With auto-look off and the stick centred, a turn of the machine must leave the view alone.
    machine->transform()->SetEulerAngles({0, 200, 0});
    Frame(30);
    EXPECT_FLOAT_EQ(orbit->camAngleX, still);
}

TEST_F(Orbit, StickTiltIsHeldBetweenTheLimits) {
    Frame();
    rotStick->InputDirection = {0, 0, -1};  // down on the stick raises the pitch
    // The first frame has already clamped the pitch to the top limit, so these frames show that it
    // is held there. The 240 frames below have to cross the whole span to the lower limit.
    Frame(120);
    EXPECT_FLOAT_EQ(orbit->camAngleZ, orbit->LimitRotTopZ);
    rotStick->InputDirection = {0, 0, 1};
    Frame(240);
    EXPECT_FLOAT_EQ(orbit->camAngleZ, orbit->LimitRotDownZ);
    EXPECT_NEAR(std::remainder(pitch->localEulerAngles().x - orbit->LimitRotDownZ, 360.0f), 0, 1e-3);
}

TEST_F(Orbit, WithoutATargetNothingMoves) {
    // Cleared before the first frame, so even the starting clamp is skipped: the distance stays 15
    // instead of 10. Wheel and stick are then both used to show that neither has an effect.
    orbit->pointTarget = nullptr;
    Frame();
    engine::Input::InjectWheel(3);
    rotStick->InputDirection = {1, 0, 1};
    Frame(10);
    EXPECT_FLOAT_EQ(orbit->currentDistance, 15);
    EXPECT_FLOAT_EQ(orbit->camAngleX, -45);
    EXPECT_EQ(camera->localPosition(), Vec3(0));
    EXPECT_EQ(root->transform()->position(), Vec3(0));
}
