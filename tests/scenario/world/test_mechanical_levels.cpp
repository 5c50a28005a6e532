// Campaign levels that need the mechanical blocks, finished headless by a shop machine: the file is loaded
// through the save/load panel, played and driven with the control buttons.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Input.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/blocks/MechanicalControl.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/persistence/SaveLoadData.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using namespace engine;

namespace {

class MechanicalLevels : public LevelScene {
protected:
    void Hold(TypeControl t, bool down) {
        ButtonInput* b = ButtonControl::scr->ButtonUse[ToInt(t) - 1].Get();
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    }
    MechanicalControl* Find(const std::string& block) const {
        for (const auto& b : building()->listBlocks)
            if (b && b->gameObject()->name == block) return b->GetComponent<MechanicalControl>();
        return nullptr;
    }
};

}  // namespace

// The ore lies at the edge of a gap that only two rails cross, too far apart to carry it: pushed, it falls in.
// The grabber crane grips it, holds it over the gap and delivers it to the bay on the far side.
TEST_F(MechanicalLevels, Level10TheCraneCarriesTheOreAcrossTheGap) {
    StartMap("campaign", 10);
    Frames(2);
    ASSERT_NE(mission(), nullptr);
    ASSERT_GT(levelParent()->childCount(), 0) << "Level_10 was placed";
    ASSERT_EQ(mission()->GetBeamCount(), 1);
    LoadShopMachine("M_4");
    MechanicalControl* grabber = Find("Grabber");
    ASSERT_NE(grabber, nullptr);
    const int coins0 = PlayerPrefsSafe::GetInt(std::string(keys::plCoins));
    PressPlay();
    // Up the road to the ore with the grab button held, steering along the middle of the road: it grips the ore
    // as soon as it comes within reach, holds it over the gap, and the bay takes it on the far side.
    Hold(TypeControl::btnUse_3, true);
    const bool finished = Drive({{0, 10}, {0, 50}}, 40);
    Hold(TypeControl::btnUse_3, false);
    ReleaseKeys();
    EXPECT_TRUE(finished);
    std::cout << "[ campaign ] level 10 finished in " << building()->GetTimeLevel() << " s, the crane at z "
              << CorePos().z << std::endl;
    ASSERT_TRUE(ResultsShown()) << "the car stands at " << CorePos().x << ", " << CorePos().y << ", " << CorePos().z;
    EXPECT_EQ(mission()->GetBeamCountCur(), 1);
    EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::LvlComplete(10)), 1);
    EXPECT_GT(PlayerPrefsSafe::GetInt(std::string(keys::plCoins)), coins0);
}

// Without the grip the ore only gets pushed, and it drops between the rails.
TEST_F(MechanicalLevels, Level10PushedOreFallsIntoTheGap) {
    StartMap("campaign", 10);
    Frames(2);
    LoadShopMachine("M_4");
    GameObject* ore = LevelObject("Iron_ore");
    ASSERT_NE(ore, nullptr);
    PressPlay();
    Drive({{0, 10}, {0, 50}}, 14);
    ReleaseKeys();
    EXPECT_LT(ore->transform()->position().y, -2.0f) << "the ore fell into the gap";
    EXPECT_FALSE(ResultsShown());
}
