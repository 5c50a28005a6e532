// The combat levels finished headless by shop machines: each machine is loaded through the save/load panel,
// played and driven with held keys and the real control buttons while the level's enemies fight it; the
// results panel, the completion count, the best time and the coins are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/construction/Bomb.h"
#include "game/construction/Burning.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationText.h"
#include "game/world/Beam.h"
#include "game/world/Enemies.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kLevelYaw = -45;  // degrees; the levels' own frame is turned by this (see test_campaign.cpp)

Vec2 Turned(const Vec2& p) {
    const float a = kLevelYaw * engine::Mathf::Deg2Rad;
    return {p.x * std::cos(a) + p.y * std::sin(a), -p.x * std::sin(a) + p.y * std::cos(a)};
}

std::vector<Vec2> Turned(const std::vector<Vec2>& route) {
    std::vector<Vec2> out;
    for (const Vec2& p : route) out.push_back(Turned(p));
    return out;
}

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class CombatCampaign : public LevelScene {
protected:
    int Coins() const { return PlayerPrefsSafe::GetInt(std::string(keys::plCoins)); }

    void Hold(TypeControl t, bool down) {
        ButtonInput* b = ButtonControl::scr->ButtonUse[ToInt(t) - 1].Get();
        ASSERT_NE(b, nullptr);
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    }

    // Health the machine's blocks lost to the enemies in this play.
    int DamageTaken() const {
        int lost = 0;
        for (const auto& b : building()->listBlocks)
            if (b) lost += b->HealthTemp - std::max(b->Health, 0);
        return lost;
    }

    // The level loaded, with its caption, and the shop machine loaded onto the cabin.
    void Open(int level, const std::string& machine) {
        StartMap("campaign", level);
        Frames(2);
        ASSERT_NE(mission(), nullptr);
        ASSERT_GT(levelParent()->childCount(), 0) << "Level_" << level << " was placed";
        const std::string caption = CaptionOf(LevelObject("Task_text"));
        EXPECT_EQ(caption, LocalizationText::GetText(Localization::LevelTaskKey("Level_" + std::to_string(level))));
        EXPECT_NE(caption.find('!'), std::string::npos) << "the level's own caption: " << caption;
        LoadShopMachine(machine);
        coins0 = Coins();
    }

    // The first completion: results panel, count, best time, coins.
    void ExpectCompleted(int level) {
        ASSERT_TRUE(ResultsShown()) << mission()->GetBeamCountCur() << "/" << mission()->GetBeamCount()
                                    << "; the machine stands at " << CorePos().x << ", " << CorePos().y << ", "
                                    << CorePos().z;
        const float time = building()->GetTimeLevel();
        std::cout << "[ combat ] level " << level << " finished in " << time << " s, the machine lost "
                  << DamageTaken() << " health" << std::endl;
        RecordProperty("level_" + std::to_string(level) + "_seconds", std::to_string(time));
        EXPECT_EQ(mission()->GetBeamCountCur(), mission()->GetBeamCount());
        EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::LvlComplete(level)), 1);
        EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(keys::TimeLvel(level)), time);
        EXPECT_EQ(Coins(), coins0 + 10);
        EXPECT_EQ(ui()->PanelCompleteLevel->transform()->GetChild(2)->gameObject()->GetComponent<engine::Text>()->text,
                  "10");
    }

    // Drives `route` as Drive does; where the machine stalls against something it did not break (a wall that
    // held, rubble it pushes along), it backs off for two seconds and runs at it again, as a player would.
    bool Ram(const std::vector<Vec2>& route, float timeout) {
        const double end = engine::Time::time + timeout;
        while (engine::Time::time < end && !ResultsShown()) {
            double since = engine::Time::time;
            Vec3 from = CorePos();
            const double started = engine::Time::time;
            auto stalled = [&] {
                if (engine::Time::time - since < 1.0) return false;
                const bool stuck = Flat(CorePos(), from) < 0.5f && engine::Time::time - started > 2.0;
                since = engine::Time::time;
                from = CorePos();
                return stuck;
            };
            // Only what lies ahead of the machine: a path back to the start would turn it round.
            const float a = -kLevelYaw * engine::Mathf::Deg2Rad;
            const float ahead = -CorePos().x * std::sin(a) + CorePos().z * std::cos(a) + 3.0f;
            std::vector<Vec2> rest;
            for (const Vec2& p : route)
                if (p.y > ahead) rest.push_back(p);
            if (Drive(Turned(rest), static_cast<float>(end - engine::Time::time), 7.0f, stalled)) break;
            engine::Input::InjectKey(engine::KeyCode::DownArrow, true);
            Seconds(2.0f);
            engine::Input::InjectKey(engine::KeyCode::DownArrow, false);
        }
        ReleaseKeys();
        return ResultsShown();
    }

    int coins0 = 0;
};

}  // namespace

// Three stone wall lines cross the road, a low wooden rampart in the middle of each with a turret on it. The
// cannon tank rams through the ramparts (backing off and running again where rubble stops it) while the turrets
// shoot down at it; each turret comes down with its rampart.
TEST_F(CombatCampaign, Level11TheCannonTankRamsDownTheTurrets) {
    Open(11, "M_3");
    std::vector<TowerDefense*> turrets;
    for (int i = 0; GameObject* go = LevelObject("Turret", i); ++i) turrets.push_back(go->GetComponent<TowerDefense>());
    ASSERT_EQ(turrets.size(), 3u);
    PressPlay();
    EXPECT_TRUE(Ram({{-2, 4}, {0, 10}, {0, 70}}, 40));
    ExpectCompleted(11);
    for (TowerDefense* t : turrets) {
        ASSERT_NE(t->Support(), nullptr) << "each stands on its rampart";
        EXPECT_FALSE(t->GetComponent<engine::Collider>()->enabled()) << "dead";
    }
    EXPECT_GT(DamageTaken(), 0) << "the turrets hit the tank";

    // Back in the editor the turrets stand on their ramparts again.
    PressSpace();
    Frames(2);
    for (TowerDefense* t : turrets) EXPECT_TRUE(t->GetComponent<engine::Collider>()->enabled());
}

// Four gates along the road, bombers waiting beside the gates and the road and two walking in from the fields.
// The buggy keeps its speed through every gate; a bomber whose fuse it lit goes off beside it and throws it
// about, and it drives on.
TEST_F(CombatCampaign, Level14TheBuggyOutrunsTheBombers) {
    Open(14, "M_1");
    std::vector<InfantryAI*> bombers;
    for (int i = 0; GameObject* go = LevelObject("Soldier_bomb", i); ++i) bombers.push_back(go->GetComponent<InfantryAI>());
    ASSERT_EQ(bombers.size(), 11u);
    PressPlay();
    EXPECT_TRUE(Drive(Turned({{-2, 4}, {0, 12}, {0, 20}, {1, 34}, {-1, 48}, {0, 62}, {0, 72}}), 60));
    ReleaseKeys();
    ExpectCompleted(14);
    int exploded = 0;
    for (InfantryAI* b : bombers) exploded += b->bomb()->GetExploded() ? 1 : 0;
    std::cout << "[ combat ] " << exploded << " bombers went off" << std::endl;
    EXPECT_GT(exploded, 0) << "the bombers attacked";
}

// Two wooden forts with hay stacked against their walls. The flame cart stops before the front wall of each,
// burns it, and backs off; the fire runs round the fort and into the hay, and every wall and bale burns down.
TEST_F(CombatCampaign, Level15TheFlameCartBurnsBothForts) {
    Open(15, "M_7");
    GameObject* fortA = LevelObject("Wooden_wall", 0);
    GameObject* fortB = LevelObject("Wooden_wall", 4);
    ASSERT_TRUE(fortA && fortB);
    PressPlay();
    auto burnAt = [&](GameObject* wall, const std::vector<Vec2>& route) {
        Drive(Turned(route), 20, 7.0f, [&] { return Flat(CorePos(), wall->transform()->position()) < 5.6f; });
        ReleaseKeys();
        Seconds(0.6f);
        Hold(TypeControl::btnUse_1, true);
        Seconds(1.5f);
        Hold(TypeControl::btnUse_1, false);
        EXPECT_TRUE(wall->GetComponent<Burning>()->fire) << "the front wall caught";
        engine::Input::InjectKey(engine::KeyCode::DownArrow, true);
        Seconds(1.2f);
        engine::Input::InjectKey(engine::KeyCode::DownArrow, false);
        Frames(1);
    };
    burnAt(fortA, {{-2, 4}, {-2, 12}, {-2, 28}});
    burnAt(fortB, {{3, 30}, {6, 36}, {6, 44}});
    const double give = engine::Time::time + 20;
    while (!ResultsShown() && engine::Time::time < give) app->Frame();
    ExpectCompleted(15);
}

// The brazier beside the far fort is the way in for a machine without a flamethrower: lit by a touch, it sets the
// fort's wall beside it alight a second later.
TEST_F(CombatCampaign, Level15TheBrazierLightsTheFortBesideIt) {
    StartMap("campaign", 15);
    Frames(2);
    GameObject* brazier = LevelObject("Brazier");
    ASSERT_NE(brazier, nullptr);
    GameObject* nearest = nullptr;
    for (int i = 0; GameObject* w = LevelObject("Wooden_wall", i); ++i)
        if (!nearest || Flat(w->transform()->position(), brazier->transform()->position()) <
                            Flat(nearest->transform()->position(), brazier->transform()->position()))
            nearest = w;
    PressPlay();
    // A crate dropped onto it: any touch lights it.
    GameObject* crate = GameObject::Create("Crate");
    crate->transform()->SetPosition(brazier->transform()->position() + Vec3(0, 2.5f, 0));
    crate->AddComponent<engine::BoxCollider>()->size = Vec3(0.8f);
    crate->AddComponent<engine::Rigidbody>();
    Seconds(2.5f);
    EXPECT_TRUE(brazier->GetComponent<Burning>()->fire) << "the touch lit it";
    EXPECT_TRUE(nearest->GetComponent<Burning>()->fire) << "the wall beside it caught";
}
