// The campaign's mechanical levels (8: the winch, 9: the sword in the stone, 12: the broken bridge), each won
// headless by a machine a player could have built by then. The machine files under machines/ are loaded through
// the save/load panel, played and driven with the held keys and the on-screen control buttons; the results panel,
// the completion count, the best time and the coins are checked. The files are built in the editor, block by
// block, by MechanicalCampaign.DISABLED_WriteTheMachines; run it with --gtest_also_run_disabled_tests after
// changing a machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Joints.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/blocks/BlockControl.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WheelControl.h"
#include "game/construction/Collaborators.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/persistence/SaveLoadData.h"
#include "game/world/Beam.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using namespace engine;

namespace {

std::filesystem::path MachineFile(const std::string& name) {
    return std::filesystem::path(RIGSMITH_TEST_MACHINES_DIR) / (name + ".json");
}

void Bind(BlockControl* c, TypeControl first, TypeControl second = TypeControl::None) {
    NumParametersInput p = c->DescribeSettings();
    p.ButtonInput_1 = ToInt(first);
    p.ButtonInput_2 = ToInt(second);
    c->SetSettingBlock(p);
}

class MechanicalCampaign : public LevelScene {
public:
    Vec3 CentreOf(ConnectionPoints* b) const { return b->correctPos->position(); }

protected:
    int Coins() const { return PlayerPrefsSafe::GetInt(std::string(keys::plCoins)); }
    void LoadMachine(const std::string& name) { LoadMachineFile(MachineFile(name).string()); }
    // An on-screen control button held down or let go, as a finger does.
    void Hold(TypeControl t, bool down) {
        ButtonInput* b = ButtonControl::scr->ButtonUse[ToInt(t) - 1].Get();
        ASSERT_NE(b, nullptr);
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    }
    MechanicalControl* Find(const std::string& block, int nth = 0) const {
        for (const auto& b : building()->listBlocks)
            if (b && b->gameObject()->name == block && nth-- == 0) return b->GetComponent<MechanicalControl>();
        return nullptr;
    }
    // Frames until `done` or `seconds` of game time have passed; true when `done`.
    bool Until(const std::function<bool()>& done, float seconds) {
        const double end = Time::time + seconds;
        while (Time::time < end && !done()) app->Frame();
        return done();
    }
    // How far the cabin is along the level (its +z).
    float Along() const { return CorePos().z; }
    // Drives along `route` (each point further along than the one before) until `done`,
    // the results panel or `seconds`; true when `done`. Points the car has passed are dropped as it goes, since
    // each stretch of driving starts its path where the car stands.
    bool DriveUntil(const std::vector<Vec2>& route, const std::function<bool()>& done, float seconds,
                    float lookAhead = 7.0f) {
        const double end = Time::time + seconds;
        while (Time::time < end && !done() && !ResultsShown()) {
            std::vector<Vec2> ahead;
            for (const Vec2& p : route)
                if (p.y > Along() + 2) ahead.push_back(p);
            if (ahead.empty()) ahead.push_back(route.back());
            Drive(ahead, 0.25f, lookAhead);
        }
        return done();
    }
    void StartLevel(int n) {
        StartMap("campaign", n);
        Frames(2);
        ASSERT_NE(mission(), nullptr);
        ASSERT_GT(levelParent()->childCount(), 0) << "Level_" << n << " was placed";
    }
    // The results panel after a first completion, with its reward, the count and the stored best time.
    void ExpectWon(int n, int coins0) {
        ASSERT_TRUE(ResultsShown()) << "level " << n << ": " << mission()->GetBeamCountCur() << "/"
                                    << mission()->GetBeamCount() << ", the machine at " << CorePos().x << ", "
                                    << CorePos().y << ", " << CorePos().z;
        const float time = building()->GetTimeLevel();
        std::cout << "[ campaign ] level " << n << " finished in " << time << " s" << std::endl;
        RecordProperty("level_" + std::to_string(n) + "_seconds", std::to_string(time));
        EXPECT_GT(time, 0.0f);
        EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::LvlComplete(n)), 1);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(keys::TimeLvel(n)), time);
        EXPECT_EQ(Coins(), coins0 + 10);
        EXPECT_EQ(ui()->PanelCompleteLevel->transform()->GetChild(2)->gameObject()->GetComponent<Text>()->text, "10");
    }

public:
    // Level 8 and 9 start from the campaign's car: cabin, back block, steering hinge, front block, small wheels.
    // 8: a block on the front block and a spinning block on its front face, its disc facing ahead.
    bool BuildWinchCar() {
        if (!BuildCar("Motor_wheel_half")) return false;
        ConnectionPoints* riser = On("Small_wooden_block", Centre(3) + Vec3(0, 0.49f, 0), {0, 1, 0});
        return riser && On("Spinning_block", CentreOf(riser) + Vec3(0, 0, 0.49f), {0, 0, 1});
    }
    // 9: a piston standing on the front block (button 1 lifts it), a grabber on its front face (button 3 grips)
    // and a metal counterweight on the back block, so that the lifted sword does not tip the car over.
    bool BuildSwordCar() {
        if (!BuildCar("Motor_wheel_half")) return false;
        ConnectionPoints* piston = On("Piston", Centre(3) + Vec3(0, 0.49f, 0), {0, 1, 0});
        if (!piston) return false;
        ConnectionPoints* grabber = On("Grabber", CentreOf(piston) + Vec3(0, 0, 0.49f), {0, 0, 1});
        if (!grabber) return false;
        Bind(piston->GetComponent<BlockControl>(), TypeControl::btnUse_1);
        Bind(grabber->GetComponent<BlockControl>(), TypeControl::btnUse_3);
        return On("Metal_block", Centre(1) + Vec3(0, 0.49f, 0), {0, 1, 0}) != nullptr;
    }
    // 12: the campaign's chassis (cabin, back block, steering hinge, front block) with two blocks out to each side
    // of the back and the front block; under each outer block a piston pointing down (button 1 lowers the legs)
    // and a small wheel on its outer face. The legs in, the machine stands low enough to pass under the arch; out,
    // high enough to straddle the rubble.
    bool BuildStiltCar() {
        if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
        LookFrom(CorePos() + Vec3(4, 6, -6), CorePos());
        Tap(CorePos() + Vec3(0, 0.49f, 0));
        if (!building()->GetEditingBlock()) return false;
        for (int i = 0; i < 4; ++i) building()->MoveBlock(2);  // room below for the legs
        Seconds(0.2f);
        building()->EditBlock(0);
        Frames(1);
        const Vec3 c = CorePos();
        const Vec3 ahead(0, 0, 1), up(0, 1, 0);
        ConnectionPoints* back = On("Small_wooden_block", c - ahead * 0.49f, -ahead);
        ConnectionPoints* h = On("Steering_hinge", c + ahead * 0.49f, ahead);
        if (!back || !h) return false;
        hinge = h->GetComponent<SteeringHinge>();
        ConnectionPoints* front = On("Small_wooden_block", c + ahead * 0.99f, ahead);
        if (!front || !hinge) return false;
        Bind(hinge, TypeControl::btnLeft, TypeControl::btnRight);
        hinge->autoLeveling = true;
        for (ConnectionPoints* b : {back, front})
            for (const Vec3 side : {Vec3(-1, 0, 0), Vec3(1, 0, 0)}) {
                ConnectionPoints* inner = On("Small_wooden_block", CentreOf(b) + side * 0.49f, side);
                ConnectionPoints* outer =
                    inner ? On("Small_wooden_block", CentreOf(inner) + side * 0.49f, side) : nullptr;
                ConnectionPoints* leg = outer ? On("Piston", CentreOf(outer) - up * 0.49f, -up) : nullptr;
                ConnectionPoints* w = leg ? On("Motor_wheel_half", CentreOf(leg) + side * 0.49f, side) : nullptr;
                auto* wc = w ? w->GetComponent<WheelControl>() : nullptr;
                if (!wc) return false;
                Bind(leg->GetComponent<BlockControl>(), TypeControl::btnUse_1);
                Bind(wc, TypeControl::btnForward, TypeControl::btnBack);
                wheels.push_back(wc);
            }
        return true;
    }
};

}  // namespace

// Level 8: the winch wheel on the castle wall turns only when something turns it; the spinning disc on the car's
// nose, pressed against the wheel's face by the car's own drive, does it.
TEST_F(MechanicalCampaign, Level8TheSpinningDiscTurnsTheWinch) {
    StartLevel(8);
    ASSERT_EQ(mission()->GetBeamCount(), 6);
    LoadMachine("Winch_car");
    ASSERT_NE(Find("Spinning_block"), nullptr);
    const int coins0 = Coins();
    PressPlay();
    Drive({{0, 10}, {0, 40}}, 40);
    ExpectWon(8, coins0);
}

// Pushed by a plain block in place of the spinning disc, the wheel stands still on its axle and nothing counts.
TEST_F(MechanicalCampaign, Level8ThePushOfAPlainBlockDoesNotTurnTheWinch) {
    StartLevel(8);
    ASSERT_TRUE(BuildCar("Motor_wheel_half"));
    ConnectionPoints* riser = On("Small_wooden_block", Centre(3) + Vec3(0, 0.49f, 0), {0, 1, 0});
    ASSERT_NE(riser, nullptr);
    ASSERT_NE(On("Small_wooden_block", CentreOf(riser) + Vec3(0, 0, 0.49f), {0, 0, 1}), nullptr);
    PressPlay();
    Drive({{0, 10}, {0, 40}}, 25);
    EXPECT_GT(Along(), 33.0f) << "it reached the wheel";
    EXPECT_EQ(mission()->GetBeamCountCur(), 0);
    EXPECT_FALSE(ResultsShown());
}

// Level 9: the grabber grips the blade, the piston lifts it out of the stone, and the car carries it into the bay.
TEST_F(MechanicalCampaign, Level9TheCraneCarPullsTheSwordAndBringsItToTheBay) {
    StartLevel(9);
    ASSERT_EQ(mission()->GetBeamCount(), 1);
    LoadMachine("Sword_car");
    MechanicalControl* grabber = Find("Grabber");
    ASSERT_NE(grabber, nullptr);
    GameObject* stone = LevelObject("Sword_in_stone");
    ASSERT_NE(stone, nullptr);
    Beam* sword = stone->GetComponent<Beam>();
    ASSERT_TRUE(sword && sword->fragments);
    const int coins0 = Coins();
    PressPlay();

    // Up to the stone with the grab button held: it grips the blade as it comes within reach.
    Hold(TypeControl::btnUse_3, true);
    const bool gripped = DriveUntil({{0, 10}, {0, 40}}, [&] { return grabber->fJoint.Get() != nullptr; }, 20, 3);
    Hold(TypeControl::btnUse_3, false);
    ASSERT_TRUE(gripped) << "the car stands at " << CorePos().x << ", " << CorePos().y << ", " << CorePos().z;
    // The piston lifts it clear of the stone and the car backs off; once out, it stays the pulled sword.
    Hold(TypeControl::btnUse_1, true);
    EXPECT_TRUE(Until([&] { return sword->destroy; }, 3)) << "pulled out";
    Seconds(0.3f);
    Input::InjectKey(KeyCode::DownArrow, true);
    Seconds(1.5f);
    Input::InjectKey(KeyCode::DownArrow, false);
    Hold(TypeControl::btnUse_1, false);
    Seconds(0.5f);
    EXPECT_EQ(sword->fragments->name, "sword");
    ASSERT_NE(grabber->fJoint.Get(), nullptr) << "still held";
    // Round the stone to the bay.
    Drive({{-3, 26}, {-6, 34}, {-6, 42}, {-6, 52}}, 30);
    ReleaseKeys();
    ExpectWon(9, coins0);
}

// Level 12: the legs drawn in to pass under the arch, let down on the bridge to straddle the rubble, and the car
// drives on through the gate on the far bank.
TEST_F(MechanicalCampaign, Level12TheStiltCarPassesTheArchAndStraddlesTheRubble) {
    StartLevel(12);
    ASSERT_EQ(mission()->GetBeamCount(), 1);
    LoadMachine("Stilt_car");
    ASSERT_NE(Find("Piston", 3), nullptr);
    const int coins0 = Coins();
    PressPlay();
    const float low = CorePos().y;
    ASSERT_TRUE(DriveUntil({{0, 10}, {0, 70}}, [&] { return Along() > 35.5f; }, 20)) << "under the arch";
    Hold(TypeControl::btnUse_1, true);
    ASSERT_TRUE(DriveUntil({{0, 40}, {0, 70}}, [&] { return Along() > 42; }, 10)) << "onto the rubble";
    EXPECT_GT(CorePos().y, low + 0.8f) << "on its legs";
    Drive({{0, 40}, {0, 70}}, 20);
    Hold(TypeControl::btnUse_1, false);
    ExpectWon(12, coins0);
}

// The way the legs are used decides it: never let down, the rubble stops the car on the bridge; let down from the
// start, the car is too tall for the arch.
TEST_F(MechanicalCampaign, Level12NeedsTheLegsInUnderTheArchAndOutOverTheRubble) {
    struct Row {
        const char* what;
        bool legsDown;
        float stopsBefore;  // the cabin's distance along the level
    };
    for (const Row& r : {Row{"legs never down", false, 39.5f}, Row{"legs down from the start", true, 33.5f}}) {
        SCOPED_TRACE(r.what);
        StartLevel(12);
        LoadMachine("Stilt_car");
        PressPlay();
        Hold(TypeControl::btnUse_1, r.legsDown);
        Drive({{0, 10}, {0, 70}}, 20);
        Hold(TypeControl::btnUse_1, false);
        EXPECT_FALSE(ResultsShown());
        EXPECT_LT(Along(), r.stopsBefore);
        TearDown();
    }
}

// Builds the machine files from the editor: each machine put together on the cabin through the palette, its
// record taken as the save button takes it, and written beside this file.
TEST_F(MechanicalCampaign, DISABLED_WriteTheMachines) {
    struct Machine {
        const char* name;
        bool (MechanicalCampaign::*build)();
    };
    for (const Machine& m : {Machine{"Winch_car", &MechanicalCampaign::BuildWinchCar},
                             Machine{"Sword_car", &MechanicalCampaign::BuildSwordCar},
                             Machine{"Stilt_car", &MechanicalCampaign::BuildStiltCar}}) {
        WriteBuiltMachine(MachineFile(m.name).string(), [&] { return (this->*m.build)(); });
        if (HasFatalFailure()) return;
    }
}
