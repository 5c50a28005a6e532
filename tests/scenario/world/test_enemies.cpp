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
#include "engine/physics/PhysicsTypes.h"
#include "game/construction/Bomb.h"
#include "game/construction/MapObjectHits.h"
#include "game/world/Enemies.h"
#include "game/world/MissionChecker.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec3;

namespace {

std::string LevelOf(int target, const std::vector<std::tuple<std::string, float, float>>& objects,
                    const std::string& lists) {
    std::string names, pos, rot, scale;
    for (const auto& [name, x, z] : objects) {
        const std::string sep = names.empty() ? "" : ",";
        names += sep + "\"" + name + "\"";
        const char* y = name == "Ground_tile" ? ",\"y\":-1.01" : ",\"y\":-0.5";
        pos += sep + "{\"x\":" + std::to_string(x) + y + ",\"z\":" + std::to_string(z) + "}";
        rot += sep + "{\"x\":0,\"y\":180,\"z\":0}";
        scale += sep + "{\"x\":1,\"y\":1,\"z\":1}";
    }
    return "{\"totalBlock\":" + std::to_string(objects.size()) + ",\"targetMission\":" + std::to_string(target) +
           ",\"nameObj\":[" + names + "],\"pos\":[" + pos + "],\"rot\":[" + rot + "],\"scale\":[" + scale + "]" +
           lists + "}";
}

class Enemies : public LevelScene {
protected:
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
    Seconds(4.0f);  // the soldier waits while the player builds
    EXPECT_TRUE(loaded->activeSelf());
    PressSpace();
    const double start = engine::Time::time;
    double shot = -1;
    while (engine::Time::time < start + 8 && shot < 0) {
        app->Frame();
        if (!loaded->activeSelf()) shot = engine::Time::time - start;
    }
    ASSERT_GE(shot, 0) << "it never shot";
    EXPECT_GE(shot, 3.0);
    EXPECT_LT(shot, 4.5);
    EXPECT_EQ(soldier->target.Get(), core()->transform()) << "a one-block machine: the core";
}

TEST_F(Enemies, ATurretNeverTargetsTheLastBlock) {
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 4000; ++i) ++seen[TowerDefense::PickIndex(5)];
    EXPECT_EQ(seen[4], 0);
    for (int k = 0; k < 4; ++k) EXPECT_GT(seen[k], 800) << k;
    EXPECT_EQ(TowerDefense::PickIndex(1), 0) << "a one-block machine gives the core";
}

TEST_F(Enemies, ABirdTouchedByTheMachineFallsAndCountsAndFliesAgainAfterTheReset) {
    std::string level = LevelOf(9, {{"Bird", 0, 10}, {"Bird", 6, 10}},
                                ",\"useMission\":[true,true],\"idMissionPointer\":[1,1],\"radiusFly\":[0,1]");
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
    EXPECT_NEAR(still->transform()->position().x, at.x, 1e-3f) << "radius 0: it only bobs";
    EXPECT_GT(engine::Distance(circling->transform()->position(), c0), 0.5f) << "it circles";

    const Vec3 flying = bird->objFragments->transform()->GetChild(0)->position();
    // A block of the machine's layer dropped onto it.
    GameObject* block = GameObject::Create("Machine_block");
    block->SetLayer(MissionChecker::kMachineLayer);
    block->transform()->SetPosition(still->transform()->position() + Vec3(0, 2, 0));
    block->AddComponent<engine::BoxCollider>()->size = Vec3(0.8f);
    block->AddComponent<engine::Rigidbody>();
    Seconds(1.5f);
    ASSERT_TRUE(bird->shotDown);
    EXPECT_EQ(Count(), 1);
    EXPECT_LT(bird->objFragments->transform()->GetChild(0)->position().y, flying.y - 1.0f) << "its parts fall";
    bird->DamageBlock();
    EXPECT_EQ(Count(), 1) << "shot down once";
    // A bolt from the machine brings the other one down.
    EXPECT_TRUE(MapObjectHits::Damage(circling, 1));
    EXPECT_EQ(Count(), 2);

    PressSpace();
    Frames(2);
    EXPECT_FALSE(bird->shotDown);
    EXPECT_EQ(bird->objFragments->transform()->GetChild(0)->GetComponent<engine::Rigidbody>(), nullptr);
}

TEST_F(Enemies, ASoldierWalksTheSameDistanceAtThirtyAndAtAHundredAndTwentyFramesASecond) {
    WithLevels({{"Level_952", LevelOf(9, {{"Ground_tile", 0, 20}, {"Soldier_sword", 0, 36}},
                                      ",\"useMission\":[true],\"idMissionPointer\":[1],\"AiMove\":[false]")}});
    std::vector<float> walked;
    for (float fps : {30.0f, 120.0f}) {
        if (app) {
            app.reset();
            engine::Runtime::Get().Shutdown();
            std::filesystem::remove_all(dataDir);
        }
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
        walked.push_back(std::sqrt(d.x * d.x + d.z * d.z));
    }
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_GT(walked[0], 5.0f) << "it walked";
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
    soldier->strength = 5;
    soldier->Default();
    PressPlay();
    ASSERT_EQ(soldier->strengthTemp, 5);
    engine::Collision hit;
    hit.impulse = Vec3(0, 2.5f, 0);
    soldier->OnCollisionEnter(hit);
    soldier->OnCollisionEnter(hit);  // within the second: no damage
    Frames(1);
    EXPECT_EQ(soldier->strengthTemp, 3);
    EXPECT_NEAR(soldier->damageTaken, 0.5f, 1e-4f);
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
    EXPECT_EQ(soldier->strengthTemp, 5);
    EXPECT_EQ(soldier->damageTaken, 0.0f);
}
