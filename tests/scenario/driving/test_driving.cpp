// A machine built in the sandbox with the real block templates, driven with the control buttons and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WheelControl.h"
#include "game/construction/CameraOrbitApi.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/input/VirtualJoystick.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace game;
using engine::Vec3;

namespace {

struct Car {
    std::vector<WheelControl*> wheels;
    SteeringHinge* hinge = nullptr;
};

class Driving : public MapScene {
protected:
    ButtonControl* ctrl() const { return ButtonControl::scr.Get(); }
    Vec3 CorePos() const { return core()->transform()->position(); }
    Vec3 Centre(ConnectionPoints* b) const { return b->correctPos->position(); }

    // The sandbox as the game runs it: the options component gives the physics world 50 solver iterations at
    // start-up.
    void StartSandbox() {
        StartMap("sandbox");
        engine::Physics::SetDefaultSolverIterations(50);
        ASSERT_NE(ctrl(), nullptr) << "the scene places the control input";
    }

    // As the settings panel does it: the block describes itself, the player edits, the record goes back.
    static void Bind(BlockControl* c, TypeControl first, TypeControl second) {
        NumParametersInput p = c->DescribeSettings();
        p.ButtonInput_1 = ToInt(first);
        p.ButtonInput_2 = ToInt(second);
        c->SetSettingBlock(p);
    }

    // As the player does it: turn the view to the face first, so the pointer ray meets that face and not the
    // one in front of it.
    ConnectionPoints* Place(const std::string& name, const Vec3& face, const Vec3& outward) {
        LookFrom(face + outward * 6.0f + Vec3(0, 3, 0), face);
        ConnectionPoints* b = PlaceBlock(name, face);
        EXPECT_NE(b, nullptr) << name << " at " << face.x << "," << face.y << "," << face.z;
        return b;
    }

    // Cabin, a block behind and one in front (or a steering hinge and an axle block in front), a wheel on
    // each side of the front and the back block.
    Car Build(const std::string& backWheel, const std::string& frontWheel, bool steering) {
        Car car;
        // Fixed views, one per face, instead of orbiting there.
        if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
        const Vec3 c = CorePos();
        const Vec3 ahead(0, 0, 1), left(-1, 0, 0), right(1, 0, 0);
        ConnectionPoints* back = Place("Small_wooden_block", c - ahead * 0.49f, -ahead);
        ConnectionPoints* front = nullptr;
        if (steering) {
            ConnectionPoints* h = Place("Steering_hinge", c + ahead * 0.49f, ahead);
            if (!h) return car;
            car.hinge = h->GetComponent<SteeringHinge>();
            EXPECT_NE(car.hinge, nullptr);
            front = Place("Small_wooden_block", c + ahead * 0.99f, ahead);
        } else {
            front = Place("Small_wooden_block", c + ahead * 0.49f, ahead);
        }
        if (!back || !front) return car;
        for (ConnectionPoints* b : {back, front})
            for (const Vec3& side : {left, right}) {
                ConnectionPoints* w = Place(b == back ? backWheel : frontWheel, Centre(b) + side * 0.49f, side);
                if (!w) continue;
                EXPECT_LT(engine::Distance(w->transform()->position(), Centre(b) + side * 0.5f), 1e-3f)
                    << "the wheel stands on the face it was dropped on";
                if (auto* wc = w->GetComponent<WheelControl>()) car.wheels.push_back(wc);
            }
        EXPECT_EQ(car.wheels.size(), 4u);
        for (WheelControl* w : car.wheels) Bind(w, TypeControl::btnForward, TypeControl::btnBack);
        if (car.hinge) Bind(car.hinge, TypeControl::btnLeft, TypeControl::btnRight);
        LookFrom(c + Vec3(7, 6, -9), c);
        // The views above were fixed ones; in play the orbit camera follows the machine again.
        if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(true);
        return car;
    }
    Car Build(const std::string& wheel, bool steering = false) { return Build(wheel, wheel, steering); }

    void Hold(TypeControl t, bool down) {
        ButtonInput* b = ctrl()->ButtonUse[ToInt(t) - 1].Get();
        ASSERT_NE(b, nullptr);
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    }

    // Play, then let the machine land and settle.
    void Start() {
        PressSpace();
        Seconds(1.5f);
        ASSERT_TRUE(building()->GetPlayGame());
    }

    static float Yaw(const engine::Transform* t) {
        const Vec3 f = t->forward();
        return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    }
};

}  // namespace

TEST_F(Driving, TheMapSceneWiresTheControlInput) {
    engine::LogCapture log;
    StartSandbox();
    for (const auto& line : log.lines())
        EXPECT_EQ(line.message.find("ControlInput"), std::string::npos) << line.tag << ": " << line.message;
    const ButtonPC keys[] = {ButtonPC::Up, ButtonPC::Down, ButtonPC::Left, ButtonPC::Right,
                             ButtonPC::W,  ButtonPC::S,    ButtonPC::A,    ButtonPC::D};
    for (size_t i = 0; i < 8; ++i) {
        ASSERT_NE(ctrl()->ButtonUse[i].Get(), nullptr) << i;
        EXPECT_EQ(ctrl()->ButtonUse[i]->buttonPC, keys[i]) << i;
    }
    const VirtualJoystick* move = ctrl()->MoveJoystick.Get();
    const VirtualJoystick* turn = ctrl()->RotationJoystick.Get();
    ASSERT_TRUE(move && turn);
    EXPECT_FALSE(move->Rotation);
    EXPECT_TRUE(move->ImageRadiusMovePoint && move->ImageMovePoint) << "the move stick has a background and a knob";
    EXPECT_TRUE(turn->Rotation);
    EXPECT_TRUE(turn->ImageRadiusMovePoint);
}

TEST_F(Driving, MirroredWheelsGetOppositeReverseFlags) {
    StartSandbox();
    Car car = Build("Motor_wheel");
    ASSERT_EQ(car.wheels.size(), 4u);
    auto onRight = [&](WheelControl* w) { return w->transform()->position().x > CorePos().x; };
    for (WheelControl* w : car.wheels) EXPECT_EQ(w->GetReverse(), onRight(w));
    // Play moves the placed blocks: the direction is settled then and never follows the rolling wheel. The up
    // arrow is the forward button's key on desktop.
    Start();
    const Vec3 p0 = CorePos();
    engine::Input::InjectKey(engine::KeyCode::UpArrow, true);
    Seconds(1);
    for (WheelControl* w : car.wheels) {
        EXPECT_TRUE(w->installed);
        EXPECT_EQ(w->GetReverse(), onRight(w));
        EXPECT_EQ(w->inputMove, onRight(w) ? -1.0f : 1.0f) << "one forward press, opposite joint directions";
    }
    engine::Input::InjectKey(engine::KeyCode::UpArrow, false);
    EXPECT_GT(CorePos().z - p0.z, 1.0f);
}

TEST_F(Driving, FourWheelCarDrivesForwardAndBrakes) {
    struct Row {
        const char* back;
        const char* front;
    };
    for (const Row& r : {Row{"Motor_wheel", "Motor_wheel"}, Row{"Motor_wheel_half", "Motor_wheel_half"},
                         Row{"Motor_wheel", "Free_wheel"}}) {
        SCOPED_TRACE(std::string(r.back) + " behind, " + r.front + " in front");
        StartSandbox();
        Car car = Build(r.back, r.front, false);
        ASSERT_EQ(car.wheels.size(), 4u);
        Start();
        const Vec3 p0 = CorePos();
        const float yaw0 = Yaw(core()->transform());
        Hold(TypeControl::btnForward, true);
        Seconds(3);
        const Vec3 p1 = CorePos();
        Hold(TypeControl::btnForward, false);
        const float driven = p1.z - p0.z;
        const float turned = engine::Mathf::DeltaAngle(yaw0, Yaw(core()->transform()));
        std::cout << "[ driving ] " << r.back << " / " << r.front << ", forward held 3 s: " << driven
                  << " m along +z, " << std::fabs(p1.x - p0.x) << " m sideways, heading " << turned << " deg"
                  << std::endl;
        RecordProperty(std::string("distance_3s_m_") + r.back + "_" + r.front, std::to_string(driven));
        EXPECT_GT(driven, 5.0f);
        EXPECT_LT(std::fabs(p1.x - p0.x), 0.05f * driven) << "roughly straight";
        EXPECT_LT(std::fabs(turned), 8.0f);

        // autoBrake: released, the motors brake the wheels to rest and hold them there (rear brakes alone take
        // longer).
        Seconds(3);
        const Vec3 p2 = CorePos();
        std::cout << "[ driving ] came to rest " << p2.z - p1.z << " m after the release" << std::endl;
        Seconds(1);
        EXPECT_LT(engine::Distance(CorePos(), p2), 0.15f);
        TearDown();
    }
}

TEST_F(Driving, WithoutAutoBrakeTheCarRollsOn) {
    StartSandbox();
    Car car = Build("Motor_wheel");
    ASSERT_EQ(car.wheels.size(), 4u);
    for (WheelControl* w : car.wheels) w->autoBrake = false;
    Start();
    Hold(TypeControl::btnForward, true);
    Seconds(2);
    Hold(TypeControl::btnForward, false);
    Seconds(0.3f);
    const Vec3 p = CorePos();
    Seconds(1);
    const float rolled = CorePos().z - p.z;
    std::cout << "[ driving ] rolling freely for 1 s after release: " << rolled << " m" << std::endl;
    EXPECT_GT(rolled, 1.0f);
    for (WheelControl* w : car.wheels) EXPECT_EQ(w->GetComponent<engine::HingeJoint>()->motor.force, 0);
}

TEST_F(Driving, ToggleModeLatches) {
    // The touch build, the forward button tapped on the screen.
    struct TouchBuild {
        TouchBuild() { ButtonInput::keyboardPlatformOverride = 0; }
        ~TouchBuild() { ButtonInput::keyboardPlatformOverride = -1; }
    } touch;
    StartSandbox();
    Car car = Build("Motor_wheel");
    ASSERT_EQ(car.wheels.size(), 4u);
    for (WheelControl* w : car.wheels) w->modeOn = true;
    Start();
    ButtonInput* forward = ctrl()->ButtonUse[ToInt(TypeControl::btnForward) - 1].Get();
    auto* rect = forward->GetComponent<engine::RectTransform>();
    ASSERT_TRUE(rect && forward->gameObject()->activeInHierarchy()) << "play shows the control buttons";
    auto tap = [&] {
        const engine::Vec2 at = rect->GetWorldRect().center();
        engine::Input::InjectPointer(engine::PointerAction::Down, at);
        Frames(2);
        EXPECT_EQ(forward->GetInput(), 1) << "held under the finger";
        engine::Input::InjectPointer(engine::PointerAction::Up, at);
        Frames(1);
        EXPECT_EQ(forward->GetInput(), 0);
    };
    const Vec3 p0 = CorePos();
    tap();
    Seconds(2);  // nothing held: the press keeps it going
    const Vec3 p1 = CorePos();
    EXPECT_GT(p1.z - p0.z, 2.0f);
    for (WheelControl* w : car.wheels) EXPECT_EQ(std::fabs(w->inputMove), 1.0f);
    // A second tap releases the latch and the brakes stop the car.
    tap();
    Seconds(2);
    for (WheelControl* w : car.wheels) EXPECT_EQ(w->inputMove, 0.0f);
    const Vec3 p2 = CorePos();
    Seconds(1);
    EXPECT_LT(engine::Distance(CorePos(), p2), 0.15f);
}

TEST_F(Driving, BlocksOfAnotherControlSetGetNoInput) {
    StartSandbox();
    Car car = Build("Motor_wheel");
    ASSERT_EQ(car.wheels.size(), 4u);
    for (WheelControl* w : car.wheels) {
        NumParametersInput p = w->DescribeSettings();
        p.ButtonIdCell = ToInt(IdControl::_2);
        w->SetSettingBlock(p);
    }
    Start();
    ASSERT_EQ(ctrl()->idControl, IdControl::_1);
    const Vec3 p0 = CorePos();
    Hold(TypeControl::btnForward, true);
    Seconds(2);
    for (WheelControl* w : car.wheels) EXPECT_EQ(w->inputMove, 0.0f);
    EXPECT_LT(engine::Distance(CorePos(), p0), 0.2f);
    // Selecting their set wakes them.
    ctrl()->idControl = IdControl::_2;
    Seconds(2);
    EXPECT_GT(CorePos().z - p0.z, 2.0f);
}

TEST_F(Driving, SteeringHingeTurnsTheCar) {
    StartSandbox();
    Car car = Build("Motor_wheel_half", true);
    ASSERT_NE(car.hinge, nullptr);
    ASSERT_EQ(car.wheels.size(), 4u);
    EXPECT_FALSE(car.hinge->GetReverse()) << "a hinge on the front face keeps left and right";
    Start();
    const float yaw0 = Yaw(core()->transform());
    Hold(TypeControl::btnForward, true);
    Hold(TypeControl::btnLeft, true);
    Seconds(3);
    EXPECT_NEAR(car.hinge->curAngle, -35, 1e-3f);
    ASSERT_NE(car.hinge->hJoint.Get(), nullptr);
    const float held = car.hinge->hJoint->angle();
    std::cout << "[ driving ] steering hinge at " << held << " degrees of " << car.hinge->curAngle << std::endl;
    EXPECT_NEAR(held, car.hinge->curAngle, 3.0f) << "the loaded hinge holds its spring's target";
    const float turned = engine::Mathf::DeltaAngle(yaw0, Yaw(core()->transform()));
    std::cout << "[ driving ] forward and left held 3 s: heading turned " << turned << " degrees" << std::endl;
    EXPECT_LT(turned, -15.0f) << "a left press turns the machine to the left (towards -x)";
    // Let go with self-centring on: the hinge comes back and the car runs straight again.
    car.hinge->autoLeveling = true;
    Hold(TypeControl::btnLeft, false);
    Seconds(1);
    EXPECT_EQ(car.hinge->curAngle, 0);
    const float yaw1 = Yaw(core()->transform());
    Seconds(1);
    EXPECT_LT(std::fabs(engine::Mathf::DeltaAngle(yaw1, Yaw(core()->transform()))), 5.0f);
}

TEST_F(Driving, AWheelTurnedHalfRoundWithTheGizmoDrivesWithItsPartners) {
    StartSandbox();
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
    // Cabin, a block behind and one in front, each with a wheel on the left and an outrigger block with a wheel
    // on the right: a wheel turned about its middle and moved back onto its face then sits inside the outrigger
    // it is joined to, clear of everything else.
    const Vec3 c = CorePos(), ahead(0, 0, 1), left(-1, 0, 0), right(1, 0, 0);
    std::vector<WheelControl*> wheels;
    for (const Vec3& end : {-ahead, ahead}) {
        ConnectionPoints* b = Place("Small_wooden_block", c + end * 0.49f, end);
        ASSERT_NE(b, nullptr);
        ConnectionPoints* l = Place("Motor_wheel", Centre(b) + left * 0.49f, left);
        ConnectionPoints* outrigger = Place("Small_wooden_block", Centre(b) + right * 0.49f, right);
        ASSERT_TRUE(l && outrigger);
        ConnectionPoints* r = Place("Motor_wheel", Centre(outrigger) + right * 0.49f, right);
        ASSERT_NE(r, nullptr);
        for (ConnectionPoints* w : {l, r}) wheels.push_back(w->GetComponent<WheelControl>());
    }
    for (WheelControl* w : wheels) Bind(w, TypeControl::btnForward, TypeControl::btnBack);
    WheelControl* turned = wheels[1];  // behind, on the right
    ASSERT_TRUE(turned->GetReverse());

    // Turned about the vertical through its middle, its mounting face ends up half a unit out: moved back on.
    const Vec3 mount = turned->transform()->position();
    LookFrom(mount + right * 6.0f + Vec3(0, 3, 0), mount);
    Tap(turned->GetComponent<ConnectionPoints>()->correctPos->position() + right * 0.2f);
    ASSERT_EQ(building()->cpScript.Get(), turned->GetComponent<ConnectionPoints>());
    for (int i = 0; i < 4; ++i) building()->RotationBlock(1);
    building()->MoveBlock(turned->transform()->position().x > mount.x ? 1 : 0);
    ASSERT_LT(engine::Distance(turned->transform()->position(), mount), 1e-3f);
    building()->EditBlock(0);
    ASSERT_FALSE(building()->editingBlock);
    LookFrom(c + Vec3(7, 6, -9), c);
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(true);

    Start();
    EXPECT_FALSE(turned->GetReverse());
    const Vec3 p0 = CorePos();
    const float yaw0 = Yaw(core()->transform());
    Hold(TypeControl::btnForward, true);
    Seconds(1);
    // The way each motor turns its wheel, in the world: the same for all four on a forward press.
    auto spin = [](WheelControl* w) {
        const engine::HingeJoint* h = w->hJoint.Get();
        const Vec3 axis = w->transform()->rotation() * w->GetComponent<ConnectionPoints>()->hingleAxis;
        return h ? axis * h->motor.targetVelocity : Vec3(0);
    };
    const Vec3 first = spin(wheels[0]);
    ASSERT_GT(glm::length(first), 100.0f);
    for (size_t i = 1; i < wheels.size(); ++i)
        EXPECT_GT(glm::dot(spin(wheels[i]), first), 0.0f) << "wheel " << i << " drives against the others";
    Seconds(1);
    Hold(TypeControl::btnForward, false);
    const float driven = CorePos().z - p0.z, turnedBy = engine::Mathf::DeltaAngle(yaw0, Yaw(core()->transform()));
    std::cout << "[ driving ] one wheel turned round, forward held 2 s: " << driven << " m, heading " << turnedBy
              << " deg" << std::endl;
    EXPECT_GT(driven, 3.0f);
    EXPECT_LT(std::fabs(turnedBy), 8.0f);
}
