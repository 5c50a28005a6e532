// Walls, swords in stones and rotary objects in the "Map" scene, headless, from their real templates: breaking
// above the strength, counting once, the turn steps, and the reset that lets a level be played again.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/construction/MapObjectHits.h"
#include "game/world/Beam.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec3;

namespace {

// Shared ground for the four tests below. Each writes a small level of its own, starts it on the
// "campaign" map and lets a couple of frames pass before looking objects up. The parts are then
// driven directly, through a hand-made collision, a written transform or a set angular velocity,
// so the input is known without a machine. Pressing play starts the counting and pressing space
// resets the level, so values to be compared after the reset are read before play.
class Destructibles : public LevelScene {
protected:
    int Count() const { return mission()->GetBeamCountCur(); }
    // Passes a null object through as a null Beam, so a failed lookup shows up in the caller's
    // assertion instead of crashing here.
    Beam* BeamOf(GameObject* go) const { return go ? go->GetComponent<Beam>() : nullptr; }
    // Fills in nothing but the impulse. Handing this straight to OnCollisionEnter lets a test sit
    // exactly on the strength limit, which a real falling body could not do reliably.
    static engine::Collision Hit(float impulse) {
        engine::Collision c;
        c.impulse = Vec3(impulse, 0, 0);
        return c;
    }
    // An enabled renderer under a deactivated object still reports itself enabled, so the object's
    // state in the hierarchy is checked as well.
    static int ShownRenderers(GameObject* go) {
        int n = 0;
        for (auto* r : go->GetComponentsInChildren<engine::MeshRenderer>())
            if (r->enabled() && r->gameObject()->activeInHierarchy()) ++n;
        return n;
    }
};

}  // namespace

TEST_F(Destructibles, AWallBreaksAboveItsStrengthOnceAndStandsAgainAfterTheReset) {
    // The two dontDestroyWall flags follow the order of the walls: false goes to the wooden one,
    // true to the stone one.
    WithLevels({{"Level_940", LevelText(9, {{"Wooden_wall", 0, 20}, {"Stone_wall", 8, 20}},
                                      ",\"useMission\":[true,true],\"idMissionPointer\":[1,1],"
                                      "\"dontDestroyWall\":[false,true]")}});
    StartMap("campaign", 940);
    Frames(2);
    GameObject* wall = LevelObject("Wooden_wall");
    GameObject* fixed = LevelObject("Stone_wall");
    ASSERT_TRUE(wall && fixed);
    Beam* beam = BeamOf(wall);
    ASSERT_NE(beam, nullptr);
    ASSERT_TRUE(BeamOf(fixed)->dontDestroy) << "the level file's flag";
    GameObject* fragments = beam->fragments.Get();
    ASSERT_NE(fragments, nullptr);
    EXPECT_FALSE(fragments->activeSelf());
    ASSERT_EQ(beam->objects.size(), 1u);
    GameObject* model = beam->objects[0].Get();
    ASSERT_NE(model, nullptr);
    // Taken while the wall is whole; the reset must bring back exactly this number.
    const int shown = ShownRenderers(wall);
    PressPlay();

    // Lowered to a round figure so the limit can be tested from both sides: 10.0 holds, 10.01
    // breaks.
    beam->Strength = 10;
    beam->OnCollisionEnter(Hit(10.0f));
    Seconds(0.1f);
    EXPECT_FALSE(beam->IsBroken()) << "an impulse of exactly the strength leaves it standing";
    beam->OnCollisionEnter(Hit(10.01f));
    EXPECT_FALSE(beam->IsBroken()) << "it breaks at the next physics step, not in the contact";
    Seconds(0.1f);
    ASSERT_TRUE(beam->IsBroken());
    EXPECT_TRUE(fragments->activeSelf());
    EXPECT_FALSE(model->activeSelf());
    EXPECT_FALSE(wall->GetComponent<engine::Collider>()->enabled());
    EXPECT_EQ(Count(), 1);
    // The wall is already down here, so this second way of breaking it must not add another
    // credit.
    beam->DestroyBeam();  // an explosion in the same moment
    Seconds(0.1f);
    EXPECT_EQ(Count(), 1) << "broken twice, counted once";
    const Vec3 flown = fragments->transform()->GetChild(0)->localPosition();
    EXPECT_GT(engine::Magnitude(flown), 0.01f) << "the pieces were pushed";

    // The wall the level keeps standing shrugs off hits, but not an explosion.
    BeamOf(fixed)->OnCollisionEnter(Hit(1000.0f));
    Seconds(0.1f);
    EXPECT_FALSE(BeamOf(fixed)->IsBroken());
    // No time passes between this call and the next check: an explosion breaks the wall at once,
    // while a hit waits for the physics step.
    EXPECT_TRUE(MapObjectHits::Explode(fixed));
    EXPECT_TRUE(BeamOf(fixed)->IsBroken());
    EXPECT_EQ(Count(), 2);

    PressSpace();  // back to the editor: the level is put back
    Frames(2);
    EXPECT_EQ(Count(), 0);
    for (GameObject* go : {wall, fixed}) {
        Beam* b = BeamOf(go);
        EXPECT_TRUE(go->activeSelf());
        EXPECT_FALSE(b->IsBroken());
        // The destroy flag is checked apart from IsBroken, and the component must be enabled
        // again, or the wall could not take part in the next play.
        EXPECT_FALSE(b->destroy);
        EXPECT_TRUE(b->enabled());
        EXPECT_TRUE(go->GetComponent<engine::Collider>()->enabled());
        EXPECT_FALSE(b->fragments->activeSelf());
    }
    EXPECT_EQ(ShownRenderers(wall), shown);
    EXPECT_TRUE(model->activeSelf());
    // Every piece is measured against the one stored start position, so a piece left where the
    // break threw it fails here.
    for (int i = 0; i < fragments->transform()->childCount(); ++i)
        EXPECT_NEAR(engine::Magnitude(fragments->transform()->GetChild(i)->localPosition() - beam->statrPosFragments),
                    0.0f, 1e-4f);

    // And it breaks again in the next play, counting again.
    PressPlay();
    beam->OnCollisionEnter(Hit(50.0f));
    Seconds(0.1f);
    EXPECT_TRUE(beam->IsBroken());
    // One, not three: the two credits of the first play were dropped by the reset.
    EXPECT_EQ(Count(), 1);
}

TEST_F(Destructibles, TurnsCountInStepsAndTheScrewComesBackUp) {
    WithLevels({{"Level_941", LevelText(99, {{"Rotary_wheel", 0, 20}, {"Screw", 8, 20}},
                                      ",\"useMission\":[true,false],\"idMissionPointer\":[3,3],"
                                      "\"dontDestroyWall\":[false,false]")}});
    StartMap("campaign", 941);
    Frames(2);
    Beam* wheel = BeamOf(LevelObject("Rotary_wheel"));
    Beam* screw = BeamOf(LevelObject("Screw"));
    ASSERT_TRUE(wheel && screw && wheel->fragments && screw->fragments);
    // Kinematic bodies are not moved by gravity or contacts, so the angles change by what the test
    // writes and by what Beam corrects.
    for (Beam* b : {wheel, screw}) b->fragments->GetComponent<engine::Rigidbody>()->isKinematic = true;
    engine::Transform* part = wheel->fragments->transform();
    engine::Transform* shaft = screw->fragments->transform()->parent();
    const float shaftY = shaft->position().y;
    PressPlay();
    // Runs one frame after each write, so Beam sees a change of exactly perFrame degrees between
    // two updates. Writing the whole angle at once would look like a single fast turn.
    auto turn = [&](engine::Transform* t, float perFrame, int frames) {
        for (int i = 0; i < frames; ++i) {
            Vec3 e = t->localEulerAngles();
            e.y += perFrame;
            t->SetLocalEulerAngles(e);
            app->Frame();
        }
    };

    // 2 degrees a frame: a step every 7 frames, a credit every fourth step.
    std::vector<int> credits;
    // Seven frames of 2 degrees make a 14 degree step and four steps make a credit, so credits
    // fall 28 frames apart. Recording the frame of each change also catches a credit that comes
    // early or late.
    for (int frame = 1; frame <= 84; ++frame) {
        const int before = Count();
        turn(part, 2.0f, 1);
        if (Count() != before) credits.push_back(frame);
    }
    EXPECT_EQ(credits, (std::vector<int>{28, 56, 84}));
    // Faster than 4 degrees a frame counts nothing.
    turn(part, 5.0f, 30);
    // Those 30 frames covered 150 degrees, enough for ten steps and two more credits had they
    // counted.
    EXPECT_EQ(Count(), 3);

    // A screw turns one way only and sinks with every step.
    const float yaw = screw->fragments->transform()->localEulerAngles().y;
    // Five frames would add up to 15 degrees backwards; the yaw must end where it began.
    turn(screw->fragments->transform(), -3.0f, 5);
    EXPECT_NEAR(screw->fragments->transform()->localEulerAngles().y, yaw, 0.01f) << "turned back, snapped back";
    turn(screw->fragments->transform(), 2.0f, 28);
    // 28 frames of 2 degrees are 56 degrees, four steps, so the shaft is four sinks lower.
    EXPECT_NEAR(shaft->position().y, shaftY - 4 * Beam::kScrewSink, 1e-3f);

    PressSpace();
    Frames(2);
    EXPECT_NEAR(shaft->position().y, shaftY, 1e-4f) << "a replay starts from the same height";
    EXPECT_NEAR(part->localEulerAngles().y, 0.0f, 0.01f);
    EXPECT_EQ(wheel->rotStep, 0);
    PressPlay();
    // Exactly one credit's worth of turning, starting from the cleared rotStep.
    turn(part, 2.0f, 28);
    EXPECT_EQ(Count(), 1) << "counting starts over";
}

// Turned by its own body, as a machine turns it, the screw's head goes down with the screw; the reset lifts both.
TEST_F(Destructibles, AScrewTurnedByPhysicsTakesItsHeadDown) {
    WithLevels({{"Level_943", LevelText(99, {{"Screw", 0, 20}}, ",\"useMission\":[true],\"idMissionPointer\":[3],"
                                                            "\"dontDestroyWall\":[false]")}});
    StartMap("campaign", 943);
    Frames(2);
    Beam* screw = BeamOf(LevelObject("Screw"));
    ASSERT_TRUE(screw && screw->fragments);
    engine::Transform* head = screw->fragments->transform();
    auto* body = head->gameObject()->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    const float headY = head->position().y, shaftY = head->parent()->position().y;
    PressPlay();
    // The velocity is set again before each frame so that damping or contact cannot slow the turn.
    // About 120 degrees in total gives roughly eight steps, comfortably above the five asked for
    // below.
    for (int frame = 0; frame < 60; ++frame) {
        body->SetAngularVelocity(Vec3(0, 2.0f, 0));  // about 2 degrees a frame
        Frames(1);
    }
    const float sunk = shaftY - head->parent()->position().y;
    EXPECT_GT(sunk, 5 * Beam::kScrewSink) << "it counted steps";
    // Compared with the measured sinking of the shaft, so the check does not depend on the exact
    // number of steps.
    EXPECT_NEAR(head->position().y, headY - sunk, 0.02f) << "the head sank with the screw";
    EXPECT_NEAR(head->localPosition().y, 0.3f, 0.02f) << "and stays on its shaft";

    PressSpace();
    // The head is moved by physics here, so it gets half a second in which it could drop or drift
    // before its height is checked.
    Seconds(0.5f);
    EXPECT_NEAR(head->parent()->position().y, shaftY, 1e-4f);
    EXPECT_NEAR(head->position().y, headY, 0.02f) << "the reset lifts the head with the screw";
}

TEST_F(Destructibles, APulledSwordLeavesTheGrabbersLayerAndComesBackToTheStone) {
    WithLevels({{"Level_942", LevelText(9, {{"Sword_in_stone", 0, 20}}, ",\"dontDestroyWall\":[false]")}});
    StartMap("campaign", 942);
    Frames(2);
    Beam* sword = BeamOf(LevelObject("Sword_in_stone"));
    ASSERT_TRUE(sword && sword->fragments);
    GameObject* blade = sword->fragments.Get();
    auto* body = blade->GetComponent<engine::Rigidbody>();
    auto* collider = blade->GetComponent<engine::Collider>();
    ASSERT_TRUE(body && collider);
    EXPECT_EQ(blade->layer(), Beam::kGrabbedLayer);
    PressPlay();

    // Lifted part of the way, then all the way, by a grabber that holds it clear of the stone.
    collider->SetEnabled(false);
    // Just short of the limit: 15.9 must not count as pulled, while 16.0 below must.
    blade->transform()->SetLocalPosition(Vec3(0, 15.9f, 0));
    Frames(1);
    EXPECT_FALSE(sword->destroy);
    blade->transform()->SetLocalPosition(Vec3(0, 16.0f, 0));
    Frames(1);
    EXPECT_TRUE(sword->destroy);
    EXPECT_EQ(blade->layer(), Beam::kPulledLayer);
    EXPECT_EQ(blade->name, "sword") << "the name the drop zones take";

    PressSpace();
    Frames(2);
    EXPECT_FALSE(sword->destroy);
    EXPECT_EQ(blade->layer(), Beam::kGrabbedLayer);
    EXPECT_NE(blade->name, "sword");
    EXPECT_NEAR(engine::Magnitude(blade->transform()->localPosition()), 0.0f, 1e-3f);
    EXPECT_NEAR(blade->transform()->localEulerAngles().z, 270.0f, 0.1f);
    EXPECT_TRUE(body->isKinematic);
    // The test itself switched this collider off, so finding it on shows that the reset restores
    // it.
    EXPECT_TRUE(collider->enabled());
}
