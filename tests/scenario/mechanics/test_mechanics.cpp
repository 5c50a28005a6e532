// Mechanical blocks placed in the sandbox with the editor and the real templates, then played.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "game/blocks/WheelControl.h"
#include "game/construction/Collaborators.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace game;
using engine::Vec3;

namespace {

// StartSandbox must run before the other helpers, because they reach through the building, the
// core and the control that the map brings up.
class Mechanisms : public MapScene {
protected:
    ButtonControl* ctrl() const { return ButtonControl::scr.Get(); }
    Vec3 CorePos() const { return core()->transform()->position(); }
    static Vec3 Centre(ConnectionPoints* b) { return b->correctPos->position(); }

    void StartSandbox() {
        StartMap("sandbox");
        engine::Physics::SetDefaultSolverIterations(50);
        ASSERT_NE(ctrl(), nullptr);
        // Place and the tests aim the camera themselves through LookFrom, so the orbit script
        // stays off while building; the car test switches it back on before play.
        if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
    }
    // Looking at the face from outside it, so the pointer ray meets that face.
    ConnectionPoints* Place(const std::string& name, const Vec3& face, const Vec3& outward) {
        // For a top or bottom face the eye would sit exactly on the vertical through it, so a
        // small sideways offset tilts the view: an upward face is seen from (0.5, 6, -1) relative
        // to it. A side face is seen from 6 out and 3 up.
        const Vec3 side = std::fabs(outward.y) > 0.5f ? Vec3(0.5f, 0, -1) : Vec3(0, 3, 0);
        LookFrom(face + outward * 6.0f + side, face);
        ConnectionPoints* b = PlaceBlock(name, face);
        // An ASSERT cannot be used in a function that returns a value, so a failed placement is
        // recorded and null is handed back; callers check it before using the block.
        EXPECT_NE(b, nullptr) << name << " at " << face.x << "," << face.y << "," << face.z;
        return b;
    }
    // The core lifted by the editor's move buttons, in 0.5 steps.
    void LiftCore(int steps) {
        // The tap selects the core and opens editing, each MoveBlock(2) is one step up, and
        // EditBlock(0) closes editing again. A CorePos read before the lift is stale afterwards.
        Tap(CorePos());
        ASSERT_TRUE(building()->GetEditingBlock());
        for (int i = 0; i < steps; ++i) building()->MoveBlock(2);
        Frames(8);
        building()->EditBlock(0);
        Frames(2);
        ASSERT_FALSE(building()->GetEditingBlock());
    }
    // Only the button changes here and no frame runs, so the caller has to advance the game for
    // the press to act, and call again with false to let go.
    void Hold(TypeControl t, bool down) {
        // ButtonUse counts from 0 and the control values from 1, so a value of 0 must not be
        // passed: it would index before the start.
        ButtonInput* b = ctrl()->ButtonUse[ToInt(t) - 1].Get();
        ASSERT_NE(b, nullptr);
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    }
    template <class T>
    static std::vector<T*> All() {
        // Objects already marked for destruction can still hang in the hierarchy; counting them
        // would make a removed block look alive.
        std::vector<T*> out;
        for (engine::GameObject* root : engine::SceneManager::GetActiveScene()->roots())
            for (T* c : root->GetComponentsInChildren<T>())
                if (!c->gameObject()->IsMarkedForDestroy()) out.push_back(c);
        return out;
    }
};

}  // namespace

// The brace goes in between the two springs to show that each kind keeps its own waiting end, so
// the second spring pairs with the first and not with the block placed last.
TEST_F(Mechanisms, SpringBraceSpringPairsTheSpringsAndNoLoneEndOutlivesPlayStart) {
    StartSandbox();
    const Vec3 c = CorePos();
    ConnectionPoints* s1 = Place("Spring", c + Vec3(-0.49f, 0, 0), {-1, 0, 0});
    ConnectionPoints* br = Place("Brace", c + Vec3(0, 0.49f, 0), {0, 1, 0});
    ConnectionPoints* s2 = Place("Spring", c + Vec3(0.49f, 0, 0), {1, 0, 0});
    ASSERT_TRUE(s1 && br && s2);
    auto* a = s1->GetComponent<Spring>();
    auto* b = s2->GetComponent<Spring>();
    auto* brace = br->GetComponent<Brace>();
    ASSERT_TRUE(a && b && brace);
    EXPECT_TRUE(a->GetFirtsPoint());
    EXPECT_FALSE(b->GetFirtsPoint());
    EXPECT_EQ(a->GetAttachmentPoint(), s2->transform());
    EXPECT_EQ(b->GetAttachmentPoint(), s1->transform());
    EXPECT_TRUE(brace->GetFirtsPoint()) << "the brace waits for a brace";
    EXPECT_EQ(brace->GetAttachmentPoint(), nullptr);
    EXPECT_EQ(building()->contractPointBrace.Get(), br->transform());
    EXPECT_EQ(building()->contractPointSpring.Get(), nullptr);
    Frames(2);
    ASSERT_NE(a->spring.Get(), nullptr);
    EXPECT_TRUE(a->spring->gameObject()->activeSelf()) << "the first end draws the coil";
    EXPECT_FALSE(b->spring->gameObject()->activeSelf());
    // The aim points are only 0.98 apart, so with this tolerance the distance has to come from
    // where the ends really sit.
    EXPECT_NEAR(a->dist, 1.0f, 1e-3f);

    PressSpace();
    Seconds(1);
    ASSERT_TRUE(building()->GetPlayGame());
    // These loops also pass on an empty list, so the two counts after them are what prove that the
    // brace went and both springs stayed.
    for (Spring* s : All<Spring>()) EXPECT_NE(s->GetAttachmentPoint(), nullptr) << s->gameObject()->name;
    for (Brace* e : All<Brace>()) EXPECT_NE(e->GetAttachmentPoint(), nullptr) << e->gameObject()->name;
    EXPECT_EQ(All<Brace>().size(), 0u) << "the lone brace end is gone";
    EXPECT_EQ(All<Spring>().size(), 2u);
}

TEST_F(Mechanisms, DeletingOneEndOfAPairInTheEditorRemovesBoth) {
    StartSandbox();
    const Vec3 c = CorePos();
    ConnectionPoints* s1 = Place("Brace", c + Vec3(-0.49f, 0, 0), {-1, 0, 0});
    ConnectionPoints* s2 = Place("Brace", c + Vec3(0.49f, 0, 0), {1, 0, 0});
    ASSERT_TRUE(s1 && s2);
    // A Ref reads as null once its object is destroyed, whereas s2 would be left dangling.
    engine::Ref<engine::GameObject> other = s2->gameObject();
    // Placing the second brace left the camera on the +x side, with the core in front of the first
    // brace; from -x the tap meets the first brace.
    LookFrom(c + Vec3(-6, 3, 0), c);
    Tap(Centre(s1));
    ASSERT_TRUE(building()->GetEditingBlock());
    building()->EditBlock(2);
    Frames(10);
    EXPECT_EQ(other.Get(), nullptr);
    // The entry left is the block that stood there before the braces.
    EXPECT_EQ(building()->listBlocks.size(), 1u);
}

TEST_F(Mechanisms, APistonOnTheCoreDrivesOutOnItsButton) {
    StartSandbox();
    ConnectionPoints* p = Place("Piston", CorePos() + Vec3(0, 0.49f, 0), {0, 1, 0});
    ASSERT_NE(p, nullptr);
    auto* m = p->GetComponent<MechanicalControl>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->btnUse_1, TypeControl::btnUse_1) << "the template binds the first action button";
    PressSpace();
    Seconds(1.5f);
    // Measured against the core, so a shift of the whole machine as the piston pushes cancels out.
    // It is evaluated afresh at each call, hence the stored rest and out values.
    auto gap = [&] { return p->transform()->position().y - CorePos().y; };
    const float rest = gap();
    Hold(TypeControl::btnUse_1, true);
    Seconds(1);
    const float out = gap();
    Hold(TypeControl::btnUse_1, false);
    Seconds(1.5f);
    std::cout << "[ piston ] on the core: " << rest << " at rest, " << out << " out, " << gap() << " back" << std::endl;
    EXPECT_NEAR(out - rest, 1.0f, 0.1f) << "out along the face it stands on";
    EXPECT_NEAR(gap(), rest, 0.1f);
}

// Cabin, a long block in front and behind, a block on each side of their far ends, a suspension under each of
// the four and a wheel on each suspension's outer face: a wheelbase of 4.
TEST_F(Mechanisms, ACarOnFourSuspensionsDrivesOverTheRampWithoutFlipping) {
    StartSandbox();
    LiftCore(3);
    // Read after the lift, since every placement below is relative to it.
    const Vec3 c = CorePos();
    const Vec3 ahead(0, 0, 1), left(-1, 0, 0), right(1, 0, 0), down(0, -1, 0);
    ConnectionPoints* back = Place("Wooden_block", c - ahead * 0.49f, -ahead);
    ConnectionPoints* front = Place("Wooden_block", c + ahead * 0.49f, ahead);
    ASSERT_TRUE(back && front);
    std::vector<WheelControl*> wheels;
    std::vector<MechanicalControl*> legs;
    for (ConnectionPoints* b : {back, front})
        for (const Vec3& side : {left, right}) {
            // For a wheelbase of 4 the corners sit 2 from the cabin along z: the long block's
            // centre is 1.5 out and this adds 0.5.
            const Vec3 farHalf = Centre(b) + (b == front ? ahead : -ahead) * 0.5f;
            ConnectionPoints* corner = Place("Small_wooden_block", farHalf + side * 0.49f, side);
            // Each part is placed from the centre of the one before, so a missing part has to end
            // the test here.
            ASSERT_NE(corner, nullptr);
            ConnectionPoints* leg = Place("Suspension", Centre(corner) + down * 0.49f, down);
            ASSERT_NE(leg, nullptr);
            legs.push_back(leg->GetComponent<MechanicalControl>());
            ConnectionPoints* w = Place("Motor_wheel_half", Centre(leg) + side * 0.49f, side);
            ASSERT_NE(w, nullptr);
            wheels.push_back(w->GetComponent<WheelControl>());
        }
    ASSERT_EQ(wheels.size(), 4u);
    for (WheelControl* w : wheels) {
        // Starting from the wheel's own settings keeps the rest of them; only the two keys change,
        // so one held button drives all four wheels.
        NumParametersInput p = w->DescribeSettings();
        p.ButtonInput_1 = ToInt(TypeControl::btnForward);
        p.ButtonInput_2 = ToInt(TypeControl::btnBack);
        w->SetSettingBlock(p);
    }
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(true);
    PressSpace();
    // Gives the machine time to be assembled and settle on its legs before the start height is
    // taken.
    Seconds(2);
    ASSERT_TRUE(building()->GetPlayGame());
    for (MechanicalControl* l : legs) {
        ASSERT_NE(l->GetComponent<engine::ConfigurableJoint>(), nullptr) << "assembly joins the leg linearly";
        EXPECT_EQ(l->GetComponent<engine::ConfigurableJoint>()->xDrive.positionSpring, 300);
    }
    const Vec3 start = CorePos();
    Hold(TypeControl::btnForward, true);
    // An up axis has a y of at most 1, so the first sample can only lower this; the height
    // likewise starts from rest.
    float lowestUp = 1, highest = start.y;
    // At 60 frames a second this gives up after 14 seconds, so a stuck car fails the distance
    // check below and does not hang the test.
    for (int i = 0; i < 60 * 14 && CorePos().z < 30; ++i) {
        Frames(1);
        // Sampled every frame, so a car that tips over and rights itself is caught too.
        lowestUp = std::min(lowestUp, core()->transform()->up().y);
        highest = std::max(highest, CorePos().y);
    }
    Hold(TypeControl::btnForward, false);
    const Vec3 end = CorePos();
    std::cout << "[ suspension car ] from z " << start.z << " to " << end.z << ", rose to " << highest
              << ", up axis never below " << lowestUp << std::endl;
    EXPECT_GT(end.z, 24.0f) << "past the ramp (z 14 to 22)";
    EXPECT_GT(highest, start.y + 0.5f) << "it went over it, not round it";
    // The y of the up axis is the cosine of the tilt: 0.5 is 60 degrees, and the 0.9 asked for at
    // the end is about 26.
    EXPECT_GT(lowestUp, 0.5f) << "never tipped past 60 degrees";
    EXPECT_GT(core()->transform()->up().y, 0.9f) << "on its wheels at the end";
}


