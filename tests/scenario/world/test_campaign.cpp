// Each designed level finished headless with the car of the first level: load the level, build the car on the
// cabin, drive it with held keys, and check the results panel, the completion count, the best time and the coins;
// then a second, slower run of the same level pays the smaller reward and keeps the better time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/blocks/BlockControl.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/blocks/SteeringHinge.h"
#include "game/world/Enemies.h"
#include "game/world/MissionChecker.h"
#include "tests/scenario/tutorial/TutorialFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec2;

namespace {

// The levels are laid out along +z and then turned by this about the origin, so that their goal lies straight
// ahead of the camera's start view (half left of the way the car stands).
constexpr float kLevelYaw = -45;  // degrees

struct LevelRun {
    int level;
    const char* wheel;
    std::vector<Vec2> route;  // in the level's own frame, before the turn
    float timeout;            // seconds of driving
    const char* prey = nullptr;  // map objects to run down one by one instead of driving the route
};

std::vector<Vec2> Turned(const std::vector<Vec2>& route) {
    const float a = kLevelYaw * engine::Mathf::Deg2Rad;
    std::vector<Vec2> out;
    for (const Vec2& p : route) out.emplace_back(p.x * std::cos(a) + p.y * std::sin(a), -p.x * std::sin(a) + p.y * std::cos(a));
    return out;
}

// A world position in the level's own frame.
Vec2 Unturned(const engine::Vec3& p) {
    const float a = kLevelYaw * engine::Mathf::Deg2Rad;
    return {p.x * std::cos(a) - p.z * std::sin(a), p.x * std::sin(a) + p.z * std::cos(a)};
}

class Campaign : public TutorialScene {
protected:
    int Coins() const { return PlayerPrefsSafe::GetInt(std::string(keys::plCoins)); }
    int Completions(int n) const { return PlayerPrefsSafe::GetInt(keys::LvlComplete(n)); }
    float Best(int n) const { return engine::PlayerPrefs::GetFloat(keys::TimeLvel(n)); }

    bool Go(const LevelRun& run) {
        return run.prey ? RunDown(run.prey, run.route, run.timeout) : Drive(Turned(run.route), run.timeout);
    }

    // Holds reverse and steers the back of the car at `aim` (the level's frame) until `until` holds or `seconds`
    // pass; in reverse the steering turns the other way round.
    void Reverse(const Vec2& aim, float seconds, const std::function<bool()>& until) {
        using engine::Input;
        using engine::KeyCode;
        namespace Mathf = engine::Mathf;
        using engine::Time;
        const double end = Time::time + seconds;
        auto backHeading = [this] {
            const engine::Vec3 f = -core()->transform()->forward();
            return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
        };
        const Vec2 to = Turned({aim})[0];
        float last = backHeading();
        Input::InjectKey(KeyCode::DownArrow, true);
        while (Time::time < end && !ResultsShown() && !until()) {
            const float heading = backHeading();
            const float rate = Time::deltaTime > 0 ? Mathf::DeltaAngle(last, heading) / Time::deltaTime : 0.0f;
            last = heading;
            const Vec2 d = to - Vec2(CorePos().x, CorePos().z);
            const float err = Mathf::DeltaAngle(heading, std::atan2(d.x, d.y) * Mathf::Rad2Deg) - rate * 1.2f;
            const float duty = std::clamp((std::fabs(err) - 3.0f) / 30.0f, 0.0f, 1.0f);
            const bool steer = static_cast<float>(Time::frameCount % 8) < duty * 8.0f;
            Input::InjectKey(KeyCode::RightArrow, steer && err < 0);
            Input::InjectKey(KeyCode::LeftArrow, steer && err > 0);
            app->Frame();
        }
        Input::InjectKey(KeyCode::DownArrow, false);
        ReleaseKeys();
    }

    // Drives the route, then at each of the counting soldiers named `prey` in turn, nearest first, straight
    // through where it stands. One still standing after the pass (the blow was too light, or it was shoved
    // aside) gets run down again backwards, and so on to and fro along the road, as a player would.
    bool RunDown(const std::string& prey, const std::vector<Vec2>& lead, float timeout) {
        using engine::Time;
        const double end = Time::time + timeout;
        std::vector<InfantryAI*> left;
        for (int i = 0; GameObject* go = LevelObject(prey, i); ++i)
            if (auto* mc = go->GetComponent<MissionChecker>(); mc && mc->useMission && go->GetComponent<InfantryAI>())
                left.push_back(go->GetComponent<InfantryAI>());
        Drive(Turned(lead), timeout, 7.0f, [&] { return Unturned(CorePos()).y > lead.back().y; });
        while (Time::time < end && !ResultsShown()) {
            std::erase_if(left, [](InfantryAI* ai) { return ai->dest; });
            if (left.empty()) break;
            const Vec2 car = Unturned(CorePos());
            InfantryAI* next = *std::min_element(left.begin(), left.end(), [&](InfantryAI* a, InfantryAI* b) {
                return glm::length(Unturned(a->transform()->position()) - car) <
                       glm::length(Unturned(b->transform()->position()) - car);
            });
            const Vec2 at = Unturned(next->transform()->position());
            if (at.y > car.y + 4.0f)  // a run-up ahead of it: at it and on through
                Drive(Turned({at, at + Vec2(0, 8)}), 6.0f, 7.0f,
                      [&] { return next->dest || Unturned(CorePos()).y > at.y + 6.0f; });
            else if (at.y > car.y)  // shoved along in front of the car: back off for a run-up
                Reverse(Vec2(at.x, car.y - 10), 7.0f,
                        [&] { return next->dest || Unturned(CorePos()).y < at.y - 9.0f; });
            else  // beside or behind: backwards through it
                Reverse(at - Vec2(0, 10), 7.0f, [&] { return next->dest || Unturned(CorePos()).y < at.y - 9.0f; });
        }
        ReleaseKeys();
        return ResultsShown();
    }

    // Level 0 is the tutorial: its car is the one the tutorial has the player build and save, and its play
    // button ends the tutorial and starts the first run.
    void PlayTwice(const LevelRun& run) {
        if (run.level == 0) {
            StartTutorial();
            ASSERT_FALSE(HasFatalFailure());
        } else {
            StartMap("campaign", run.level);
        }
        Frames(2);
        ASSERT_NE(mission(), nullptr) << "the scene's editor knows the level";
        ASSERT_GT(levelParent()->childCount(), 0) << "Level_" << run.level << " was placed";
        ASSERT_GT(mission()->GetBeamCount(), 0);
        const int coins0 = Coins();
        if (run.level == 0) {
            CameraPhase();
            ASSERT_FALSE(HasFatalFailure());
            ConstructionPhase();
            ASSERT_FALSE(HasFatalFailure());
            SavingPhase("First_car");
            ASSERT_FALSE(HasFatalFailure());
            // The steering swings back by itself, as the player can set it in the hinge's settings.
            for (auto& ref : building()->listBlocks)
                if (auto* h = ref->GetComponent<SteeringHinge>()) h->autoLeveling = true;
            Click(ui()->buttonPlay->gameObject());
            ASSERT_FALSE(tutorial()->enabled());
            Seconds(1.0f);
        } else {
            ASSERT_TRUE(BuildCar(run.wheel));
            PressPlay();
        }

        // First completion.
        ASSERT_TRUE(Go(run)) << "not finished; the car stands at " << CorePos().x << ", "
                                                   << CorePos().y << ", " << CorePos().z << " with "
                                                   << mission()->GetBeamCountCur() << "/" << mission()->GetBeamCount();
        const float first = building()->GetTimeLevel();
        std::cout << "[ campaign ] level " << run.level << " finished in " << first << " s" << std::endl;
        RecordProperty("level_" + std::to_string(run.level) + "_seconds", std::to_string(first));
        EXPECT_EQ(Completions(run.level), 1);
        EXPECT_FLOAT_EQ(Best(run.level), first);
        EXPECT_EQ(Coins(), coins0 + 10);
        EXPECT_EQ(ui()->PanelCompleteLevel->transform()->GetChild(2)->gameObject()->GetComponent<engine::Text>()->text,
                  "10");

        // Back to the editor: the level is put back as it was; play again, slower.
        PressSpace();
        Frames(2);
        EXPECT_FALSE(ResultsShown());
        EXPECT_EQ(mission()->GetBeamCountCur(), 0);
        PressPlay();
        Seconds(3.0f);  // a late start
        ASSERT_TRUE(Go(run)) << "the second run did not finish " << CorePos().x << "," << CorePos().z << " " << mission()->GetBeamCountCur();
        const float second = building()->GetTimeLevel();
        if (!run.prey) {
            EXPECT_GT(second, first) << "the same drive, started late";
        }
        EXPECT_EQ(Completions(run.level), 2);
        EXPECT_FLOAT_EQ(Best(run.level), std::min(first, second)) << "the better time stays";
        EXPECT_EQ(Coins(), coins0 + 10 + 9);
    }
};

}  // namespace

// The flag straight ahead, along the road left of the rock, with the car the tutorial builds.
TEST_F(Campaign, Level0DriveToTheFlag) {
    PlayTwice({0, "Motor_wheel_half", {{0, 12}, {-4.5f, 20}, {-4.5f, 27}, {0, 36}, {0, 46}}, 60});
}

// Three gates on the winding road.
TEST_F(Campaign, Level1ThroughEveryGate) {
    PlayTwice({1, "Motor_wheel_half", {{0, 14}, {0, 22}, {5, 36}, {5, 50}, {0, 62}, {0, 78}}, 90});
}

// Straight down the road through both plank walls; the stone walls and towers beside them stand.
TEST_F(Campaign, Level2RamTheWoodenWalls) {
    PlayTwice({2, "Motor_wheel_half", {{-2, 4}, {0, 8}, {0, 48}}, 60});
}

// Into the barrel on the road, which sets off the line of barrels standing off to the side, one after another.
TEST_F(Campaign, Level4SetOffTheBarrels) {
    PlayTwice({4, "Motor_wheel_half", {{-2, 4}, {0, 8}, {0, 44}}, 60});
}

// Both pieces of ore pushed along the chute into the cart bay.
TEST_F(Campaign, Level3PushTheOreIntoTheBay) {
    PlayTwice({3, "Motor_wheel_half", {{-2, 4}, {0, 8}, {0, 12}, {0, 31}}, 60});
}

// Down the road at the three crossbowmen that hold it, running each one down; a light blow leaves one standing,
// and the car backs over it or backs off and comes at it again.
TEST_F(Campaign, Level7RunDownTheCrossbowmen) {
    PlayTwice({7, "Motor_wheel_half", {{-2, 4}, {0, 8}}, 90, "Soldier_crossbow"});
}

// Up the long gentle ramp ahead and onto the plateau to the flag, with the small wheels of the first car.
TEST_F(Campaign, Level5UpTheHill) {
    PlayTwice({5, "Motor_wheel_half", {{0, 10}, {0, 18}, {0, 46}, {0, 54}}, 90});
}

// The ditch stops the car; a cannon on its cabin brings the tower beyond it down with its one shot of the play.
TEST_F(Campaign, Level6ShellTheTowerAcrossTheDitch) {
    StartMap("campaign", 6);
    Frames(2);
    ASSERT_NE(mission(), nullptr);
    ASSERT_TRUE(BuildCar("Motor_wheel_half"));
    const engine::Vec3 top = CorePos() + engine::Vec3(0, 0.49f, 0);
    LookFrom(top + engine::Vec3(0, 6, -3), top);
    ConnectionPoints* placed = PlaceBlock("Cannon", top);
    ASSERT_NE(placed, nullptr);
    auto* cannon = placed->GetComponent<BlockControl>();
    ASSERT_NE(cannon, nullptr);
    {
        NumParametersInput p = cannon->DescribeSettings();
        p.ButtonInput_1 = ToInt(TypeControl::btnUse_1);
        cannon->SetSettingBlock(p);
    }
    PressPlay();
    Drive(Turned({{-2, 4}, {0, 8}, {0, 40}}), 5.0f);
    Seconds(2.0f);  // rolled to a stop at the ditch
    ButtonInput* fire = ButtonControl::scr->ButtonUse[ToInt(TypeControl::btnUse_1) - 1].Get();
    ASSERT_NE(fire, nullptr);
    fire->OnPointerDown();
    Seconds(0.3f);
    fire->OnPointerUp();
    Seconds(3.0f);
    EXPECT_TRUE(ResultsShown()) << mission()->GetBeamCountCur() << "/" << mission()->GetBeamCount() << ", the car at "
                                << CorePos().x << ", " << CorePos().z;
}

// The loose pile of crates and ore before the bay, shoved in whole; the low fences guide what falls off it.
TEST_F(Campaign, Level13ShoveThePileIntoTheBay) {
    PlayTwice({13, "Motor_wheel_half", {{0, 14}, {0, 37}}, 60});
}

