// Flight blocks placed in the sandbox from the real templates and played: the rotor's spin-up, ballast mass,
// the balloon's rope and burst, the wing's and the propeller's push, and a rotorcraft flown by its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "game/blocks/FlyingControl.h"
#include "game/construction/CameraOrbitApi.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/persistence/MachineFile.h"
#include "game/persistence/SaveLoadData.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace game;
using engine::Vec3;

namespace {

const Vec3 kUp(0, 1, 0);

class Flight : public MapScene {
protected:
    ButtonControl* ctrl() const { return ButtonControl::scr.Get(); }
    Vec3 CorePos() const { return core()->transform()->position(); }

    void StartSandbox() {
        StartMap("sandbox");
        engine::Physics::SetDefaultSolverIterations(50);
        ASSERT_NE(ctrl(), nullptr);
        if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
    }

    ConnectionPoints* Place(const std::string& name, const Vec3& face, const Vec3& outward) {
        LookFrom(face + outward * 6.0f + Vec3(0.3f, 3, 0.2f), face);
        ConnectionPoints* b = PlaceBlock(name, face);
        EXPECT_NE(b, nullptr) << name << " at " << face.x << "," << face.y << "," << face.z;
        return b;
    }
    static FlyingControl* Fly(ConnectionPoints* b) { return b ? b->GetComponent<FlyingControl>() : nullptr; }

    // As the settings panel hands it back: the block's own description with the player's edits.
    static void Configure(FlyingControl* f, TypeControl button, float slider1, bool autoRotation = false,
                          float slider2 = 0) {
        NumParametersInput p = f->DescribeSettings();
        p.ButtonInput_1 = ToInt(button);
        p.ButtonBool_1 = autoRotation;
        p.slider_1_value = slider1;
        p.slider_2_value = slider2;
        f->SetSettingBlock(p);
    }

    void Hold(TypeControl t, bool down) {
        ButtonInput* b = ctrl()->ButtonUse[ToInt(t) - 1].Get();
        ASSERT_NE(b, nullptr);
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    }

    void Play() {
        PressSpace();
        Seconds(0.6f);  // the positions are recorded and the machine released
        ASSERT_TRUE(building()->GetPlayGame());
    }
    void BuildRotorcraft();
    struct Course {
        bool landed = false;
        float climbed = 0, seconds = 0, minUp = 1;
        Vec3 start{0};
    };
    Course FlyCourse(const Vec3& ahead, const std::function<bool()>& done = {});
    void FlyTheCourse();
    // A shop machine rebuilt from its file, as a bought one is loaded.
    void LoadShopMachine(const char* name, size_t blocks);
    void Stop() {
        PressSpace();
        Frames(2);
        ASSERT_FALSE(building()->GetPlayGame());
    }
};

}  // namespace

TEST_F(Flight, BallastWeighsItsSettingWithinTheSlidersRange) {
    StartSandbox();
    FlyingControl* ballast = Fly(Place("Ballast", CorePos() + kUp * 0.49f, kUp));
    ASSERT_NE(ballast, nullptr);
    engine::Rigidbody* body = ballast->GetComponent<engine::Rigidbody>();
    struct Row {
        float stored, mass;
    };
    // A stored record may hold anything; 0 would make a body the solver cannot hold.
    for (const Row& r : {Row{2, 2}, Row{0.5f, 0.5f}, Row{0, 0.2f}, Row{-3, 0.2f}, Row{40, 2}}) {
        SCOPED_TRACE(r.stored);
        SaveLoadBlockSetting s;
        s.slider_1_value = r.stored;
        ballast->SetSettingBlock(NumParametersInput::FromStored(s));
        Play();
        EXPECT_FLOAT_EQ(body->mass, r.mass);
        Stop();
    }
}

TEST_F(Flight, RotorOnAutoSpinsUpInAboutASecondAndLifts) {
    StartSandbox();
    FlyingControl* rotor = Fly(Place("Rotor", CorePos() + kUp * 0.49f, kUp));
    ASSERT_NE(rotor, nullptr);
    Configure(rotor, TypeControl::btnUse_1, 1, true);
    const float y0 = CorePos().y;
    PressSpace();
    Seconds(0.5f);  // released to physics now
    ASSERT_TRUE(building()->GetPlayGame());
    const float t0 = engine::Time::time;
    float reached = -1;
    Hold(TypeControl::btnUse_1, true);  // an automatic rotor never reads its button
    while (engine::Time::time - t0 < 2 && reached < 0) {
        EXPECT_EQ(rotor->inputRot, 0);
        Frames(1);
        if (rotor->curRate >= 0.99f) reached = engine::Time::time - t0;
    }
    Hold(TypeControl::btnUse_1, false);
    std::cout << "[ flight ] rotor on auto at 0.99 of its rate after " << reached << " s" << std::endl;
    EXPECT_GT(reached, 0.7f);
    EXPECT_LT(reached, 1.2f);
    const float spin = engine::Magnitude(rotor->GetComponent<engine::Rigidbody>()->angularVelocity());
    EXPECT_GT(spin, 10.0f) << "the rotor turns on its hinge";
    EXPECT_LE(spin, FlyingControl::kRotorMaxAngularVelocity + 0.5f);
    Seconds(1);
    EXPECT_GT(CorePos().y - y0, 1.0f) << "a 0.5 kg rotor pulls 36.5 N: more than the cabin and itself weigh";
}

// The rotor is heard while it turns: its loop starts as it spins up, follows its speed and ends as it winds down
// or play stops.
TEST_F(Flight, RotorWhirrsWhileItTurns) {
    StartSandbox();
    ConnectionPoints* cp = Place("Rotor", CorePos() + kUp * 0.49f, kUp);
    FlyingControl* rotor = Fly(cp);
    ASSERT_NE(rotor, nullptr);
    ASSERT_FALSE(cp->sndWorkBlock.empty());
    ASSERT_TRUE(cp->sndWorkBlock[0]) << "the template names its sound";
    Configure(rotor, TypeControl::btnUse_1, 0.2f);  // too weak to lift: it stays where it is
    Play();
    auto playing = [&] { return rotor->WhirrSource() && rotor->WhirrSource()->isPlaying(); };
    EXPECT_FALSE(playing()) << "silent at rest";
    Hold(TypeControl::btnUse_1, true);
    Seconds(0.2f);
    ASSERT_TRUE(playing());
    engine::AudioSource* s = rotor->WhirrSource();
    EXPECT_EQ(s->clip, cp->sndWorkBlock[0]);
    EXPECT_TRUE(s->loop);
    const float early = s->volume;
    Seconds(1);
    EXPECT_GT(s->volume, early) << "louder as it speeds up";
    EXPECT_NEAR(s->volume, FlyingControl::kWhirrVolume * rotor->curRate, 1e-3f);
    Hold(TypeControl::btnUse_1, false);
    Seconds(1);
    EXPECT_FALSE(playing()) << "quiet once it has wound down";
    Hold(TypeControl::btnUse_1, true);
    Seconds(0.5f);
    EXPECT_TRUE(playing());
    Stop();
    EXPECT_FALSE(playing()) << "play stopped";
    Hold(TypeControl::btnUse_1, false);
}

TEST_F(Flight, BalloonRisesToItsRopeBurstsWhenHitAndIsBackAfterStop) {
    StartSandbox();
    ConnectionPoints* cp = Place("Balloon", CorePos() + kUp * 0.49f, kUp);
    FlyingControl* balloon = Fly(cp);
    ASSERT_NE(balloon, nullptr);
    Configure(balloon, TypeControl::None, 1, false, 3);
    const Vec3 placed = balloon->transform()->position();
    Play();
    Seconds(3);
    auto* joint = balloon->GetComponent<engine::SpringJoint>();
    ASSERT_NE(joint, nullptr) << "the balloon is tied on by a spring joint";
    EXPECT_FLOAT_EQ(joint->spring, FlyingControl::kRopeSpring);
    // 10 N of lift less its own 2 N stretch the rope 8 cm past its length.
    EXPECT_NEAR(joint->currentDistance(), 3.08f, 0.12f);
    EXPECT_GT(balloon->transform()->position().y, placed.y + 2.5f);
    ASSERT_TRUE(balloon->balloonRope);
    EXPECT_TRUE(balloon->balloonRope->gameObject()->activeSelf());
    EXPECT_NEAR(balloon->balloonRope->localScale().z, joint->currentDistance(), 0.3f) << "the rope is drawn";
    EXPECT_LT(CorePos().y, 1.0f) << "one balloon does not lift the cabin";

    cp->DamageBlock(1);
    Frames(2);
    EXPECT_FALSE(balloon->gameObject()->activeSelf()) << "burst";
    EXPECT_TRUE(balloon->GetBurst());

    Stop();
    EXPECT_TRUE(balloon->gameObject()->activeSelf()) << "whole again in the editor";
    EXPECT_FALSE(balloon->GetBurst());
    EXPECT_LT(engine::Distance(balloon->transform()->position(), placed), 1e-3f);
    EXPECT_FALSE(balloon->balloonRope->gameObject()->activeSelf());
    // It takes part in the next play as before.
    Play();
    Seconds(2);
    EXPECT_GT(balloon->transform()->position().y, placed.y + 2.5f);
}

TEST_F(Flight, DamageDoesNothingToTheOtherFlightBlocks) {
    StartSandbox();
    ConnectionPoints* cp = Place("Rotor", CorePos() + kUp * 0.49f, kUp);
    ASSERT_NE(cp, nullptr);
    Play();
    cp->DamageBlock(1);
    Frames(2);
    EXPECT_TRUE(cp->gameObject()->activeSelf());
    EXPECT_TRUE(Fly(cp)->isWork);
}

// Free blocks from the templates, released to physics without gravity or with it, away from the machine.
class FreeBlocks : public Flight {
protected:
    FlyingControl* Spawn(const std::string& name, const Vec3& at, const engine::Quat& rot) {
        engine::GameObject* templ = engine::Resources::Load("Blocks/" + name);
        EXPECT_NE(templ, nullptr);
        engine::GameObject* go = engine::Instantiate(templ, at, rot);
        Frames(1);
        return go->GetComponent<FlyingControl>();
    }
    static engine::Rigidbody* Release(FlyingControl* f) {
        auto* body = f->GetComponent<engine::Rigidbody>();
        body->isKinematic = false;
        f->SetWork(true);
        return body;
    }
};

TEST_F(FreeBlocks, WingFallingFlatReachesATerminalSpeedEdgeOnItFallsFreely) {
    StartSandbox();
    struct Row {
        const char* name;
        engine::Quat rot;
        float expected;  // m/s after 3 s
    };
    // Flat: the wing's own z axis is up; edge on: it is level.
    const engine::Quat flat = engine::LookRotation(kUp, Vec3(0, 0, 1));
    const float terminal = std::sqrt(0.4f * 9.81f / FlyingControl::kWingForce);  // 3.96 m/s
    for (const Row& r : {Row{"flat", flat, terminal}, Row{"edge on", engine::QuatIdentity(), 9.81f * 3}}) {
        SCOPED_TRACE(r.name);
        FlyingControl* wing = Spawn("Wing", Vec3(20, 80, 20), r.rot);
        ASSERT_NE(wing, nullptr);
        engine::Rigidbody* body = Release(wing);
        Seconds(3);
        const float speed = -body->velocity().y;
        std::cout << "[ flight ] wing " << r.name << ": falling at " << speed << " m/s after 3 s" << std::endl;
        EXPECT_NEAR(speed, r.expected, 0.1f * r.expected);
        engine::Destroy(wing->gameObject());
        Frames(1);
    }
}

// A propeller is heard as fast as it is turned: above a tenth of the rotor's top speed, louder the faster.
TEST_F(FreeBlocks, PropellerWhirrsAsFastAsItTurns) {
    StartSandbox();
    FlyingControl* prop = Spawn("Propeller", Vec3(20, 5, 0), engine::QuatIdentity());
    ASSERT_NE(prop, nullptr);
    engine::Rigidbody* body = Release(prop);
    body->useGravity = false;
    body->angularDrag = 0;
    Frames(2);
    EXPECT_FALSE(prop->WhirrSource() && prop->WhirrSource()->isPlaying()) << "silent at rest";
    body->SetAngularVelocity(Vec3(-9, 0, 0));
    Frames(2);
    ASSERT_TRUE(prop->WhirrSource() && prop->WhirrSource()->isPlaying());
    const float spin = engine::Magnitude(body->angularVelocity());
    const float share = spin / FlyingControl::kRotorMaxAngularVelocity;
    EXPECT_NEAR(prop->WhirrSource()->volume, FlyingControl::kWhirrVolume * share, 0.02f);
    body->SetAngularVelocity(Vec3(0));
    Frames(2);
    EXPECT_FALSE(prop->WhirrSource()->isPlaying());
}

TEST_F(FreeBlocks, PropellerPushDependsOnHowItIsTurnedNotWhereItIs) {
    StartSandbox();
    const engine::Quat ahead = engine::Euler(0, 30, 0), back = engine::Euler(0, 210, 0);
    struct Row {
        Vec3 at;
        engine::Quat rot;
        float sign;
    };
    for (const Row& r : {Row{{20, 5, 0}, ahead, 1}, Row{{20, 5, 3}, ahead, 1}, Row{{-20, 5, -6}, ahead, 1},
                         Row{{20, 5, 0}, back, -1}, Row{{20, 5, 3}, back, -1}}) {
        SCOPED_TRACE(std::to_string(r.at.z) + (r.sign > 0 ? " ahead" : " back"));
        FlyingControl* prop = Spawn("Propeller", r.at, r.rot);
        ASSERT_NE(prop, nullptr);
        Frames(1);
        EXPECT_FLOAT_EQ(prop->factorTemp, r.sign * prop->factor);
        // In play the push is its spin times that factor.
        engine::Rigidbody* body = Release(prop);
        body->useGravity = false;
        body->SetAngularVelocity(prop->transform()->TransformDirection(Vec3(-5, 0, 0)));
        const Vec3 v0 = body->velocity();
        Frames(3);
        const Vec3 dv = body->velocity() - v0;
        EXPECT_GT(glm::dot(dv, prop->transform()->TransformDirection(Vec3(-1, 0, 0))) * r.sign, 0.0f);
        engine::Destroy(prop->gameObject());
        Frames(1);
    }
}

// Cabin with four arms; a balloon on each arm keeps it upright and carries most of its weight, a rotor on top
// makes up the rest, one rotor pulls forward and one back. The shop's M_5 was saved from this machine; its
// balloon scout M_6 is the same with 2 m ropes and a rotor out to each side as well.
void Flight::BuildRotorcraft() {
    const Vec3 c = CorePos();
    const Vec3 sides[] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& s : sides) ASSERT_NE(Place("Small_wooden_block", c + s * 0.49f, s), nullptr);
    FlyingControl* lift = Fly(Place("Rotor", c + kUp * 0.49f, kUp));
    ASSERT_NE(lift, nullptr);
    Configure(lift, TypeControl::btnUse_1, 1.25f);
    for (const Vec3& s : sides) {
        FlyingControl* b = Fly(Place("Balloon", c + s + kUp * 0.49f, kUp));
        ASSERT_NE(b, nullptr);
        Configure(b, TypeControl::None, 1.5f, false, 1);
    }
    const TypeControl push[] = {TypeControl::btnLeft, TypeControl::btnRight, TypeControl::btnForward,
                                TypeControl::btnBack};
    for (int i = 2; i < 4; ++i) {
        FlyingControl* r = Fly(Place("Rotor", c + sides[i] * 1.49f, sides[i]));
        ASSERT_NE(r, nullptr);
        Configure(r, push[i], 0.3f);
    }
    ASSERT_EQ(building()->listBlocks.size(), 12u);
}

// Flown as a player would: lift held while below the wanted climb rate; forward or back, and left or right, while
// short of or past the goal `ahead` (world, level) seen along the machine's own axes; then down at a walking
// pace. Ends on the ground, or when `done` says so.
Flight::Course Flight::FlyCourse(const Vec3& ahead, const std::function<bool()>& done) {
    Course out;
    PressSpace();
    Seconds(1.0f);
    EXPECT_TRUE(building()->GetPlayGame());
    const Vec3 start = CorePos(), goal = start + ahead;
    engine::Rigidbody* body = core()->GetComponent<engine::Rigidbody>();
    bool held[9] = {};
    auto set = [&](TypeControl t, bool want) {
        if (held[ToInt(t)] != want) Hold(t, want);
        held[ToInt(t)] = want;
    };
    enum Phase { Climb, Cruise, Descend } phase = Climb;
    float top = start.y, stillFor = 0;
    const float t0 = engine::Time::time;
    while (engine::Time::time - t0 < 60 && !(done && done())) {
        const Vec3 p = CorePos(), v = body->velocity();
        const Vec3 f = core()->transform()->forward(), r = core()->transform()->right();
        const Vec3 e(goal.x - p.x, 0, goal.z - p.z);
        if (phase == Climb && p.y > start.y + 10.5f) phase = Cruise;
        if (phase == Cruise && engine::Magnitude(e) < 1 && std::hypot(v.x, v.z) < 0.3f) phase = Descend;
        const float targetY = phase == Descend ? -1e9f : start.y + 11;
        set(TypeControl::btnUse_1, v.y < std::clamp(targetY - p.y, -1.2f, 2.5f));
        const float wantF = phase == Climb ? 0.0f : std::clamp(0.6f * glm::dot(e, f), -4.0f, 4.0f);
        const float wantR = phase == Climb ? 0.0f : std::clamp(0.6f * glm::dot(e, r), -4.0f, 4.0f);
        set(TypeControl::btnForward, glm::dot(v, f) < wantF - 0.3f);
        set(TypeControl::btnBack, glm::dot(v, f) > wantF + 0.3f);
        set(TypeControl::btnRight, glm::dot(v, r) < wantR - 0.3f);
        set(TypeControl::btnLeft, glm::dot(v, r) > wantR + 0.3f);
        Frames(1);
        top = std::max(top, CorePos().y);
        out.minUp = std::min(out.minUp, glm::dot(core()->transform()->up(), kUp));
        if (phase == Descend) {
            stillFor = engine::Magnitude(body->velocity()) < 0.2f ? stillFor + engine::Time::deltaTime : 0;
            if (stillFor > 1) break;
        }
    }
    for (TypeControl t : {TypeControl::btnUse_1, TypeControl::btnForward, TypeControl::btnBack, TypeControl::btnLeft,
                          TypeControl::btnRight})
        set(t, false);
    out.landed = phase == Descend;
    out.climbed = top - start.y;
    out.seconds = engine::Time::time - t0;
    out.start = start;
    return out;
}

// The sandbox course: 52 m ahead and down again.
void Flight::FlyTheCourse() {
    const Course c = FlyCourse(Vec3(0, 0, 52));
    Seconds(1);
    const Vec3 end = CorePos();
    std::cout << "[ flight ] climbed " << c.climbed << " m, flew " << end.z - c.start.z << " m ("
              << std::fabs(end.x - c.start.x) << " m sideways), landed " << end.y - c.start.y
              << " m from the start height after " << c.seconds << " s; least uprightness " << c.minUp << std::endl;
    EXPECT_TRUE(c.landed);
    EXPECT_GE(c.climbed, 10.0f);
    EXPECT_GE(end.z - c.start.z, 50.0f);
    EXPECT_LT(std::fabs(end.y - c.start.y), 0.3f) << "back on the ground";
    EXPECT_GT(glm::dot(core()->transform()->up(), kUp), 0.95f) << "landed upright";
    EXPECT_GT(c.minUp, 0.7f) << "never tipped far";
    for (auto& ref : building()->listBlocks) EXPECT_TRUE(ref && ref->gameObject()->activeSelf());
}

TEST_F(Flight, ScriptedRotorcraftTakesOffClimbsFliesAndLandsUpright) {
    StartSandbox();
    BuildRotorcraft();
    FlyTheCourse();
}

void Flight::LoadShopMachine(const char* name, size_t blocks) {
    const std::optional<std::string> text =
        engine::Resources::LoadText(std::string(SaveLoadData::kShopMachines) + "/" + name);
    ASSERT_TRUE(text.has_value());
    std::optional<SaveArrVehicle> record = SaveArrVehicle::FromJson(*text);
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(CheckMachine(*record, SaveLoadData::TemplateInfo).has_value());
    auto* data = building()->GetComponent<SaveLoadData>();
    ASSERT_NE(data, nullptr);
    data->StartRoutine(data->CreateBlocks(*record));
    Seconds(1);
    ASSERT_FALSE(data->GetRebuilding());
    ASSERT_EQ(building()->listBlocks.size(), blocks);
}

// The shop's flying machines, rebuilt from their files as a bought machine is loaded, fly the same course.
TEST_F(Flight, ShopFlyingMachinesFlyTheCourse) {
    struct Row {
        const char* name;
        size_t blocks;
    };
    for (const Row& r : {Row{"M_5", 12}, Row{"M_6", 14}}) {
        SCOPED_TRACE(r.name);
        StartSandbox();
        LoadShopMachine(r.name, r.blocks);
        FlyTheCourse();
        if (HasFailure()) return;
    }
}

// Level 17: the ground lies 50 below; the balloon scout flies from the start ledge over the drop to the flag on
// the far ledge, 75 m along the level, and the level is complete.
TEST_F(Flight, Level17IsFinishedByTheBalloonScout) {
    StartMap("campaign", 17);
    engine::Physics::SetDefaultSolverIterations(50);
    ASSERT_NE(ctrl(), nullptr);
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
    Frames(2);
    LoadShopMachine("M_6", 14);
    // The level is laid out along +z and turned 45 degrees to the left about the origin.
    const Vec3 alongLevel = Vec3(-std::sqrt(0.5f), 0, std::sqrt(0.5f));
    const Vec3 flag = alongLevel * 75.0f;
    const Course c = FlyCourse(Vec3(flag.x, 0, flag.z) - Vec3(CorePos().x, 0, CorePos().z) + alongLevel * 1.2f +
                                   core()->transform()->right() * 1.2f,
                               [&] { return building()->missionComplete; });
    std::cout << "[ flight ] level 17: complete " << building()->missionComplete << " after " << c.seconds
              << " s, climbed " << c.climbed << " m" << std::endl;
    EXPECT_TRUE(building()->missionComplete);
    EXPECT_TRUE(ui()->PanelCompleteLevel->activeSelf());
    EXPECT_GT(c.minUp, 0.7f);
}
