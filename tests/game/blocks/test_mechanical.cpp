// Mechanical blocks and the two-point spring in a small physics world: the joints each kind sets up and drives,
// the grabber's grip and cool-down, the decoupler, the spinner, and the spring pair's rest length.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"

using namespace game;
using namespace engine;

namespace {

// Serves both as Time::fixedDeltaTime and as the length given to Frame, so frame counts convert to
// simulated time: 50 frames are one second.
constexpr float kDt = 0.02f;

// Fixture with a physics world and a full set of control buttons. A test builds bodies with Block,
// adds the joint its kind works on, attaches the component with Control, switches it on with
// SetWork(true), and then alternates Press or Release with Step. Tests that loop over rows call
// Shutdown and SetUp themselves, because rows reuse the same positions and would otherwise collide
// with the bodies of the row before.
struct Mechanics : ::testing::Test {
    std::unique_ptr<PhysicsWorld> world;
    ButtonControl* ctrl = nullptr;

    // Also called from inside tests between rows, so it begins by shutting the runtime down and
    // resetting time and input instead of assuming a fresh process.
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Time::fixedDeltaTime = kDt;
        Input::Reset();
        world = std::make_unique<PhysicsWorld>();
        // This is a static member and outlives the test; TearDown puts it back to -1 so that the
        // value does not carry over to other tests.
        ButtonInput::keyboardPlatformOverride = 0;
        auto* go = GameObject::Create("ControlInput");
        ctrl = go->AddComponent<ButtonControl>();
        // Every slot gets a button, since Press and Release index the array and call through the
        // pointer without a check.
        for (size_t i = 0; i < ctrl->ButtonUse.size(); ++i)
            ctrl->ButtonUse[i] = GameObject::Create("Button", go->transform())->AddComponent<ButtonInput>();
        // Starts the control objects before a block exists; Control() calls it again for the
        // components a test adds later.
        Runtime::Get().RunStarts();
    }
    // The objects go first and the world last, so bodies, colliders and joints are torn down while
    // the world they belong to still exists.
    void TearDown() override {
        ButtonInput::keyboardPlatformOverride = -1;
        Runtime::Get().Shutdown();
        world.reset();
    }
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) Runtime::Get().Frame(kDt);
    }
    // Rounds to the nearest frame: 1.5 s is 75 frames. A bare cast would lose a frame whenever the
    // float division lands just under a whole number.
    static void StepSeconds(float s) { Step(static_cast<int>(std::lround(s / kDt))); }
    // Control numbers start at 1 and slots at 0, hence the minus one. TypeControl::None therefore
    // has no slot and must not be passed.
    void Press(TypeControl t) { ctrl->ButtonUse[ToInt(t) - 1]->OnPointerDown(); }
    void Release(TypeControl t) { ctrl->ButtonUse[ToInt(t) - 1]->OnPointerUp(); }

    // A unit cube body whose origin is the face it attaches by, extending along its own -x, as a block.
    static Rigidbody* Block(const char* name, const Vec3& pos, const Quat& rot = QuatIdentity(), float mass = 1,
                            bool kinematic = false) {
        auto* go = GameObject::Create(name);
        // One of the two layers the grabber test expects a grip on; the other is 14.
        go->SetLayer(9);
        go->transform()->SetPositionAndRotation(pos, rot);
        auto* box = go->AddComponent<BoxCollider>();
        // With the size below, the collider spans local x from -0.98 to -0.02. Two blocks placed
        // one unit apart thus keep a gap of 0.04 and do not start in contact.
        box->center = Vec3(-0.5f, 0, 0);
        box->size = Vec3(0.96f);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->isKinematic = kinematic;
        return rb;
    }
    // The joint assembly makes for a linear block on `base`.
    static ConfigurableJoint* Linear(Rigidbody* block, Rigidbody* base) {
        auto* j = block->gameObject()->AddComponent<ConfigurableJoint>();
        j->connectedBody = base;
        // The anchor is the block's own origin, the face it attaches by, and the axis is its local
        // x. The x drive and the x limit checked in the tests act along that line.
        j->anchor = Vec3(0);
        j->axis = Vec3(1, 0, 0);
        return j;
    }
    // The joint has to be on the block before this call, as in the tests that use one. Fields such
    // as modeOnOff, autoGrabber or reverse may still be changed on the returned component before
    // SetWork(true).
    static MechanicalControl* Control(Rigidbody* block, TypeMechanical kind, float factor = 1) {
        auto* m = block->gameObject()->AddComponent<MechanicalControl>();
        m->typeMechanical = kind;
        m->factor = factor;
        m->btnUse_1 = TypeControl::btnUse_1;
        Runtime::Get().RunStarts();
        return m;
    }
    // Blocks extend along their own -x, so moving out gives a negative offset. The sign is turned
    // here: an offset of -0.9 reads as an extension of 0.9.
    static float Extension(const ConfigurableJoint* j) { return -j->currentOffset().x; }
};

}  // namespace

// Runs the same piston at factor 2 and at factor 0. The first has to be 90 % out within a wide
// band around half a second and come back on release; the second must stay where it is although
// its button is held.
TEST_F(Mechanics, PistonReachesItsEndInAboutHalfASecondAtFactorTwoAndStaysAtFactorZero) {
    for (float factor : {2.0f, 0.0f}) {
        SCOPED_TRACE(factor);
        Rigidbody* base = Block("Base", {1, 0, 0}, QuatIdentity(), 1, true);
        Rigidbody* piston = Block("Piston", {0, 0, 0});
        piston->useGravity = false;
        ConfigurableJoint* j = Linear(piston, base);
        MechanicalControl* m = Control(piston, TypeMechanical::Piston, factor);
        m->SetWork(true);
        // The component has to find the joint that Linear made and set it up in place, not add one
        // of its own.
        EXPECT_EQ(m->cJoint.Get(), j);
        EXPECT_TRUE(j->enableCollision);
        EXPECT_EQ(j->xDrive.positionSpring, 1000);
        EXPECT_EQ(j->xDrive.positionDamper, 5);
        EXPECT_EQ(j->xDrive.maximumForce, 10000);
        EXPECT_EQ(j->yMotion, ConfigurableJointMotion::Locked);
        EXPECT_EQ(j->xMotion, ConfigurableJointMotion::Limited);
        // The limit equals the travel of 1 m, which is why an extension of 0.9 counts as 90 % out
        // below.
        EXPECT_EQ(j->linearLimit.limit, 1);
        Step(2);
        Press(TypeControl::btnUse_1);
        // A negative value means not reached yet and keeps the loop going. At factor 0 it stays -1
        // through all 100 frames, that is 2 s with the button down.
        float reached = -1;
        for (int i = 1; i <= 100 && reached < 0; ++i) {
            Step();
            if (Extension(j) >= 0.9f) reached = i * kDt;
        }
        if (factor == 0) {
            EXPECT_LT(reached, 0) << "a piston at factor 0 never moves";
            EXPECT_NEAR(Extension(j), 0, 0.01f);
            // Both the measured extension and the position the piston aims for must stay at zero;
            // the second is compared exactly because physics does not disturb it.
            EXPECT_EQ(m->pistonPos, 0);
        } else {
            std::cout << "[ piston ] factor 2: 90 % out after " << reached << " s" << std::endl;
            EXPECT_GT(reached, 0.2f);
            EXPECT_LT(reached, 0.8f);
            // Let go: back in.
            Release(TypeControl::btnUse_1);
            StepSeconds(1.5f);
            EXPECT_LT(Extension(j), 0.1f);
        }
        Release(TypeControl::btnUse_1);
        // Clears this row's bodies before SetUp builds a new world and new buttons; the objects
        // set up after the last row are left for TearDown.
        Runtime::Get().Shutdown();
        Runtime::Get().RunStarts();
        SetUp();
    }
}

// In toggle mode one short press drives the piston out and the next one brings it back. Choosing
// another control set in between must freeze the target, not reset it.
TEST_F(Mechanics, PistonToggleModeLatchesAndHoldsWhileAnotherSetIsActive) {
    Rigidbody* base = Block("Base", {1, 0, 0}, QuatIdentity(), 1, true);
    Rigidbody* piston = Block("Piston", {0, 0, 0});
    piston->useGravity = false;
    Linear(piston, base);
    MechanicalControl* m = Control(piston, TypeMechanical::Piston, 2);
    m->modeOnOff = true;
    m->SetWork(true);
    // The button is down for exactly one frame, so anything that moves afterwards moves because of
    // the latch.
    Press(TypeControl::btnUse_1);
    Step();
    Release(TypeControl::btnUse_1);
    StepSeconds(0.2f);
    // Taken while the piston is still on its way, so that a target that kept moving or fell back
    // to zero would show up in the comparison below.
    const float midway = m->pistonPos;
    EXPECT_GT(midway, 0.5f) << "one press latches it out";
    ctrl->idControl = IdControl::_2;
    StepSeconds(0.5f);
    // pistonPos is the commanded target and not the measured extension, so exact equality is
    // possible even though the body itself may still move.
    EXPECT_EQ(m->pistonPos, midway) << "another control set: the target holds";
    ctrl->idControl = IdControl::_1;
    // Nothing is pressed again here: the latch must have survived the time spent on the other set
    // and finish the stroke.
    StepSeconds(1);
    EXPECT_GT(m->pistonPos, 0.99f);
    Press(TypeControl::btnUse_1);
    Step();
    Release(TypeControl::btnUse_1);
    StepSeconds(1);
    EXPECT_LT(m->pistonPos, 0.01f) << "the next press brings it back";
}

// Hanging under a fixed base (its -x pointing down), a suspension carrying a 3 kg block (3.8 kg with itself)
// settles at the static deflection m g / k and never swings past twice that.
TEST_F(Mechanics, SuspensionStiffnessFollowsFactorAndCarriesItsLoad) {
    const Quat down = Euler(0, 0, 90);  // the block's -x points down
    for (float factor : {0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(factor);
        // The base fills y from 1 down to 0, the leg from 0 to -1 and the load from -1 to -2. Only
        // the base is fixed, so the spring carries both the leg and the load.
        Rigidbody* base = Block("Base", {0, 1, 0}, down, 1, true);
        Rigidbody* leg = Block("Suspension", {0, 0, 0}, down, 0.8f);
        ConfigurableJoint* j = Linear(leg, base);
        Rigidbody* load = Block("Load", {0, -1, 0}, down, 3);
        load->gameObject()->AddComponent<FixedJoint>()->connectedBody = leg;
        MechanicalControl* m = Control(leg, TypeMechanical::Suspension, factor);
        m->SetWork(true);
        EXPECT_FLOAT_EQ(j->xDrive.positionSpring, factor * 300);
        EXPECT_EQ(j->xDrive.positionDamper, 15);
        EXPECT_EQ(j->xDrive.maximumForce, 300);
        EXPECT_FALSE(j->enableCollision);
        // The weight is 3.8 * 9.81 = 37.3 N, which gives about 0.249 m at factor 0.5, 0.124 m at 1
        // and 0.041 m at 3. All lie within the 1 m travel, and the weight is far below the drive's
        // cap of 300 N.
        const float statics = 3.8f * 9.81f / (factor * 300);
        float peak = 0;
        // The peak is tracked over the first 3 s, when the load drops onto the spring; another 3 s
        // then let the swing die out before the settled value is read.
        for (int i = 0; i < 150; ++i) {
            Step();
            peak = std::max(peak, Extension(j));
        }
        StepSeconds(3);
        const float settled = Extension(j);
        std::cout << "[ suspension ] factor " << factor << ": static " << statics << " m, settled " << settled
                  << " m, peak " << peak << " m" << std::endl;
        // The drive settles at the static deflection and never swings past twice that.
        EXPECT_NEAR(settled, statics, 0.05f * statics);
        // Twice the static deflection is what a load let go from rest reaches on a spring without
        // damping, so staying below it shows that the damper works.
        EXPECT_LT(peak, 2 * statics);
        Runtime::Get().Shutdown();
        SetUp();
    }
    // The ends of the slider range, 0.5 and 3, give 150 and 900 N/m from the base value of 300.
    EXPECT_EQ(0.5f * MechanicalControl::kSuspensionSpring, 150);
    EXPECT_EQ(3.0f * MechanicalControl::kSuspensionSpring, 900);
}

// The slider uses the same kind of joint as the piston, but with a drive spring of 5 instead of
// 1000 it gives way easily. The locked x rotation keeps it from twisting on its axis.
TEST_F(Mechanics, SliderIsSoftAndCollides) {
    Rigidbody* base = Block("Base", {1, 0, 0}, QuatIdentity(), 1, true);
    Rigidbody* slider = Block("Slider", {0, 0, 0});
    ConfigurableJoint* j = Linear(slider, base);
    Control(slider, TypeMechanical::Slider)->SetWork(true);
    EXPECT_TRUE(j->enableCollision);
    EXPECT_EQ(j->xDrive.positionSpring, 5);
    EXPECT_EQ(j->xDrive.positionDamper, 1);
    EXPECT_EQ(j->xDrive.maximumForce, 300);
    EXPECT_EQ(j->angularXMotion, ConfigurableJointMotion::Locked);
}

TEST_F(Mechanics, AutoGrabberGripsAPressReleasesAndNoNewGripComesBeforeOneSecond) {
    Rigidbody* grabber = Block("Grabber", {0, 0, 0}, QuatIdentity(), 1, true);
    auto* target = GameObject::Create("Ore");
    target->SetLayer(14);
    // The cube fills x from -1.45 to -1.15 and the grabber's collider ends at -0.98, so the two do
    // not touch and the grip has to reach across 0.17 m.
    target->transform()->SetPosition({-1.3f, 0, 0});
    target->AddComponent<BoxCollider>()->size = Vec3(0.3f);
    auto* body = target->AddComponent<Rigidbody>();
    body->useGravity = false;
    MechanicalControl* m = Control(grabber, TypeMechanical::Grabber);
    m->autoGrabber = true;
    m->SetWork(true);
    Step(2);
    // An ASSERT, because the next line reads through this joint.
    ASSERT_NE(m->fJoint.Get(), nullptr) << "the automatic grabber grips what is in reach";
    EXPECT_EQ(m->fJoint->connectedBody.Get(), body);

    Press(TypeControl::btnUse_1);
    Step();
    EXPECT_EQ(m->fJoint.Get(), nullptr) << "a press releases";
    const float released = Time::time;
    Release(TypeControl::btnUse_1);
    // Checks every frame up to 0.9 s, leaving a margin below the one-second cool-down so that
    // frame rounding cannot fail the test. The 0.2 s that follow then take it past the limit.
    while (Time::time < released + 0.9f) {
        Step();
        ASSERT_EQ(m->fJoint.Get(), nullptr) << "gripped again after " << Time::time - released << " s";
    }
    StepSeconds(0.2f);
    EXPECT_NE(m->fJoint.Get(), nullptr) << "after the cool-down it grips again";

    // Its held object switched off: it lets go by itself.
    target->GetComponent<BoxCollider>()->SetEnabled(false);
    StepSeconds(1.1f);
    EXPECT_EQ(m->fJoint.Get(), nullptr);
}

// Without autoGrabber the grip needs the button, and the layer decides what can be held: 0 is
// refused, 9 and 14 are accepted. Letting the button go does not open the grip.
TEST_F(Mechanics, GrabberGripsOnlyBlocksAndGrabbableObjectsWhileItsButtonIsHeld) {
    struct Row {
        int layer;
        bool grips;
    };
    for (Row r : {Row{0, false}, Row{9, true}, Row{14, true}}) {
        SCOPED_TRACE(r.layer);
        Rigidbody* grabber = Block("Grabber", {0, 0, 0}, QuatIdentity(), 1, true);
        auto* target = GameObject::Create("Thing");
        target->SetLayer(r.layer);
        target->transform()->SetPosition({-1.3f, 0, 0});
        target->AddComponent<BoxCollider>()->size = Vec3(0.3f);
        target->AddComponent<Rigidbody>()->useGravity = false;
        MechanicalControl* m = Control(grabber, TypeMechanical::Grabber);
        m->SetWork(true);
        Step(3);
        EXPECT_EQ(m->fJoint.Get(), nullptr) << "no button, no automatic grip";
        Press(TypeControl::btnUse_1);
        Step(2);
        EXPECT_EQ(m->fJoint.Get() != nullptr, r.grips);
        Release(TypeControl::btnUse_1);
        Step(2);
        EXPECT_EQ(m->fJoint.Get() != nullptr, r.grips) << "it holds on after the button is up";
        Runtime::Get().Shutdown();
        SetUp();
    }
}

// A grabbable object held still where it stands (the sword in its stone) comes loose in the grip and goes where
// the grabber takes it; kept kinematic, it would stay put however the machine pulled.
TEST_F(Mechanics, AGrippedKinematicObjectComesLooseAndIsCarried) {
    Rigidbody* grabber = Block("Grabber", {0, 0, 0}, QuatIdentity(), 1, true);
    auto* target = GameObject::Create("Blade");
    target->SetLayer(14);
    target->transform()->SetPosition({-1.3f, 0, 0});
    target->AddComponent<BoxCollider>()->size = Vec3(0.3f);
    auto* body = target->AddComponent<Rigidbody>();
    body->isKinematic = true;
    MechanicalControl* m = Control(grabber, TypeMechanical::Grabber);
    m->SetWork(true);
    Press(TypeControl::btnUse_1);
    Step(2);
    ASSERT_NE(m->fJoint.Get(), nullptr);
    // The grip itself has to clear the flag, since a kinematic body ignores the pull of a joint.
    EXPECT_FALSE(body->isKinematic);
    Release(TypeControl::btnUse_1);
    // Lifted by a metre over half a second.
    for (int i = 1; i <= 25; ++i) {
        // Moves 0.04 m per frame, about 2 m/s. MovePosition takes the kinematic grabber through
        // the physics step, so the joint drags the blade along instead of the grabber jumping away
        // from it.
        grabber->MovePosition({0, i / 25.0f, 0});
        Step();
    }
    StepSeconds(0.2f);
    EXPECT_NEAR(target->transform()->position().y, 1.0f, 0.1f) << "carried up";
    EXPECT_NEAR(target->transform()->position().x, -1.3f, 0.1f);
}

TEST_F(Mechanics, DecouplerDropsItsJointOncePushesAwayAndIgnoresItsButtonWithoutOne) {
    Rigidbody* base = Block("Base", {1, 0, 0}, QuatIdentity(), 1, true);
    Rigidbody* dec = Block("Decoupler", {0, 0, 0});
    dec->useGravity = false;
    // This is the joint the decoupler has to drop. It must exist before the press, because a
    // decoupler without one ignores its button, as the second half of the test checks.
    dec->gameObject()->AddComponent<FixedJoint>()->connectedBody = base;
    MechanicalControl* m = Control(dec, TypeMechanical::Decoupler);
    m->SetWork(true);
    Step(2);
    Press(TypeControl::btnUse_1);
    Step(3);
    EXPECT_EQ(dec->gameObject()->GetComponent<FixedJoint>(), nullptr);
    // Once fired, the component switches itself off, so it cannot fire a second time in the same
    // play; SetWork(false) enables it again.
    EXPECT_FALSE(m->enabled()) << "done for this play";
    EXPECT_LT(dec->velocity().x, -1.0f) << "pushed along its -x, away from what it sat on";
    m->SetWork(false);
    EXPECT_TRUE(m->enabled()) << "the next play arms it again";

    // Has no joint and stands well away from the first pair. With gravity off, a velocity along x
    // could only come from a push that should not happen.
    Rigidbody* lone = Block("Lone", {5, 0, 0});
    lone->useGravity = false;
    MechanicalControl* l = Control(lone, TypeMechanical::Decoupler);
    l->SetWork(true);
    Step(3);
    EXPECT_TRUE(l->enabled()) << "nothing to let go of: the press does nothing";
    EXPECT_NEAR(lone->velocity().x, 0, 1e-4f);
}

// The spinner needs no button and no active control set. The expected speed is factor times 250:
// 1.5 * 250 = 375, and -375 when reversed, within 15 after 1.5 s of spinning up.
TEST_F(Mechanics, SpinnerTurnsWithoutInputAtFactorTimesForceAndReverseTurnsBack) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Rigidbody* spinner = Block("Spinner", {0, 0, 0});
        spinner->useGravity = false;
        auto* h = spinner->gameObject()->AddComponent<HingeJoint>();
        h->axis = Vec3(1, 0, 0);
        MechanicalControl* m = Control(spinner, TypeMechanical::Spinning, 1.5f);
        m->reverse = reverse;
        m->idControl = IdControl::_3;  // not the active set: it turns all the same
        m->SetWork(true);
        EXPECT_TRUE(h->useMotor);
        StepSeconds(1.5f);
        EXPECT_NEAR(h->velocity(), (reverse ? -1 : 1) * 1.5f * 250, 15);
        Runtime::Get().Shutdown();
        SetUp();
    }
}

// Two free bodies with a spring end each on facing faces, the ends 2 apart; the second end finds its body itself.
struct SpringPair : Mechanics {
    // Raw pointers into the scene that Make fills; they are null until it has run and are valid
    // only as long as the objects live.
    Rigidbody* a = nullptr;
    Rigidbody* b = nullptr;
    Spring* first = nullptr;
    Spring* second = nullptr;

    // Builds one spring end as a small cube of its own that spans local x from -0.48 to -0.02. A
    // null fixedTo leaves it without a glue joint, so the end has to find its body by itself.
    Spring* End(const char* name, const Vec3& pos, const Quat& rot, Rigidbody* fixedTo) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPositionAndRotation(pos, rot);
        auto* box = go->AddComponent<BoxCollider>();
        box->center = Vec3(-0.25f, 0, 0);
        box->size = Vec3(0.46f);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->useGravity = false;
        // No drag and no gravity, so velocities seen in the tests come from the spring and the
        // contacts alone.
        rb->drag = rb->angularDrag = 0;
        if (fixedTo) go->AddComponent<FixedJoint>()->connectedBody = fixedTo;
        return go->AddComponent<Spring>();
    }
    // With secondGlued false the second end gets no joint here, and CreateSpringJoint has to make
    // it. bPos moves B together with the second end.
    void Make(bool secondGlued, const Vec3& bPos = {3, 0, 0}) {
        a = Block("A", {-0.5f, 0, 0}, Euler(0, 180, 0));  // fills x in [-0.5, 0.5]
        b = Block("B", bPos, QuatIdentity());
        for (Rigidbody* r : {a, b}) {
            r->useGravity = false;
            r->angularDrag = r->drag = 0;
        }
        first = End("First", {0.5f, 0, 0}, Euler(0, 180, 0), a);
        // For the default position the ends stand at x 0.5 and 2.5, which is the distance of 2 the
        // rest length is checked against.
        second = End("Second", {bPos.x - 0.5f, 0, 0}, QuatIdentity(), secondGlued ? b : nullptr);
        // One end is marked as the first, and both must know each other before the spring joint is
        // created.
        first->SetFirtsPoint(true);
        first->SetAttachmentPoint(second->transform());
        second->SetAttachmentPoint(first->transform());
        Runtime::Get().RunStarts();
    }
    float EndDistance() const { return Distance(first->transform()->position(), second->transform()->position()); }
};

TEST_F(SpringPair, ReleasedSpringStartsWithoutAJoltAndPushesBackAfterACompression) {
    Make(false);
    // The second end goes first, so that it is already attached to its body when the first end
    // builds the joint between the two.
    second->CreateSpringJoint(30);
    first->CreateSpringJoint(30);
    ASSERT_NE(second->fixedJoint.Get(), nullptr) << "the second end glued itself to the body it touches";
    Step(2);
    ASSERT_NE(first->sJoint.Get(), nullptr);
    // Equal minimum and maximum at the starting distance mean that the spring exerts no force
    // until something moves, hence no jolt.
    EXPECT_FLOAT_EQ(first->sJoint->minDistance, 2);
    EXPECT_FLOAT_EQ(first->sJoint->maxDistance, 2);
    StepSeconds(1);
    EXPECT_NEAR(EndDistance(), 2, 0.005f) << "no jolt at play start";
    EXPECT_LT(Magnitude(a->velocity()) + Magnitude(b->velocity()), 0.01f);

    first->CompressSpring(true);
    StepSeconds(1.5f);
    const float compressed = EndDistance();
    // Each end block reaches 0.48 from its origin, so they meet at a distance of about 0.96; 1.1
    // leaves some tolerance.
    EXPECT_LT(compressed, 1.1f) << "pulled together until the two end blocks meet";
    first->CompressSpring(false);
    StepSeconds(2);
    std::cout << "[ spring ] compressed to " << compressed << ", released back to " << EndDistance() << std::endl;
    EXPECT_GT(EndDistance(), 1.8f) << "a released spring pushes back";

    // Compressing twice or releasing a released spring changes nothing and pushes nothing.
    const Vec3 v = first->GetComponent<Rigidbody>()->velocity();
    first->CompressSpring(false);
    Step();
    EXPECT_NEAR(Distance(first->GetComponent<Rigidbody>()->velocity(), v), 0, 0.05f);

    first->DestSpringJoint();
    second->DestSpringJoint();
    Step();
    EXPECT_EQ(first->sJoint.Get(), nullptr);
    EXPECT_EQ(second->fixedJoint.Get(), nullptr) << "the second end's own glue goes at the end of play too";
}

TEST_F(SpringPair, NoPairJointWhenTheSecondEndTouchesNothing) {
    Make(false, {3, 0, 0});
    // Moved after pairing but before CreateSpringJoint, which is when the second end looks for a
    // body. B now fills x from 4 to 5, while the end block stops at 2.48.
    b->transform()->SetPosition({5, 0, 0});  // B stands away from the second end
    second->CreateSpringJoint(30);
    first->CreateSpringJoint(30);
    EXPECT_EQ(second->fixedJoint.Get(), nullptr);
    // 110 frames are 2.2 s, long enough for the first end to finish its repeated checks and give
    // up.
    Step(110);
    EXPECT_EQ(first->sJoint.Get(), nullptr) << "the first end gave up after its checks";
}

TEST_F(SpringPair, DeletingOneEndRemovesTheOther) {
    Make(true);
    // A Ref reads as null once its object is destroyed; a raw pointer would be left dangling and
    // could not be tested.
    Ref<GameObject> other = second->gameObject();
    Destroy(first->gameObject());
    Step(2);
    EXPECT_EQ(other.Get(), nullptr);
}

// A loaded piston: its drive (1000 N/m over a travel of 1 m, so about 1000 N at most however it is loaded, far
// from its 10000 N cap) gives way before the 1500 N joints that hold its load. Driven into a wall it stalls
// and stands still with its load on; a load whose own weight exceeds its joint breaks that joint and falls
// away for good instead of shaking on it.
TEST_F(Mechanics, LoadedPistonStallsBeforeItsJointsGiveAndAnOverloadBreaksOffCleanly) {
    struct Row {
        const char* name;
        float load;  // kg, hung on the head; 0: no gravity, driven into a wall
        bool wall, holds;
    };
    // Hanging loads pull with mass times 9.81: 20 kg is about 196 N, well under the 1500 N joint,
    // and 200 kg is about 1962 N, which is over it.
    for (Row r : {Row{"into a wall", 1, true, true}, Row{"carrying 20 kg", 20, false, true},
                  Row{"carrying 200 kg", 200, false, false}}) {
        SCOPED_TRACE(r.name);
        Rigidbody* base = Block("Base", {1, 0, 0}, QuatIdentity(), 1, true);
        Rigidbody* piston = Block("Piston", {0, 0, 0}, QuatIdentity(), 1.2f);
        ConfigurableJoint* j = Linear(piston, base);
        Rigidbody* load = Block("Load", {-1, 0, 0}, QuatIdentity(), r.load);
        auto* glue = load->gameObject()->AddComponent<FixedJoint>();
        glue->connectedBody = piston;
        glue->breakForce = 1500;
        // Turns null when the joint breaks and is removed, so it is both the test for holding and
        // the guard for reading the force.
        Ref<FixedJoint> glueRef = glue;
        if (r.wall) {
            piston->useGravity = load->useGravity = false;
            auto* wall = GameObject::Create("Wall");
            // The wall's near face is at x -2.5 and the load's collider ends at -1.98, so contact
            // comes after 0.52 m, which the range of 0.50 to 0.60 below allows for.
            wall->transform()->SetPosition({-3, 0, 0});  // 0.5 m ahead of the load
            wall->AddComponent<BoxCollider>()->size = Vec3(1, 4, 4);
        }
        MechanicalControl* m = Control(piston, TypeMechanical::Piston, 2);
        m->SetWork(true);
        Press(TypeControl::btnUse_1);
        float lo = 10, hi = -10, maxForce = 0;
        for (int i = 0; i < 150; ++i) {
            Step();
            if (FixedJoint* g = glueRef.Get()) maxForce = std::max(maxForce, Magnitude(g->currentForce()));
            // The extension is sampled only in the second half of the 3 s, from 1.5 s on, when the
            // stroke is over. The limits start at 10 and -10 so that the first sample replaces
            // both.
            if (i >= 75) {
                lo = std::min(lo, Extension(j));
                hi = std::max(hi, Extension(j));
            }
        }
        std::cout << "[ piston ] " << r.name << ": extension " << lo << ".." << hi << ", joint force up to "
                  << maxForce << " N, " << (glueRef ? "holds" : "broke") << std::endl;
        EXPECT_EQ(glueRef.Get() != nullptr, r.holds);
        if (r.holds) {
            EXPECT_LT(maxForce, 1500);
        }
        if (r.wall) {
            EXPECT_NEAR(lo, 0.55f, 0.05f) << "stopped by the wall (0.5 ahead, the colliders a little inside)";
            // Less than 2 mm between the smallest and the largest extension: a drive that kept
            // bouncing off the wall would exceed it.
            EXPECT_LT(hi - lo, 0.002f) << "stalled, it stands still";
        } else if (r.holds) {
            EXPECT_GT(lo, 0.9f) << "out, with its load";
        } else {
            // A load that stayed caught near the piston would not get this low, so this tells a
            // clean break from one that hangs on.
            EXPECT_LT(load->transform()->position().y, -5) << "the broken-off load fell away";
            EXPECT_GT(lo, 0.9f) << "and the piston goes on out without it";
        }
        Release(TypeControl::btnUse_1);
        Runtime::Get().Shutdown();
        SetUp();
    }
}
