// A machine built in the sandbox with the real block templates, driven with the control buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

#include "engine/core/Time.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WheelControl.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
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

    // As the settings panel does it: the block describes itself, the player edits, the record goes back.
    static void Bind(BlockControl* c, TypeControl first, TypeControl second) {
        NumParametersInput p = c->DescribeSettings();
        p.ButtonInput_1 = ToInt(first);
        p.ButtonInput_2 = ToInt(second);
        c->SetSettingBlock(p);
    }

    WheelControl* Wheel(const char* name, const Vec3& face) {
        ConnectionPoints* b = PlaceBlock(name, face);
        EXPECT_NE(b, nullptr) << name << " at " << face.x << "," << face.y << "," << face.z;
        return b ? b->GetComponent<WheelControl>() : nullptr;
    }

    // Cabin, a block behind and one in front (or a steering hinge and an axle block in front), a wheel on
    // each side of the front and the back block.
    Car Build(const char* wheel, bool steering) {
        Car car;
        const Vec3 c = CorePos();
        ConnectionPoints* back = PlaceBlock("Small_wooden_block", c + Vec3(0, 0, -0.5f));
        EXPECT_NE(back, nullptr);
        ConnectionPoints* front = nullptr;
        if (steering) {
            ConnectionPoints* h = PlaceBlock("Steering_hinge", c + Vec3(0, 0, 0.5f));
            EXPECT_NE(h, nullptr);
            if (!h) return car;
            car.hinge = h->GetComponent<SteeringHinge>();
            front = PlaceBlock("Small_wooden_block", c + Vec3(0, 0, 1.0f));
        } else {
            front = PlaceBlock("Small_wooden_block", c + Vec3(0, 0, 0.5f));
        }
        EXPECT_NE(front, nullptr);
        if (!back || !front) return car;
        for (ConnectionPoints* b : {back, front})
            for (float side : {-0.5f, 0.5f})
                if (WheelControl* w = Wheel(wheel, Centre(b) + Vec3(side, 0, 0))) car.wheels.push_back(w);
        EXPECT_EQ(car.wheels.size(), 4u);
        for (WheelControl* w : car.wheels) Bind(w, TypeControl::btnForward, TypeControl::btnBack);
        if (car.hinge) Bind(car.hinge, TypeControl::btnLeft, TypeControl::btnRight);
        return car;
    }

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

TEST_F(Driving, MirroredWheelsGetOppositeReverseFlags) {
    StartMap("sandbox");
    ASSERT_NE(ctrl(), nullptr) << "the scene places the control input";
    Car car = Build("Motor_wheel", false);
    ASSERT_EQ(car.wheels.size(), 4u);
    for (WheelControl* w : car.wheels) {
        const bool onRight = w->transform()->position().x > CorePos().x;
        EXPECT_EQ(w->GetReverse(), onRight);
        EXPECT_TRUE(w->installed);
    }
}

TEST_F(Driving, FourWheelCarDrivesForwardAndBrakes) {
    StartMap("sandbox");
    ASSERT_NE(ctrl(), nullptr);
    Car car = Build("Motor_wheel", false);
    ASSERT_EQ(car.wheels.size(), 4u);
    Start();
    const Vec3 p0 = CorePos();
    Hold(TypeControl::btnForward, true);
    Seconds(3);
    const Vec3 p1 = CorePos();
    Hold(TypeControl::btnForward, false);
    const float driven = p1.z - p0.z;
    std::cout << "[ driving ] forward held 3 s: " << driven << " m along +z, " << std::fabs(p1.x - p0.x)
              << " m sideways" << std::endl;
    RecordProperty("distance_3s_m", std::to_string(driven));
    EXPECT_GT(driven, 5.0f);
    EXPECT_LT(std::fabs(p1.x - p0.x), 0.25f * driven);

    // autoBrake: released, the motors hold the wheels at rest.
    Seconds(1.5f);
    const Vec3 p2 = CorePos();
    Seconds(1);
    EXPECT_LT(engine::Distance(CorePos(), p2), 0.15f);
}

TEST_F(Driving, WithoutAutoBrakeTheCarRollsOn) {
    StartMap("sandbox");
    ASSERT_NE(ctrl(), nullptr);
    Car car = Build("Motor_wheel", false);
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
}

TEST_F(Driving, ToggleModeLatches) {
    StartMap("sandbox");
    ASSERT_NE(ctrl(), nullptr);
    Car car = Build("Motor_wheel", false);
    ASSERT_EQ(car.wheels.size(), 4u);
    for (WheelControl* w : car.wheels) w->modeOn = true;
    Start();
    const Vec3 p0 = CorePos();
    Hold(TypeControl::btnForward, true);
    Frames(2);
    Hold(TypeControl::btnForward, false);
    Seconds(2);  // nothing held: the press keeps it going
    const Vec3 p1 = CorePos();
    EXPECT_GT(p1.z - p0.z, 2.0f);
    for (WheelControl* w : car.wheels) EXPECT_EQ(std::fabs(w->inputMove), 1.0f);
    // A second press releases the latch and the brakes stop the car.
    Hold(TypeControl::btnForward, true);
    Frames(2);
    Hold(TypeControl::btnForward, false);
    Seconds(2);
    for (WheelControl* w : car.wheels) EXPECT_EQ(w->inputMove, 0.0f);
    const Vec3 p2 = CorePos();
    Seconds(1);
    EXPECT_LT(engine::Distance(CorePos(), p2), 0.15f);
}

TEST_F(Driving, BlocksOfAnotherControlSetGetNoInput) {
    StartMap("sandbox");
    ASSERT_NE(ctrl(), nullptr);
    Car car = Build("Motor_wheel", false);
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
    StartMap("sandbox");
    ASSERT_NE(ctrl(), nullptr);
    Car car = Build("Motor_wheel_half", true);
    ASSERT_NE(car.hinge, nullptr);
    ASSERT_EQ(car.wheels.size(), 4u);
    Start();
    const float yaw0 = Yaw(core()->transform());
    Hold(TypeControl::btnForward, true);
    Hold(TypeControl::btnLeft, true);
    Seconds(3);
    EXPECT_NEAR(car.hinge->curAngle, -35, 1e-3f);
    const float turned = engine::Mathf::DeltaAngle(yaw0, Yaw(core()->transform()));
    std::cout << "[ driving ] forward and left held 3 s: heading turned " << turned << " degrees" << std::endl;
    EXPECT_LT(turned, -15.0f) << "a left press turns the machine to the left (towards -x)";
}
