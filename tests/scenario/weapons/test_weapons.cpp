// The seven weapon kinds in real play with their templates: cannon and crossbow shots, bolts, flames, rockets,
// saws and drills; and the templates' own values against what their settings panels allow.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/blocks/Arrow.h"
#include "game/construction/ConnectionPoints.h"
#include "tests/scenario/weapons/WeaponsFixture.h"

using namespace engine;
using game::Burning;
using game::ConnectionPoints;
using game::TypeControl;
using game::TypeWeaponry;
using game::WeaponryControl;

namespace {

// Counts joints that sit on `b` and are not already marked for destruction; joints held by its
// neighbours are not included.
int JointsOf(const ConnectionPoints* b) {
    int n = 0;
    for (auto& c : b->gameObject()->components())
        if (auto* j = dynamic_cast<Joint*>(c.get()); j && !j->IsMarkedForDestroy()) ++n;
    return n;
}

class Weapons : public WeaponsScene {
protected:
    // The core with one weapon on its top face, the way it comes from the palette.
    WeaponryControl* Mount(const std::string& name) {
        // Null comes back both when the block could not be placed and when it has no
        // WeaponryControl, so callers check the result before they touch `weapon`.
        ConnectionPoints* b = Place(name, {0, 0.49f, 0}, {0, 1, 0});
        weapon = b;
        return b ? b->GetComponent<WeaponryControl>() : nullptr;
    }
    // The block of the latest Mount. Tests that start a map in a loop mount again in each pass,
    // which replaces the pointer to the block of the previous map.
    ConnectionPoints* weapon = nullptr;
};

}  // namespace

TEST_F(Weapons, TemplateValuesLieInsideTheirSliders) {
    // A value outside its slider would be cut the first time the settings panel opens.
    StartMap("sandbox");
    const char* names[] = {"Circular_saw", "Drill", "Cannon", "Crossbow", "Flamethrower", "Rocket", "Grenade"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Reads the loaded template directly instead of a placed copy, so the values are those
        // from the resource and not ones changed by placing or playing.
        GameObject* templ = Resources::Load(std::string("Blocks/") + name);
        ASSERT_NE(templ, nullptr);
        auto* w = templ->GetComponent<WeaponryControl>();
        ASSERT_NE(w, nullptr);
        auto* cp = templ->GetComponent<ConnectionPoints>();
        ASSERT_NE(cp, nullptr);
        EXPECT_EQ(cp->typeBlock, game::BlockType::Weaponry);
        const game::NumParametersInput p = w->DescribeSettings();
        const std::pair<game::SliderLimits, float> sliders[] = {
            {p.slider_1_limits, p.slider_1_value}, {p.slider_2_limits, p.slider_2_value},
            {p.slider_3_limits, p.slider_3_value}};
        for (const auto& [lim, value] : sliders) {
            // A weapon without this slider has no limits for it, and its value is then not
            // checked.
            if (!lim) continue;
            EXPECT_GE(value, (*lim)[0]);
            EXPECT_LE(value, (*lim)[1]);
        }
        // The template's weapon kind comes with its parts.
        const TypeWeaponry kind = w->typeWeaponry;
        const bool blasts = kind == TypeWeaponry::Rocket || kind == TypeWeaponry::Grenade;
        const bool muzzle = kind == TypeWeaponry::Cannon || kind == TypeWeaponry::Crossbow || kind == TypeWeaponry::Flame;
        // These read as "if the kind needs the part, the part is there". A Cannon makes `blasts`
        // false, so the first check passes without an Explosive, while the second demands a
        // pointSpawnBullet.
        EXPECT_TRUE(!blasts || w->Explosive);
        EXPECT_TRUE(!muzzle || w->pointSpawnBullet);
        EXPECT_TRUE(kind != TypeWeaponry::Flame || !w->fire.empty());
    }
}

// Holds the button for a given time and counts what flew. In the campaign 2 s give one shot; in
// the sandbox a shot leaves at each step, so 0.2 s at 0.02 s a step give 10, and 3 s would give
// 150 but stop at the cap.
TEST_F(Weapons, ACannonFiresOnceAPlayInTheCampaignAndEveryStepInTheSandboxUpToTheCap) {
    struct Case {
        const char* mode;
        float held;
        int fired;  // projectiles alive afterwards
    } cases[] = {{"campaign", 2.0f, 1}, {"sandbox", 0.2f, 10}, {"sandbox", 3.0f, WeaponryControl::kMaxLiveProjectiles}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mode) + " " + std::to_string(k.held));
        StartMap(k.mode);
        WeaponryControl* cannon = Mount("Cannon");
        ASSERT_NE(cannon, nullptr);
        StartPlay();
        // The count is static, shared by all weapons, so the result is taken as a difference from
        // here.
        const int before = WeaponryControl::LiveProjectiles();
        const uint64_t s0 = Time::fixedStepCount;
        Hold(TypeControl::btnUse_1, true);
        while (Time::fixedStepCount - s0 < static_cast<uint64_t>(std::lround(k.held / Time::fixedDeltaTime))) Frames(1);
        Hold(TypeControl::btnUse_1, false);
        Frames(1);
        // One projectile either way is allowed, since the press and the release need not line up
        // exactly with the steps counted.
        EXPECT_NEAR(WeaponryControl::LiveProjectiles() - before, k.fired, 1);
    }
}

TEST_F(Weapons, ACannonShotAtFullPowerNeverTearsTheCannonOff) {
    StartMap("campaign");
    WeaponryControl* cannon = Mount("Cannon");
    ASSERT_NE(cannon, nullptr);
    cannon->factor = 2;  // the slider's top
    StartPlay();
    Seconds(0.5f);
    Hold(TypeControl::btnUse_1, true);
    Frames(4);
    Hold(TypeControl::btnUse_1, false);
    Seconds(0.5f);
    // A 1500 N joint on a block of about a kilogram gives at a push of some 60 N*s.
    EXPECT_LT(cannon->force * cannon->factor, 60.0f);
    // A broken joint reads as null here. An empty list makes at(0) throw, which also fails the
    // test.
    ASSERT_TRUE(weapon->listFixedJoints.at(0)) << "recoil " << cannon->force * cannon->factor << " N*s";
    // Shows that the shot was really spent. A cannon that had not fired would keep its joint too
    // and prove nothing about recoil.
    EXPECT_EQ(cannon->curShots, 0);
    std::cout << "[ weapons ] cannon recoil at full power " << cannon->force * cannon->factor << " N*s" << std::endl;
}

// A rate of 0.25 means one bolt in 4 s, so they leave at about 0, 4 and 8 s. The fourth would be
// due at 12 s, after the button is let go.
TEST_F(Weapons, ACrossbowAtAQuarterShotASecondHeldTenSecondsFiresThreeBolts) {
    StartMap("sandbox");
    WeaponryControl* crossbow = Mount("Crossbow");
    ASSERT_NE(crossbow, nullptr);
    crossbow->fireRate = 0.25f;
    StartPlay();
    GameObject* loaded = crossbow->pointSpawnBullet->gameObject();
    EXPECT_TRUE(loaded->activeSelf());
    const int before = WeaponryControl::LiveProjectiles();
    Hold(TypeControl::btnUse_1, true);
    Frames(2);
    EXPECT_FALSE(loaded->activeSelf()) << "the loaded bolt is the one that flew";
    Seconds(9.8f);  // bolts live 10 s: all three still count
    Hold(TypeControl::btnUse_1, false);
    EXPECT_EQ(WeaponryControl::LiveProjectiles() - before, 3);
    // The last bolt left at about 8 s, so the next is ready at about 12 s. This wait ends near
    // 13.8 s.
    Seconds(4.0f);
    EXPECT_TRUE(loaded->activeSelf()) << "loaded again";
}

TEST_F(Weapons, BoltsStickInAWallHoweverFastTheyFly) {
    // A step carries a 120 m/s bolt 2.4 m, past a look-ahead of 1 m: a bolt that misses its look slams into the
    // wall with its body instead and knocks it away. The wall floats free, so a knock shows.
    for (float speed : {25.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE(speed);
        StartMap("campaign");
        GameObject* wall = GameObject::Create("Wall");
        wall->transform()->SetPosition({-6, 1, 10});
        // The wall is 0.3 thick and centred on z = 10, so the face towards the bolt is at 9.85,
        // the number used in the checks below.
        wall->AddComponent<BoxCollider>()->size = Vec3(4, 3, 0.3f);
        auto* body = wall->AddComponent<Rigidbody>();
        body->useGravity = false;
        body->mass = 2;
        Frames(1);
        StartPlay();
        GameObject* bolt = FireBolt({-6, 1, 0}, {-6, 1, 10}, speed);
        auto* arrow = bolt->GetComponent<game::Arrow>();
        ASSERT_TRUE(Until([&] { return arrow->shot; }, 2.0f));
        Frames(5);
        // A bolt that struck with its body would pass momentum to the 2 kg wall, which has neither
        // gravity nor a joint to stop it drifting.
        EXPECT_LT(Magnitude(body->velocity()), 0.05f) << "stuck before its body struck";
        const Vec3 tail = bolt->transform()->position();
        EXPECT_LT(tail.z, 9.85f) << "not through the wall";
        // The head is taken as 1.25 ahead of the bolt's origin. Together with the check above, the
        // origin has to end between z = 8.6 and 9.85.
        EXPECT_GT(tail.z + 1.25f, 9.85f) << "its head in the wall";
    }
    // A bolt into a barrel sets it off and is gone.
    StartMap("campaign");
    auto* barrel = Spawn("MapObjects/Barrel_bomb", {-6, -0.5f, 10})->GetComponent<game::Bomb>();
    Frames(2);
    StartPlay();
    GameObject* bolt = FireBolt({-6, 0.2f, 2}, {-6, 0.2f, 10}, 30);
    ASSERT_TRUE(Until([&] { return barrel->GetExploded(); }, 2.0f));
    // The bolt is switched off, not left sticking in the barrel as it would be in the wall.
    EXPECT_FALSE(bolt->activeSelf());
}

// The barrel stands at the same offset from the weapon in both cases, so the different outcome
// comes from the weapon's kind and not from distance.
TEST_F(Weapons, AGrenadeSetsOffBombsAroundItARocketOnlyPushesThem) {
    struct Case {
        const char* block;
        bool setsOff;
    } cases[] = {{"Grenade", true}, {"Rocket", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.block);
        StartMap("campaign");
        WeaponryControl* w = Mount(k.block);
        ASSERT_NE(w, nullptr);
        auto* barrel = Spawn("MapObjects/Barrel_bomb", weapon->transform()->position() + Vec3(2.0f, -1.0f, 0))
                           ->GetComponent<game::Bomb>();
        StartPlay();
        w->Explosion();  // as a hit does
        // Leaves time for a request to the barrel to be carried out, as a bomb that is set off by
        // another goes off one step later.
        Frames(3);
        // Checked for the rocket as well: without its own blast, an intact barrel would mean
        // nothing.
        EXPECT_TRUE(w->GetExploded());
        EXPECT_EQ(barrel->GetExploded(), k.setsOff);
    }
}

TEST_F(Weapons, AFlameInToggleModeFiresFromOnePressToTheNext) {
    StartMap("sandbox");
    WeaponryControl* flame = Mount("Flamethrower");
    ASSERT_NE(flame, nullptr);
    flame->modeOnOff = true;
    StartPlay();
    // A full press and release, with two frames for each so that both changes are noticed. In
    // toggle mode the press flips the flame, and the release must leave it as it is.
    auto tap = [&] {
        Hold(TypeControl::btnUse_1, true);
        Frames(2);
        Hold(TypeControl::btnUse_1, false);
        Frames(2);
    };
    // The particle rate of the first emitter stands for the flame: zero is out, above zero is
    // burning.
    EXPECT_EQ(flame->fire[0]->rateOverTime, 0);
    tap();
    EXPECT_GT(flame->fire[0]->rateOverTime, 0) << "latched on";
    Seconds(1.0f);
    // The button has been up for a second by now, so the latch alone keeps the flame going.
    EXPECT_GT(flame->fire[0]->rateOverTime, 0);
    tap();
    EXPECT_EQ(flame->fire[0]->rateOverTime, 0) << "the next press puts it out";
}

TEST_F(Weapons, AFlameLightsWhatBurnsSetsOffBombsAndRunsDry) {
    StartMap("campaign");
    WeaponryControl* flame = Mount("Flamethrower");
    ASSERT_NE(flame, nullptr);
    StartPlay();
    // The flame points up, away from the core: what stands in its reach.
    const Vec3 reach = weapon->transform()->position() - weapon->transform()->right() * flame->distFire;
    GameObject* hay = Spawn("MapObjects/Hay_bale", reach - Vec3(0, 0.4f, 0));
    // Keeps the bale from falling out of the flame before the button is pressed.
    hay->GetComponent<Rigidbody>()->isKinematic = true;
    // Both a bomb and a burner: the flame only lights it.
    GameObject* both = Spawn("MapObjects/Barrel_bomb", reach + Vec3(1.0f, -0.5f, 0));
    both->AddComponent<Burning>();
    GameObject* barrel = Spawn("MapObjects/Barrel_bomb", reach + Vec3(-0.9f, -0.5f, 0));
    Frames(2);
    Hold(TypeControl::btnUse_1, true);
    Frames(3);
    EXPECT_TRUE(hay->GetComponent<Burning>()->fire);
    EXPECT_TRUE(both->GetComponent<Burning>()->fire);
    EXPECT_FALSE(both->GetComponent<game::Bomb>()->expl);
    // The flame may only have raised the request by now, or the barrel may already have carried it
    // out, so either state counts.
    EXPECT_TRUE(barrel->GetComponent<game::Bomb>()->GetExploded() || barrel->GetComponent<game::Bomb>()->expl);
    EXPECT_GT(flame->fire[0]->rateOverTime, 0);
    // Ten seconds of fuel a play.
    Seconds(10.2f);
    EXPECT_EQ(flame->fire[0]->rateOverTime, 0) << "out of fuel";
    Hold(TypeControl::btnUse_1, false);
    // Fuel comes back with a stop and a new play. The button is released first, so the flame seen
    // afterwards comes from a new press.
    StopPlay();
    StartPlay();
    Hold(TypeControl::btnUse_1, true);
    Frames(3);
    EXPECT_GT(flame->fire[0]->rateOverTime, 0) << "refuelled with the next play";
    Hold(TypeControl::btnUse_1, false);
}

TEST_F(Weapons, ARocketFliesOffAndBlowsUpWhenItBurnsOut) {
    StartMap("sandbox");
    WeaponryControl* rocket = Mount("Rocket");
    ASSERT_NE(rocket, nullptr);
    // Pointing up and a little forward.
    StartPlay();
    Seconds(0.5f);
    const Vec3 p0 = weapon->transform()->position();
    Hold(TypeControl::btnUse_1, true);
    Frames(3);
    Hold(TypeControl::btnUse_1, false);
    // Looks halfway through the burn, long after the button was let go: the rocket has to be free
    // and flying but not yet exploded.
    Seconds(rocket->timeAction * 0.5f);
    EXPECT_EQ(JointsOf(weapon), 0) << "loose from the machine";
    EXPECT_FALSE(rocket->GetExploded()) << "burns its full time once launched, button or not";
    const float flown = Distance(weapon->transform()->position(), p0);
    std::cout << "[ weapons ] rocket flew " << flown << " m in half its burn" << std::endl;
    EXPECT_GT(flown, 3.0f);
    // The second half and a little more take it past timeAction, when it explodes without having
    // hit anything.
    Seconds(rocket->timeAction * 0.5f + 0.1f);
    EXPECT_TRUE(rocket->GetExploded());
    EXPECT_TRUE(rocket->Explosive->activeSelf());
    // The spent rocket stays in the scene but is frozen and no longer collides, so that the stop
    // can show it again.
    EXPECT_TRUE(weapon->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(weapon->GetComponent<Collider>()->enabled());
    // Stop: shown again, blast hidden.
    StopPlay();
    EXPECT_FALSE(rocket->Explosive->activeSelf());
    EXPECT_TRUE(weapon->GetComponent<Collider>()->enabled());
}

TEST_F(Weapons, ARocketHitBeforeLaunchExplodesInPlaceAndItsBurnOutOnlyHidesIt) {
    StartMap("sandbox");
    WeaponryControl* rocket = Mount("Rocket");
    ASSERT_NE(rocket, nullptr);
    // With 3 health the two hits of 1 below leave the block alive, so the explosion comes from
    // being hit and not from being destroyed.
    weapon->Health = weapon->HealthTemp = 3;
    StartPlay();
    Seconds(0.5f);
    weapon->DamageBlock(1);
    EXPECT_TRUE(rocket->GetExploded()) << "every hit asks a rocket to explode";
    EXPECT_TRUE(rocket->Explosive->activeSelf());
    // Unlike the blast at burn-out, this one leaves the body dynamic, so the rocket can still be
    // launched afterwards.
    EXPECT_FALSE(weapon->GetComponent<Rigidbody>()->isKinematic);
    weapon->DamageBlock(1);  // once is all
    // Both hits are still taken from the health, 3 - 1 - 1 = 1, even though the second finds the
    // rocket already exploded.
    EXPECT_EQ(weapon->Health, 1);
    Hold(TypeControl::btnUse_1, true);
    Frames(3);
    Hold(TypeControl::btnUse_1, false);
    // Runs past the end of the burn. The body turning kinematic here marks the burn-out, as the
    // explosion itself did not do it.
    Seconds(rocket->timeAction + 0.2f);
    EXPECT_TRUE(weapon->GetComponent<Rigidbody>()->isKinematic) << "burnt out: hidden";
}

TEST_F(Weapons, TheSawAlwaysSpinsAndTheDrillOnlyOnItsButtons) {
    StartMap("sandbox");
    ConnectionPoints* saw = Place("Circular_saw", {0.49f, 0, 0}, {1, 0, 0});
    ConnectionPoints* drill = Place("Drill", {-0.49f, 0, 0}, {-1, 0, 0});
    ASSERT_TRUE(saw && drill);
    StartPlay();
    Seconds(1.0f);
    // The hinges are fetched after StartPlay because the joints are made when play begins.
    auto* sawHinge = saw->GetComponent<HingeJoint>();
    auto* drillHinge = drill->GetComponent<HingeJoint>();
    ASSERT_TRUE(sawHinge && drillHinge);
    EXPECT_GT(std::fabs(sawHinge->velocity()), 300.0f) << "no button needed";
    // Not exactly zero: the idle drill may still be turned a little by the movement of the
    // machine.
    EXPECT_LT(std::fabs(drillHinge->velocity()), 30.0f);
    Hold(TypeControl::btnUse_1, true);
    Seconds(1.0f);
    EXPECT_GT(std::fabs(drillHinge->velocity()), 150.0f);
    Hold(TypeControl::btnUse_1, false);
    // Another control set: no input, and without autoBrake no force.
    auto* d = drill->GetComponent<WeaponryControl>();
    // The drill now listens to control set 2, so btnUse_1 of the first set must give it no input.
    d->idControl = game::IdControl::_2;
    Hold(TypeControl::btnUse_1, true);
    Frames(2);
    EXPECT_EQ(d->inputResult, 0);
    // The motor gets two more frames to follow the input. A force of 0 lets the drill run down
    // freely instead of being held.
    Frames(2);
    EXPECT_EQ(drillHinge->motor.force, 0);
    Hold(TypeControl::btnUse_1, false);
}

