// Damage, fire and bombs in real play: blocks hit by bolts, a brazier lighting a block, barrels in a chain, mines,
// and the guards that keep objectives counting once.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/blocks/Arrow.h"
#include "game/construction/ConnectionPoints.h"
#include "tests/scenario/weapons/WeaponsFixture.h"

using namespace engine;
using game::Bomb;
using game::Burning;
using game::ConnectionPoints;

namespace {

// Counts the joints that sit on `b` itself. A connection may equally be held by the neighbour,
// which this count misses, so tests that ask whether two blocks are linked add JointsTowards.
// Joints marked for destruction can still be in the component list and are skipped.
int JointCount(const ConnectionPoints* b) {
    int n = 0;
    for (auto& c : b->gameObject()->components())
        if (auto* j = dynamic_cast<Joint*>(c.get()); j && !j->IsMarkedForDestroy()) ++n;
    return n;
}

// Joints `b` holds towards `other`'s body.
int JointsTowards(const ConnectionPoints* b, const ConnectionPoints* other) {
    // `other` needs a Rigidbody: without one `body` is null, and joints connected to nothing would
    // match it.
    int n = 0;
    const auto* body = other->GetComponent<Rigidbody>();
    for (auto& c : b->gameObject()->components())
        if (auto* j = dynamic_cast<Joint*>(c.get()); j && !j->IsMarkedForDestroy() && j->connectedBody.Get() == body)
            ++n;
    return n;
}

class Damage : public WeaponsScene {
protected:
    Vec3 Centre(const ConnectionPoints* b) const { return b->correctPos->position(); }
};

}  // namespace

// Shoots the same block four times and follows its health through 2, 1, 0 and 0. The joints have
// to survive the first two hits and be gone after the third, and a new play has to restore both
// health and joints.
TEST_F(Damage, ABlockOfHealthThreeLosesItsJointsToTheThirdBoltAndFalls) {
    StartMap("sandbox");
    // A car body on big wheels, and the target hanging off its front above the ground.
    const Vec3 c = core()->transform()->position();
    const Vec3 ahead(0, 0, 1), left(-1, 0, 0), right(1, 0, 0);
    // A face point is the block's centre moved 0.49 along the outward direction. The same sum
    // serves the core, the wheels and the target, so the car grows outwards from the core.
    ConnectionPoints* back = Place("Small_wooden_block", c - ahead * 0.49f, -ahead);
    ConnectionPoints* front = Place("Small_wooden_block", c + ahead * 0.49f, ahead);
    ASSERT_TRUE(back && front);
    for (ConnectionPoints* b : {back, front})
        for (const Vec3& side : {left, right}) ASSERT_NE(Place("Motor_wheel", Centre(b) + side * 0.49f, side), nullptr);
    ConnectionPoints* target = Place("Small_wooden_block", Centre(front) + ahead * 0.49f, ahead);
    ASSERT_NE(target, nullptr);
    // Both fields get 3 before play starts, and after the stop the health is expected to read 3
    // again.
    target->Health = target->HealthTemp = 3;
    StartPlay();
    Seconds(1.0f);
    ASSERT_GT(JointCount(target), 0);
    // The joint between the two may sit on either block, so both directions are added up.
    ASSERT_GT(JointsTowards(front, target) + JointsTowards(target, front), 0);
    // The height difference while still attached is the baseline. The fall is measured as growth
    // over it, so sagging of the joints before the first hit does not count as falling.
    const float hung = Centre(front).y - Centre(target).y;

    for (int hit = 1; hit <= 4; ++hit) {
        SCOPED_TRACE(hit);
        // Spreads the bolts sideways: hit 1 gives 1 % 3 - 1 = 0, hit 2 gives 0.2, hit 3 gives -0.2
        // and hit 4 is back at 0. The aim is taken anew for each hit because the target moves, and
        // drops after the third.
        const Vec3 aim = Centre(target) + Vec3(0.2f * (hit % 3 - 1), 0.15f, 0);
        // From 7 units away at speed 35 the flight takes about 0.2 s, well inside the second that
        // Until allows.
        GameObject* bolt = FireBolt(aim + ahead * 7.0f + Vec3(0, 0.1f, 0), aim, 35);
        ASSERT_NE(bolt, nullptr);
        auto* arrow = bolt->GetComponent<game::Arrow>();
        ASSERT_TRUE(Until([&] { return arrow->shot; }, 1.0f)) << "the bolt meets the block";
        EXPECT_EQ(bolt->transform()->parent(), target->transform()) << "stuck in it, moving with it ";
        Frames(2);
        EXPECT_EQ(target->Health, std::max(0, 3 - hit)) << "a fourth hit takes nothing";
        if (hit < 3) {
            EXPECT_GT(JointCount(target), 0);
        } else {
            // A break has to clear three places: the joints on the target, those the front block
            // holds towards it, and the target's own list.
            EXPECT_EQ(JointCount(target), 0);
            EXPECT_EQ(JointsTowards(front, target), 0);
            EXPECT_TRUE(target->listFixedJoints.empty());
        }
    }
    // Free of the car, it dropped to the ground the car's wheels keep the body above.
    EXPECT_GT(Centre(front).y - Centre(target).y - hung, 0.15f);

    // Stop: health and joints come back with the next play.
    StopPlay();
    EXPECT_EQ(target->Health, 3);
    StartPlay();
    EXPECT_GT(JointCount(target), 0);
}

TEST_F(Damage, BreakingLooseSkipsANeighbourThatIsAlreadyGone) {
    StartMap("sandbox");
    // gone joins the core; last joins gone. Then gone is removed in play, as a lone spring end is.
    ConnectionPoints* gone = PlaceBlock("Small_wooden_block", {0.49f, 0, 0});
    // 1.49 is one unit beyond 0.49, on the far side of the first block, so this one attaches there
    // and has no contact with the core.
    ConnectionPoints* last = PlaceBlock("Small_wooden_block", {1.49f, 0, 0});
    ASSERT_TRUE(gone && last);
    StartPlay();
    ASSERT_EQ(last->listFixedJoints.size(), 1u);
    Destroy(gone->gameObject());
    Frames(2);
    // The joint component outlives the neighbour while its connectedBody reads as null. Breaking
    // loose has to cope with this state, where there is a joint to remove but no body at its other
    // end.
    ASSERT_TRUE(last->listFixedJoints[0]);
    ASSERT_FALSE(last->listFixedJoints[0]->connectedBody) << "its neighbour is gone";
    // Damage equal to the remaining health brings it to zero in one call, which is what triggers
    // the break.
    last->DamageBlock(last->Health);
    Frames(1);
    EXPECT_TRUE(last->listFixedJoints.empty());
    EXPECT_EQ(JointCount(last), 0) << "the joint to nothing goes too";
}

// Sets off a charge jointed to the machine, once by its button and once by a bolt. When the charge
// turns kinematic, neither it nor another block may still hold a joint between them, and the core
// has to stay dynamic and be thrown.
TEST_F(Damage, WhatTurnsKinematicLetsGoOfTheMachineFirst) {
    // Jointed to a body that no longer moves, the whole machine would hang in the air.
    struct Case {
        const char* block;
        bool byButton;  // else by a bolt
    } cases[] = {{"Grenade", true}, {"Bomb_block", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.block);
        StartMap("sandbox");
        ConnectionPoints* side = PlaceBlock("Small_wooden_block", {-0.49f, 0, 0});
        ConnectionPoints* charge = PlaceBlock(k.block, {0.49f, 0, 0});
        ASSERT_TRUE(side && charge);
        StartPlay();
        Seconds(0.5f);
        // Proves that the charge was attached at all. Otherwise the zero counts after the blast
        // would pass for a charge that never joined the machine.
        ASSERT_GT(JointCount(charge) + JointsTowards(core(), charge) + JointsTowards(side, charge), 0);
        const Vec3 p0 = core()->transform()->position();
        if (k.byButton) {
            Hold(game::TypeControl::btnUse_1, true);
            Frames(3);
            Hold(game::TypeControl::btnUse_1, false);
        } else {
            const Vec3 at = charge->correctPos->position();
            // Six units at speed 30 take 0.2 s, so the hit and the blast both fit in the half
            // second that follows.
            FireBolt(at + Vec3(6, 0.2f, 0), at, 30);
        }
        Seconds(0.5f);
        ASSERT_TRUE(charge->GetComponent<Rigidbody>()->isKinematic) << "it went off";
        EXPECT_EQ(JointCount(charge), 0);
        // The list holds references that can be empty, so each is resolved before its joints are
        // counted.
        for (auto& ref : building()->listBlocks) {
            if (ConnectionPoints* b = ref.Get()) {
                EXPECT_EQ(JointsTowards(b, charge), 0) << b->name();
            }
        }
        // The blast throws the rest of the machine aside.
        EXPECT_GT(Distance(core()->transform()->position(), p0), 0.3f);
        EXPECT_FALSE(core()->GetComponent<Rigidbody>()->isKinematic);
        // The counter is not reset between the two cases, so it has to stay at 0 through both.
        EXPECT_EQ(objectiveReports, 0) << "the machine's own charges are no objective";
    }
}

// Either barrel gets the first hit in turn. A chain that depended on which barrel is updated first
// could pass in one order and give the same step, or a later one, in the other.
TEST_F(Damage, BarrelsFiveApartGoOffOneStepApartWhicheverIsHitFirst) {
    for (int first : {0, 1}) {
        SCOPED_TRACE(first);
        StartMap("campaign");
        // The loop body runs twice in one fixture and expects 2 reports each time, so the count
        // starts over here.
        objectiveReports = 0;
        Bomb* barrel[2];
        for (int i = 0; i < 2; ++i) {
            // The barrels stand at x = -8 and x = -13.
            GameObject* go = Spawn("MapObjects/Barrel_bomb", {-8.0f - 5.0f * i, -0.5f, 4});
            ASSERT_NE(go, nullptr);
            barrel[i] = go->GetComponent<Bomb>();
        }
        Frames(2);
        StartPlay();
        // A cannonball into one of them: the hit sets it off at the next step, and it sets off the other.
        Transform* hit = barrel[first]->transform();
        GameObject* ball = Spawn("Bullets/cannonball", hit->position() + Vec3(0, 0.6f, -4));
        // The impulse is not scaled by mass here: 20 on a 0.3 kg ball gives about 67 units a
        // second, so the 4 units to the barrel take roughly 0.06 s.
        ball->GetComponent<Rigidbody>()->AddForce(Vec3(0, 0, 20), ForceMode::Impulse);
        // Zero means not gone off yet. The first frame that finds a barrel exploded stores the
        // step count, and the !step[i] test keeps later frames from overwriting it.
        uint64_t step[2] = {0, 0};
        Until([&] {
            for (int i = 0; i < 2; ++i)
                if (!step[i] && barrel[i]->GetExploded()) step[i] = Time::fixedStepCount;
            return step[0] && step[1];
        }, 1.5f);
        ASSERT_NE(step[first], 0u);
        // 1 - first picks the other barrel. The difference must be exactly one step, neither the
        // same step nor two later.
        EXPECT_EQ(step[1 - first], step[first] + 1);
        EXPECT_TRUE(barrel[first]->Explosion->activeSelf());
        EXPECT_EQ(objectiveReports, 2);
    }
}

// The nudges straddle the limit: 0.1 must leave the mine waiting and 0.11 must set it off, so the
// limit itself still counts as resting. The zero case shows that being repositioned is harmless
// without a real displacement.
TEST_F(Damage, AMineGoesOffWhenMovedFurtherThanATenth) {
    struct Case {
        float nudge;
        bool explodes;
    } cases[] = {{0.0f, false}, {0.1f, false}, {0.11f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nudge);
        StartMap("campaign");
        GameObject* go = Spawn("MapObjects/Mine", {-6, -0.5f, 3});
        ASSERT_NE(go, nullptr);
        Bomb* mine = go->GetComponent<Bomb>();
        Frames(2);
        StartPlay();
        Seconds(1.0f);
        ASSERT_FALSE(mine->GetExploded()) << "resting where it lies, it waits";
        // Along the ground: measured from where it started.
        go->transform()->SetPosition(mine->startPos + Vec3(k.nudge, 0, 0));
        // The next step's test, before the ground settles it by a hair.
        const uint64_t step = Time::fixedStepCount;
        while (Time::fixedStepCount == step) Frames(1);
        EXPECT_EQ(mine->GetExploded(), k.explodes);
    }
}

TEST_F(Damage, ABombAskedOutsidePlayGoesOffAtTheFirstStepOfTheNextPlay) {
    StartMap("campaign");
    Bomb* barrel = Spawn("MapObjects/Barrel_bomb", {-8, -0.5f, 4})->GetComponent<Bomb>();
    Frames(2);
    // Outside play this only raises the expl flag. The ten frames after it show that the flag
    // neither fires nor gets lost while the game stands still.
    barrel->SetExpl(true);
    Frames(10);
    EXPECT_FALSE(barrel->GetExploded());
    EXPECT_TRUE(barrel->expl) << "the request waits";
    // Uses PressSpace alone because StartPlay would run another 0.6 s. The explosion has to come
    // within the time the key press itself takes.
    PressSpace();
    EXPECT_TRUE(barrel->GetExploded());
}

// Goes through explosion, stop and reset twice, so the second pass shows that DefaultBomb makes
// the barrel able to explode and report again.
TEST_F(Damage, ABlownUpBarrelCountsOncePerPlayAndIsBackAfterStop) {
    StartMap("campaign");
    GameObject* go = Spawn("MapObjects/Barrel_bomb", {-8, -0.5f, 4});
    Bomb* barrel = go->GetComponent<Bomb>();
    Frames(2);
    const Vec3 start = go->transform()->position();
    for (int play = 1; play <= 2; ++play) {
        SCOPED_TRACE(play);
        StartPlay();
        barrel->SetExpl(true);
        Frames(3);
        ASSERT_TRUE(barrel->GetExploded());
        // Asked again, hit again: nothing more.
        barrel->SetExpl(true);
        // Calls the explosion directly, past the SetExpl request, so the guard against a second
        // blast has to hold on this path too.
        barrel->ExplosionBomb();
        Frames(3);
        EXPECT_EQ(objectiveReports, 1);
        StopPlay();
        barrel->DefaultBomb();  // the level reset does this for every map object
        EXPECT_FALSE(barrel->Explosion->activeSelf());
        // After the reset the body is held still again and back within 1e-4 of where it stood
        // before the first play.
        EXPECT_TRUE(go->GetComponent<Rigidbody>()->isKinematic);
        EXPECT_LT(Distance(go->transform()->position(), start), 1e-4f);
        // StartPlay does not clear the counter, and the second pass expects exactly 1 again.
        objectiveReports = 0;
    }
}

TEST_F(Damage, ABrazierLightsTheBlockItTouchesWhichIsGoneFiveSecondsLaterAndBackAfterStop) {
    StartMap("sandbox");
    ConnectionPoints* wood = PlaceBlock("Small_wooden_block", {0.49f, 0, 0});
    ASSERT_NE(wood, nullptr);
    auto* burning = wood->GetComponent<Burning>();
    ASSERT_NE(burning, nullptr) << "wooden blocks burn";
    const Vec3 placed = wood->transform()->position();
    StartPlay();
    Seconds(0.5f);
    // Pushed against the side of the block.
    GameObject* brazier = Spawn("MapObjects/Brazier", wood->correctPos->position() + Vec3(0.95f, -0.5f, 0));
    ASSERT_NE(brazier, nullptr);
    ASSERT_TRUE(Until([&] { return burning->fire; }, 1.0f)) << "the brazier lights what touches it";
    // The start of the burn is the frame in which Until first saw the flag, so the duration below
    // is accurate to about a frame. The 0.1 tolerance covers that.
    const double lit = Time::time;
    EXPECT_TRUE(brazier->GetComponent<Burning>()->fire);
    // The limit of 6 s leaves a second beyond the expected 5, so a block that burns too long fails
    // on the duration rather than here.
    ASSERT_TRUE(Until([&] { return !wood->gameObject()->activeSelf(); }, 6.0f));
    EXPECT_NEAR(Time::time - lit, 5.0, 0.1);
    EXPECT_FALSE(burning->fire);
    EXPECT_EQ(objectiveReports, 0) << "a machine block is no objective";

    StopPlay();
    EXPECT_TRUE(wood->gameObject()->activeSelf());
    EXPECT_LT(Distance(wood->transform()->position(), placed), 1e-4f);
    // Being active again is not enough: the block also has to return to its placed position with
    // its fire out, or the next play would begin with it burning.
    EXPECT_FALSE(burning->fire);
    EXPECT_FALSE(burning->ParticleFire[0]->gameObject()->activeInHierarchy()) << "flames hidden";
}

// Brackets the minute with looks at 59.5 s and 60.5 s. Afterwards StartFire is refused until
// DefaultBlock, which brings back the idle flame rather than a burning one.
TEST_F(Damage, ABrazierBurnsAMinuteThenCannotBeLitAgainUntilReset) {
    StartMap("campaign");
    GameObject* go = Spawn("MapObjects/Brazier", {-6, -0.5f, 3});
    auto* brazier = go->GetComponent<Burning>();
    Frames(2);
    StartPlay();
    brazier->StartFire();
    Seconds(59.5f);
    EXPECT_TRUE(brazier->ParticleFire[0]->gameObject()->activeInHierarchy());
    Seconds(1.0f);
    EXPECT_FALSE(brazier->ParticleFire[0]->gameObject()->activeInHierarchy()) << "burnt down";
    EXPECT_TRUE(go->activeSelf()) << "a flame source never burns itself away";
    brazier->StartFire();
    Frames(2);
    EXPECT_FALSE(brazier->ParticleFire[0]->gameObject()->activeInHierarchy()) << "not again before the reset";
    brazier->DefaultBlock();
    EXPECT_TRUE(brazier->ParticleFire[0]->gameObject()->activeInHierarchy()) << "the idle flame is back";
    EXPECT_EQ(brazier->ParticleFire[0]->rateOverTime, Burning::kIdleFlame);
}

TEST_F(Damage, ABurntHayBaleCountsOnce) {
    StartMap("campaign");
    GameObject* go = Spawn("MapObjects/Hay_bale", {-6, -0.5f, 3});
    auto* hay = go->GetComponent<Burning>();
    Frames(2);
    StartPlay();
    hay->StartFire();
    // Lighting it again while it burns must not start a second burn, which would show up as a
    // second report below.
    hay->StartFire();
    // Half a second more than the five that a burning block lasts.
    Seconds(5.5f);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(objectiveReports, 1);
    // The reset happens in the middle of play, without a stop, and is enough to bring the bale
    // back and let it burn and report again.
    hay->DefaultBlock();
    EXPECT_TRUE(go->activeSelf());
    hay->StartFire();
    Seconds(5.5f);
    // The count runs on from the first burn: 1 + 1 = 2.
    EXPECT_EQ(objectiveReports, 2) << "counts again after its reset";
}

// Looks at 0.9 s and 1.1 s to pin the spread to one second after lighting.
TEST_F(Damage, FireSpreadsOnceAfterASecondToWhatBurnsAround) {
    StartMap("sandbox");
    ConnectionPoints* lit = PlaceBlock("Small_wooden_block", {0.49f, 0, 0});
    ConnectionPoints* next = PlaceBlock("Small_wooden_block", {1.49f, 0, 0});
    ASSERT_TRUE(lit && next);
    StartPlay();
    auto* fire = lit->GetComponent<Burning>();
    auto* other = next->GetComponent<Burning>();
    fire->StartFire();
    Seconds(0.9f);
    EXPECT_FALSE(other->fire);
    Seconds(0.2f);
    EXPECT_TRUE(other->fire) << "the neighbour caught";
    // Put out by hand, the neighbour is not lit a second time by the same fire.
    other->DefaultBlock();
    // This ends about 2.6 s into the first block's burn of five, so that fire is still going and
    // could light the neighbour again if spreading repeated.
    Seconds(1.5f);
    EXPECT_FALSE(other->fire);
}

TEST_F(Damage, ABarrelGoesOffOnAHardHitOnly) {
    struct Case {
        float speed;  // of a 0.3 kg cannonball
        bool explodes;
    } cases[] = {{2.0f, false}, {20.0f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.speed);
        StartMap("campaign");
        Bomb* barrel = Spawn("MapObjects/Barrel_bomb", {-8, -0.5f, 4})->GetComponent<Bomb>();
        Frames(2);
        StartPlay();
        GameObject* ball = Spawn("Bullets/cannonball", barrel->transform()->position() + Vec3(0, 0.6f, -1.0f));
        auto* rb = ball->GetComponent<Rigidbody>();
        // Without this the slow ball would sink on its way: at 2 units a second it needs up to
        // half a second for the one unit to the barrel.
        rb->useGravity = false;
        // Scaling by the mass makes k.speed the launch speed itself, so the two cases differ by a
        // factor of ten in how hard they hit.
        rb->AddForce(Vec3(0, 0, k.speed * rb->mass), ForceMode::Impulse);
        Seconds(1.0f);
        EXPECT_EQ(barrel->GetExploded(), k.explodes);
    }
}

// Makes the same StartFire call before and during play. The refused call leaves nothing pending
// that the test relies on: the bale is lit by the second call.
TEST_F(Damage, NothingCatchesFireWhileThePlayerBuilds) {
    StartMap("campaign");
    GameObject* go = Spawn("MapObjects/Hay_bale", {-6, -0.5f, 3});
    auto* hay = go->GetComponent<Burning>();
    Frames(2);
    hay->StartFire();
    EXPECT_FALSE(hay->fire);
    StartPlay();
    hay->StartFire();
    EXPECT_TRUE(hay->fire);
}
