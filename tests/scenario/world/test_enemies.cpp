// Soldiers, turrets and birds in the "Map" scene, headless, from their real templates, against the machine's
// core block: when they first attack, what they aim at, how they fall, and walking at any frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/construction/Bomb.h"
#include "game/construction/MapObjectHits.h"
#include "game/world/Beam.h"
#include "game/world/Enemies.h"
#include "game/world/MissionChecker.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec3;

namespace {

// Objects at (x, height, z); a height of 0 stands them on the ground.
std::string LevelAt(int target, const std::vector<std::tuple<std::string, float, float, float>>& objects,
                    const std::string& lists) {
    // The four strings grow side by side, one entry per object in the same order, so index i means
    // the same object in the name, position, rotation and scale arrays.
    std::string names, pos, rot, scale;
    for (const auto& [name, x, height, z] : objects) {
        const std::string sep = names.empty() ? "" : ",";
        names += sep + "\"" + name + "\"";
        // Ground tiles sit at -1.01 whatever height is passed. Everything else is offset from
        // -0.5, so a turret given height 2.4 is written at y 1.9.
        const std::string y = ",\"y\":" + std::to_string(name == "Ground_tile" ? -1.01f : -0.5f + height);
        pos += sep + "{\"x\":" + std::to_string(x) + y + ",\"z\":" + std::to_string(z) + "}";
        rot += sep + "{\"x\":0,\"y\":180,\"z\":0}";
        scale += sep + "{\"x\":1,\"y\":1,\"z\":1}";
    }
    // `lists` is pasted in as raw JSON just before the closing brace, so it has to start with its
    // own comma.
    return "{\"totalBlock\":" + std::to_string(objects.size()) + ",\"targetMission\":" + std::to_string(target) +
           ",\"nameObj\":[" + names + "],\"pos\":[" + pos + "],\"rot\":[" + rot + "],\"scale\":[" + scale + "]" +
           lists + "}";
}

std::string LevelOf(int target, const std::vector<std::tuple<std::string, float, float>>& objects,
                    const std::string& lists) {
    std::vector<std::tuple<std::string, float, float, float>> at;
    // Height 0 puts each object at y -0.5, a value the bird test relies on when it searches the
    // finished text.
    for (const auto& [name, x, z] : objects) at.emplace_back(name, x, 0.0f, z);
    return LevelAt(target, at, lists);
}

class Enemies : public LevelScene {
protected:
    // Objectives done so far in the running level; the tests use it to see that a kill counts, and
    // counts once.
    int Count() const { return mission()->GetBeamCountCur(); }
};

}  // namespace

TEST_F(Enemies, ACrossbowmansFirstBoltComesNoSoonerThanThreeSecondsIntoPlay) {
    WithLevels({{"Level_950", LevelOf(9, {{"Soldier_crossbow", 0, 8}},
                                      ",\"useMission\":[true],\"idMissionPointer\":[1],\"AiMove\":[true]")}});
    StartMap("campaign", 950);
    Frames(2);
    auto* soldier = LevelObject("Soldier_crossbow")->GetComponent<InfantryAI>();
    ASSERT_TRUE(soldier && soldier->pointSpawnBullet);
    ASSERT_TRUE(soldier->NoMove) << "the level file's flag";
    GameObject* loaded = soldier->pointSpawnBullet->gameObject();
    // Waiting longer than the three seconds under test shows that time spent building does not run
    // down the first shot's delay.
    Seconds(4.0f);  // the soldier waits while the player builds
    EXPECT_TRUE(loaded->activeSelf());
    PressSpace();
    const double start = engine::Time::time;
    // -1 stands for no shot yet. The loop gives up after 8 seconds, so a soldier that holds fire
    // fails the assertion below instead of hanging the test.
    double shot = -1;
    while (engine::Time::time < start + 8 && shot < 0) {
        app->Frame();
        // The bolt resting on the bow going inactive is taken as the moment of the shot, accurate
        // to one frame.
        if (!loaded->activeSelf()) shot = engine::Time::time - start;
    }
    ASSERT_GE(shot, 0) << "it never shot";
    EXPECT_GE(shot, 3.0);
    EXPECT_LT(shot, 4.5);
    EXPECT_EQ(soldier->target.Get(), core()->transform()) << "a one-block machine: the core";
}

TEST_F(Enemies, ATurretNeverTargetsTheLastBlock) {
    // An even draw over the four allowed indices gives about 1000 hits each in 4000 tries. The
    // bound of 800 leaves wide room for chance but still catches an index that is rarely picked.
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 4000; ++i) ++seen[TowerDefense::PickIndex(5)];
    EXPECT_EQ(seen[4], 0);
    for (int k = 0; k < 4; ++k) EXPECT_GT(seen[k], 800) << k;
    EXPECT_EQ(TowerDefense::PickIndex(1), 0) << "a one-block machine gives the core";
}

TEST_F(Enemies, ABirdTouchedByTheMachineFallsAndCountsAndFliesAgainAfterTheReset) {
    std::string level = LevelOf(9, {{"Bird", 0, 10}, {"Bird", 6, 10}},
                                ",\"useMission\":[true,true],\"idMissionPointer\":[1,1],\"radiusFly\":[0,1]");
    // Lifts both birds off the ground in the text itself. The 8 characters of "y":-0.5 are
    // replaced and the trailing zeros stay, so -0.500000 becomes 2.500000. The new text no longer
    // matches, which ends the loop.
    for (size_t at; (at = level.find("\"y\":-0.5")) != std::string::npos;) level.replace(at, 8, "\"y\":2.5");
    WithLevels({{"Level_951", level}});
    StartMap("campaign", 951);
    Frames(2);
    GameObject* still = LevelObject("Bird", 0);
    GameObject* circling = LevelObject("Bird", 1);
    auto* bird = still->GetComponent<AI_bird>();
    ASSERT_TRUE(bird && circling->GetComponent<AI_bird>()->radius != 0);
    PressPlay();
    const Vec3 at = still->transform()->position();
    const Vec3 c0 = circling->transform()->position();
    Seconds(1.0f);
    // Only x is compared, because bobbing changes the bird's height even when it stays in place.
    EXPECT_NEAR(still->transform()->position().x, at.x, 1e-3f) << "radius 0: it only bobs";
    EXPECT_GT(engine::Distance(circling->transform()->position(), c0), 0.5f) << "it circles";

    // Taken before the hit, as the height from which the first part must drop by more than a
    // metre.
    const Vec3 flying = bird->objFragments->transform()->GetChild(0)->position();
    // A block of the machine's layer dropped onto it.
    GameObject* block = GameObject::Create("Machine_block");
    block->SetLayer(MissionChecker::kMachineLayer);
    // From 2 m up the block needs well under a second to reach the bird, so the 1.5 seconds below
    // also leave time for the parts to fall.
    block->transform()->SetPosition(still->transform()->position() + Vec3(0, 2, 0));
    block->AddComponent<engine::BoxCollider>()->size = Vec3(0.8f);
    block->AddComponent<engine::Rigidbody>();
    Seconds(1.5f);
    ASSERT_TRUE(bird->shotDown);
    EXPECT_EQ(Count(), 1);
    EXPECT_LT(bird->objFragments->transform()->GetChild(0)->position().y, flying.y - 1.0f) << "its parts fall";
    // A second hit on a bird that is already down must leave the count at 1, or one bird could
    // fill two objectives.
    bird->DamageBlock();
    EXPECT_EQ(Count(), 1) << "shot down once";
    // A bolt from the machine brings the other one down.
    EXPECT_TRUE(MapObjectHits::Damage(circling, 1));
    EXPECT_EQ(Count(), 2);

    // The key works as a toggle: it starts play in the crossbow test above, but here play is
    // already running, so it ends it and resets the level.
    PressSpace();
    Frames(2);
    EXPECT_FALSE(bird->shotDown);
    // A part without a Rigidbody is no longer moved by physics, so it stays with the bird rather
    // than dropping again.
    EXPECT_EQ(bird->objFragments->transform()->GetChild(0)->GetComponent<engine::Rigidbody>(), nullptr);
}

TEST_F(Enemies, ASoldierWalksTheSameDistanceAtThirtyAndAtAHundredAndTwentyFramesASecond) {
    WithLevels({{"Level_952", LevelOf(9, {{"Ground_tile", 0, 20}, {"Soldier_sword", 0, 36}},
                                      ",\"useMission\":[true],\"idMissionPointer\":[1],\"AiMove\":[false]")}});
    std::vector<float> walked;
    for (float fps : {30.0f, 120.0f}) {
        // The second pass needs a fresh game. The app is released before the runtime is shut down,
        // and the data directory goes too, so nothing saved at 30 frames a second carries over.
        if (app) {
            app.reset();
            engine::Runtime::Get().Shutdown();
            std::filesystem::remove_all(dataDir);
        }
        // Set before the map starts, so the whole pass runs at one step: five seconds are 150
        // frames at 30 a second and 600 at 120.
        frameDt = 1.0f / fps;
        StartMap("campaign", 952);
        Frames(2);
        auto* soldier = LevelObject("Soldier_sword")->GetComponent<InfantryAI>();
        ASSERT_NE(soldier, nullptr);
        PressPlay();
        const double give = engine::Time::time + 5;
        while (!soldier->target && engine::Time::time < give) app->Frame();
        ASSERT_TRUE(soldier->target) << "no target at " << fps << " fps, the core "
                                     << engine::Distance(core()->transform()->position(),
                                                         soldier->transform()->position())
                                     << " away";
        Seconds(0.5f);  // turned toward it
        const Vec3 from = soldier->transform()->position();
        Seconds(5.0f);
        const Vec3 d = soldier->transform()->position() - from;
        // Distance over the ground only; a change of height while walking does not count as
        // progress.
        walked.push_back(std::sqrt(d.x * d.x + d.z * d.z));
    }
    ASSERT_EQ(walked.size(), 2u);
    // Without this, two soldiers that never moved would agree perfectly and pass the comparison
    // below.
    EXPECT_GT(walked[0], 5.0f) << "it walked";
    // The slack is 5 percent of the first walk, so 10 m at 30 frames a second allows 9.5 to 10.5 m
    // at 120.
    EXPECT_NEAR(walked[1], walked[0], walked[0] * 0.05f);
}

TEST_F(Enemies, ContactDamageKeepsTheFractionAndWaitsASecondAndABomberDiesByItsOwnBomb) {
    WithLevels({{"Level_953", LevelOf(9, {{"Ground_tile", 0, 0}, {"Soldier_sword", 0, 12}, {"Soldier_bomb", 6, 12}},
                                      ",\"useMission\":[true,true],\"idMissionPointer\":[1,1],\"AiMove\":[true,true]")}});
    StartMap("campaign", 953);
    Frames(2);
    auto* soldier = LevelObject("Soldier_sword")->GetComponent<InfantryAI>();
    auto* bomber = LevelObject("Soldier_bomb")->GetComponent<InfantryAI>();
    ASSERT_TRUE(soldier && bomber && bomber->bomb());
    // Default() must come after this, since it carries the new strength into strengthTemp, the
    // value that hits wear down.
    soldier->strength = 5;
    soldier->Default();
    PressPlay();
    ASSERT_EQ(soldier->strengthTemp, 5);
    engine::Collision hit;
    // Of 2.5, the whole 2 comes off at once, taking 5 down to 3, and the 0.5 left over is kept in
    // damageTaken.
    hit.impulse = Vec3(0, 2.5f, 0);
    soldier->OnCollisionEnter(hit);
    soldier->OnCollisionEnter(hit);  // within the second: no damage
    Frames(1);
    EXPECT_EQ(soldier->strengthTemp, 3);
    EXPECT_NEAR(soldier->damageTaken, 0.5f, 1e-4f);
    // Past the one-second wait, so the next hit can only be ignored for being light. Had it
    // counted, the stored 0.5 would have changed.
    Seconds(1.1f);
    hit.impulse = Vec3(0, 0.9f, 0);  // too light to count
    soldier->OnCollisionEnter(hit);
    EXPECT_NEAR(soldier->damageTaken, 0.5f, 1e-4f);
    EXPECT_EQ(Count(), 0);

    // A bomber that holds its place goes off once the core is within twice its reach and its timer ran out.
    bomber->distAttack = 8;
    Seconds(std::max(bomber->fireRate, 3.0f) + 3.5f);
    EXPECT_TRUE(bomber->dest);
    EXPECT_TRUE(bomber->bomb()->GetExploded());
    EXPECT_EQ(Count(), 1) << "the bomber counts; its bomb alone does not";

    PressSpace();
    Frames(2);
    EXPECT_FALSE(bomber->dest);
    EXPECT_FALSE(bomber->bomb()->GetExploded());
    // The reset restores the strength and also drops the stored fraction, so damage from one run
    // does not leak into the next.
    EXPECT_EQ(soldier->strengthTemp, 5);
    EXPECT_EQ(soldier->damageTaken, 0.0f);
}

// A dead soldier's box goes with its body: a block dropped where it stood falls through to its scattered parts on
// the ground, and the level reset stands the soldier up solid again.
TEST_F(Enemies, ADeadSoldierLeavesNoInvisibleWallBehind) {
    WithLevels({{"Level_956", LevelOf(9, {{"Ground_tile", 0, 0}, {"Soldier_crossbow", 0, 12}},
                                      ",\"useMission\":[false,true],\"idMissionPointer\":[1,1],\"AiMove\":[false,true]")}});
    StartMap("campaign", 956);
    Frames(2);
    GameObject* body = LevelObject("Soldier_crossbow");
    auto* soldier = body->GetComponent<InfantryAI>();
    auto* box = body->GetComponent<engine::Collider>();
    ASSERT_TRUE(soldier && box);
    const Vec3 at = body->transform()->position();
    // Probes the spot where the soldier first stood, not where the body is now, and looks for this
    // very collider, so the ground or scattered parts cannot give a false yes.
    const auto boxHere = [&] {
        const auto found = engine::Physics::OverlapBox(at + Vec3(0, 0.9f, 0), Vec3(0.2f, 0.6f, 0.2f));
        return std::find(found.begin(), found.end(), box) != found.end();
    };
    PressPlay();
    Frames(2);
    ASSERT_TRUE(boxHere()) << "alive, it stands in the way";
    soldier->DamageBlock(999);
    ASSERT_TRUE(soldier->dest);
    Frames(1);
    EXPECT_FALSE(boxHere()) << "its box went with it";
    Seconds(1.0f);
    ASSERT_TRUE(body->activeSelf()) << "still lying there, well before it is taken away";
    GameObject* block = GameObject::Create("Machine_block");
    block->SetLayer(MissionChecker::kMachineLayer);
    block->transform()->SetPosition(at + Vec3(0, 4, 0));
    block->AddComponent<engine::BoxCollider>()->size = Vec3(0.8f);
    block->AddComponent<engine::Rigidbody>();
    Seconds(2.0f);
    EXPECT_LT(block->transform()->position().y, at.y + 1.0f) << "nothing invisible held it up";
    // Removed before the reset so that it is not lying where the soldier has to stand up again.
    engine::Destroy(block);

    PressSpace();
    Frames(2);
    EXPECT_FALSE(soldier->dest);
    EXPECT_TRUE(box->enabled());
    EXPECT_TRUE(boxHere()) << "the reset stands it up solid";
}

// A turret on a wall aims its bow down at the machine: its bolts hit the cabin standing below and away from it.
TEST_F(Enemies, ATurretOnAWallHitsTheMachineBelowIt) {
    WithLevels({{"Level_954", LevelAt(9, {{"Ground_tile", 0, 0, 0}, {"Stone_wall", 0, 0, 14}, {"Turret", 0, 2.4f, 14}},
                                      ",\"useMission\":[false,true],\"idMissionPointer\":[1,1],"
                                      "\"dontDestroyWall\":[true,false]")}});
    StartMap("campaign", 954);
    Frames(2);
    auto* turret = LevelObject("Turret")->GetComponent<TowerDefense>();
    ASSERT_NE(turret, nullptr);
    PressPlay();
    Seconds(12.0f);
    EXPECT_EQ(turret->Support(), LevelObject("Stone_wall")->GetComponent<engine::Collider>()) << "it stands on the wall";
    // For the core, Health is the value that drops and HealthTemp the one it is measured against,
    // the reverse of the soldier's strength and strengthTemp.
    EXPECT_LT(core()->Health, core()->HealthTemp) << "its bolts reached the cabin " << turret->transform()->position().y
                                                  << " below";
}

// A turret stands on a tower: it breaks when the tower under it breaks, counts, and stands again after the reset;
// a cannonball-hard hit breaks it on its own.
TEST_F(Enemies, ATurretComesDownWithTheTowerUnderIt) {
    WithLevels({{"Level_955", LevelAt(9, {{"Ground_tile", 0, 0, 0}, {"Tower", -6, 0, 14}, {"Turret", -6, 5.4f, 14},
                                          {"Turret", 6, 0, 14}},
                                      ",\"useMission\":[false,true,true],\"idMissionPointer\":[1,1,1],"
                                      "\"dontDestroyWall\":[false,false,false]")}});
    StartMap("campaign", 955);
    Frames(2);
    GameObject* tower = LevelObject("Tower");
    // Equal names are told apart by their order in the level: turret 0 is the one on the tower,
    // turret 1 the one on the ground.
    auto* onTower = LevelObject("Turret", 0)->GetComponent<TowerDefense>();
    auto* onGround = LevelObject("Turret", 1)->GetComponent<TowerDefense>();
    ASSERT_TRUE(tower && onTower && onGround);
    PressPlay();
    ASSERT_NE(onTower->Support(), nullptr);
    EXPECT_EQ(onGround->Support(), nullptr) << "the ground is no support that breaks";
    // Only the tower is broken here; nothing touches the turret, so its fall can only come from
    // losing its support.
    tower->GetComponent<Beam>()->DestroyBeam();
    Frames(2);
    EXPECT_FALSE(onTower->GetComponent<engine::Collider>()->enabled()) << "it came down with its tower";
    EXPECT_EQ(Count(), 1) << "the turret counts, its tower does not";
    engine::Collision hit;
    hit.impulse = Vec3(0, 0, 12);  // a cannonball's
    // The collision is handed straight to the handler, so the result depends on the impulse of 12
    // alone and not on a real shot's aim.
    onGround->GetComponent<Beam>()->OnCollisionEnter(hit);
    Frames(2);
    EXPECT_FALSE(onGround->GetComponent<engine::Collider>()->enabled());
    EXPECT_EQ(Count(), 2);

    PressSpace();
    Frames(2);
    EXPECT_TRUE(onTower->GetComponent<engine::Collider>()->enabled());
    EXPECT_TRUE(tower->GetComponent<engine::Collider>()->enabled());
    // Playing again checks that the turret finds its rebuilt tower; if it still held the broken
    // one as support, it would come down within the half second.
    PressPlay();
    Seconds(0.5f);
    EXPECT_TRUE(onTower->GetComponent<engine::Collider>()->enabled()) << "it stands on its tower again";
}
