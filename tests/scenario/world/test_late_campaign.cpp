// The last two campaign levels finished headless: the screw driven down by a spinning block (level 16) and the
// fortress with every kind of objective at once (level 19). Each machine file under machines/ is saved as
// the player's, loaded through the save/load panel, played and driven with the real control buttons and held
// keys; the results panel, the completion count, the best time and the coins are checked. The files are built in
// the editor by LateCampaign.DISABLED_WriteTheMachines, block by block as a player would; run it with
// --gtest_also_run_disabled_tests after changing a machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/blocks/BlockControl.h"
#include "game/construction/Collaborators.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/Localization.h"
#include "game/persistence/SaveLoadData.h"
#include "game/world/Beam.h"
#include "game/world/Enemies.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

std::filesystem::path MachineFile(const std::string& name) {
    return std::filesystem::path(RIGSMITH_MACHINES_DIR) / (name + ".json");
}


class LateCampaign : public LevelScene {
public:
    static void Bind(ConnectionPoints* block, TypeControl button, float factor = -1) {
        auto* c = block ? block->GetComponent<BlockControl>() : nullptr;
        if (!c) return;
        NumParametersInput p = c->DescribeSettings();
        if (button != TypeControl::None) p.ButtonInput_1 = ToInt(button);
        if (factor >= 0) p.slider_1_value = factor;
        c->SetSettingBlock(p);
    }

protected:
    int Coins() const { return PlayerPrefsSafe::GetInt(std::string(keys::plCoins)); }
    int Completions(int n) const { return PlayerPrefsSafe::GetInt(keys::LvlComplete(n)); }
    float Best(int n) const { return engine::PlayerPrefs::GetFloat(keys::TimeLvel(n)); }
    void LoadMachine(const std::string& name) { LoadMachineFile(MachineFile(name).string()); }
    // Drives straight along the line x = `x` (both levels run along +z from the start) at about `speed` m/s until
    // the core is past `z`, or the results panel shows: the forward key pulsed to hold the speed, the steering
    // keys tapped towards a point `lookAhead` metres further along the line, as the player steers.
    bool Along(float x, float z, float speed, float timeout, float lookAhead = 10, bool firm = false) {
        using engine::Input;
        using engine::KeyCode;
        const double end = engine::Time::time + timeout;
        Vec3 last = CorePos();
        float lastHeading = 0;
        bool first = true;
        while (CorePos().z < z && engine::Time::time < end && !ResultsShown()) {
            const Vec3 p = CorePos();
            const float v = engine::Time::deltaTime > 0 ? glm::length(p - last) / engine::Time::deltaTime : 0.0f;
            last = p;
            const Vec3 f = core()->transform()->forward();
            const float heading = std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
            const float rate = first || engine::Time::deltaTime <= 0
                                   ? 0.0f
                                   : engine::Mathf::DeltaAngle(lastHeading, heading) / engine::Time::deltaTime;
            first = false;
            lastHeading = heading;
            const float wanted = std::atan2(x - p.x, lookAhead) * engine::Mathf::Rad2Deg;
            const float err = engine::Mathf::DeltaAngle(heading, wanted) - rate * 1.2f;  // the hinge swings back late
            // Short taps for a small error, held for a large one; `firm` steers harder at walking pace.
            const float duty = firm ? std::clamp((std::fabs(err) - 1.0f) / 20.0f, 0.0f, 1.0f)
                                    : std::clamp((std::fabs(err) - 3.0f) / 30.0f, 0.0f, 1.0f);
            const bool steer = static_cast<float>(engine::Time::frameCount % 8) < duty * 8.0f;
            Input::InjectKey(KeyCode::UpArrow, v < speed);
            Input::InjectKey(KeyCode::LeftArrow, steer && err < 0);
            Input::InjectKey(KeyCode::RightArrow, steer && err > 0);
            app->Frame();
        }
        ReleaseKeys();
        return ResultsShown();
    }
    // Along the line as Along drives; where the machine stalls against something it did not break (a gate that
    // held, the rubble of one, a soldier shoved against it), it backs off for two seconds and runs at it again, as
    // a player would.
    bool Storm(float x, float z, float speed, float timeout, float lookAhead = 10) {
        const double end = engine::Time::time + timeout;
        while (engine::Time::time < end && !ResultsShown() && CorePos().z < z) {
            const double started = engine::Time::time;
            bool stalled = false;
            while (!stalled && engine::Time::time < end && !ResultsShown() && CorePos().z < z) {
                const Vec3 from = CorePos();
                Along(x, z, speed, 1.0f, lookAhead);
                const Vec3 d = CorePos() - from;
                stalled = std::hypot(d.x, d.z) < 0.5f && engine::Time::time - started > 2.0;
            }
            if (!stalled) break;
            engine::Input::InjectKey(engine::KeyCode::DownArrow, true);
            Seconds(2.0f);
            engine::Input::InjectKey(engine::KeyCode::DownArrow, false);
        }
        ReleaseKeys();
        return ResultsShown();
    }
    std::string Where() const {
        std::ostringstream s;
        s << "the machine stands at " << CorePos().x << ", " << CorePos().y << ", " << CorePos().z << " with "
          << mission()->GetBeamCountCur() << "/" << mission()->GetBeamCount();
        return s.str();
    }
    // The results panel as the first completion shows it: the count, the best time and the reward.
    void ExpectFirstCompletion(int level, int coins0) {
        const float time = building()->GetTimeLevel();
        std::cout << "[ campaign ] level " << level << " finished in " << time << " s" << std::endl;
        RecordProperty("level_" + std::to_string(level) + "_seconds", std::to_string(time));
        EXPECT_TRUE(ResultsShown());
        EXPECT_GT(time, 0.0f);
        EXPECT_EQ(Completions(level), 1);
        EXPECT_FLOAT_EQ(Best(level), time);
        EXPECT_EQ(Coins(), coins0 + 10);
        EXPECT_EQ(ui()->PanelCompleteLevel->transform()->GetChild(1)->gameObject()->GetComponent<engine::Text>()->text,
                  "Mission - " + std::to_string(level + 1));
        EXPECT_EQ(ui()->PanelCompleteLevel->transform()->GetChild(2)->gameObject()->GetComponent<engine::Text>()->text,
                  "10");
    }
};

// The machines, each built on the campaign's car (BuildCar: core, back block, hinge, front block, four wheels).
struct MachineRecipe {
    const char* name;
    const char* wheel;
    std::function<bool(LateCampaign&)> extras;
};

const MachineRecipe kRecipes[] = {
    // The screwdriver: two blocks stacked on the front block, an arm ahead of them, and under the arm's end a
    // slow spinning block turning a wooden plate; pushed against the screw, the plate's rim turns the screw's head.
    {"Screwdriver", "Motor_wheel_half",
     [](LateCampaign& s) {
         ConnectionPoints* riser = s.Block(3);
         for (int i = 0; i < 2 && riser; ++i)
             riser = s.On("Small_wooden_block", riser->correctPos->position() + Vec3(0, 0.49f, 0), {0, 1, 0});
         if (!riser) return false;
         ConnectionPoints* arm = s.On("Wooden_block", riser->correctPos->position() + Vec3(0, 0, 0.49f), {0, 0, 1});
         if (!arm) return false;
         ConnectionPoints* spinner =
             s.On("Spinning_block", arm->correctPos->position() + Vec3(0, -0.49f, 0.5f), {0, -1, 0});
         if (!spinner) return false;
         LateCampaign::Bind(spinner, TypeControl::None, 0.5f);
         return s.On("Wooden_plate", spinner->correctPos->position() + Vec3(0, -0.24f, 0), {0, -1, 0}) != nullptr;
     }},
    // The storming car: armour across the front block to ram with, a metal block on the back block and one on
    // the cabin, heavy enough to break two plank gates in a row.
    {"Storming_car", "Motor_wheel_half",
     [](LateCampaign& s) {
         if (!s.On("Armour_plate", s.Centre(3) + Vec3(0, 0, 0.49f), {0, 0, 1}) ||
             !s.On("Metal_block", s.Centre(1) + Vec3(0, 0.49f, 0), {0, 1, 0}))
             return false;
         return s.On("Metal_block", s.Centre(0) + Vec3(0, 0.49f, 0), {0, 1, 0}) != nullptr;
     }},
};

}  // namespace

// Rebuilds the machine files from the editor: each machine put together on the cabin through the palette, its
// record taken as the save button takes it, and written next to this test.
TEST_F(LateCampaign, DISABLED_WriteTheMachines) {
    for (const MachineRecipe& m : kRecipes) {
        WriteBuiltMachine(MachineFile(m.name).string(), [&] { return BuildCar(m.wheel) && m.extras(*this); });
        if (HasFatalFailure()) return;
    }
}

// Level 16: up the kerbed lane to the screw; the spinning plate on the arm bites the rim of the screw's head and
// turns it, and the machine keeps pushing gently while the screw sinks.
TEST_F(LateCampaign, Level16TheScrewdriverDrivesTheScrewDown) {
    StartMap("campaign", 16);
    Frames(2);
    ASSERT_NE(mission(), nullptr);
    ASSERT_EQ(mission()->GetBeamCount(), 3);
    GameObject* screw = LevelObject("Screw");
    Beam* beam = screw ? screw->GetComponent<Beam>() : nullptr;
    ASSERT_TRUE(beam && beam->fragments);
    engine::Transform* head = beam->fragments->transform();
    const float headY = head->position().y;
    LoadMachine("Screwdriver");
    const int coins0 = Coins();
    PressPlay();
    Along(0, 18, 2.0f, 30, 10, true);
    EXPECT_EQ(mission()->GetBeamCountCur(), 0) << "nothing turns before the plate reaches the screw";
    ASSERT_TRUE(Along(0, 30, 0.5f, 20, 10, true)) << Where();
    ExpectFirstCompletion(16, coins0);
    EXPECT_LT(head->position().y, headY - 11 * Beam::kScrewSink) << "the head went down with the screw";
}

// Level 19: down the road over both crossbowmen, through the plank gate, across the flag in the outer yard,
// through the inner gate, and the ore shoved on into the cart bay: every kind of objective in one run. Where a
// gate or its rubble holds the car, it backs off and rams again.
TEST_F(LateCampaign, Level19TheStormingCarTakesTheFortressAndItIsTheLastLevel) {
    StartMap("campaign", 19);
    Frames(2);
    ASSERT_NE(mission(), nullptr);
    ASSERT_EQ(mission()->GetBeamCount(), 6);
    LoadMachine("Storming_car");
    const int coins0 = Coins();
    PressPlay();
    ASSERT_TRUE(Storm(0, 60, 6, 60)) << Where();
    ExpectFirstCompletion(19, coins0);
    EXPECT_FALSE(LevelObject("Iron_ore")->activeSelf()) << "the ore was delivered";
    for (int i : {0, 1}) EXPECT_TRUE(LevelObject("Soldier_crossbow", i)->GetComponent<InfantryAI>()->dest);
    for (int i : {0, 1}) EXPECT_TRUE(LevelObject("Wooden_wall", i)->GetComponent<Beam>()->IsBroken());

    // The end of the campaign: no next level is offered, and its button, pressed all the same, stores no level
    // past the last and loads nothing.
    ASSERT_FALSE(engine::Resources::LoadText("Levels/Level_20")) << "no level file follows level 19";
    Seconds(5.1f);
    GameObject* next = ui()->ButtonNextLevel.Get();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->activeSelf());
    next->GetComponent<engine::Button>()->Press();
    Frames(2);
    EXPECT_EQ(PlayerPrefsSafe::GetInt(std::string(keys::mission)), 19);
    EXPECT_EQ(mission()->NameLevel(), "Level_19");
    EXPECT_EQ(mission()->GetBeamCount(), 6);
    EXPECT_EQ(Completions(20), 0);
    EXPECT_EQ(Coins(), coins0 + 10);
}

// Both captions read in every language, each its own text and none the general caption of its kind.
TEST_F(LateCampaign, TheCaptionsOfTheLastLevelsInEveryLanguage) {
    struct Row {
        int level;
        const char* caption;
    };
    for (const Row& r : {Row{16, "Task_text"}, Row{19, "Task_text"}}) {
        std::vector<std::string> seen;
        for (const char* lang : {"en", "ru", "pt", "ja", "fr"}) {
            SCOPED_TRACE(std::string(r.caption) + " " + lang);
            StartMap("campaign", r.level, lang);
            Frames(2);
            const std::string text = CaptionOf(LevelObject(r.caption));
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find("No Text defined"), std::string::npos) << text;
            const auto* loc = Localization::localization.Get();
            ASSERT_NE(loc, nullptr);
            for (const std::string& general : loc->text_task) EXPECT_NE(text, general);
            for (const std::string& other : seen) EXPECT_NE(text, other);
            seen.push_back(text);
            TearDown();
        }
    }
}
