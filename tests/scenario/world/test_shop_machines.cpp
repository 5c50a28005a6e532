// The shop's ready-made machines, each proven on a campaign level the way a player gets it: bought ("buyMech_i"
// is 1), copied into the player's machines as the game scene starts, picked in the save/load panel and loaded
// through its button, then driven to the results panel; the completion count, the best time and the coins are
// checked. The files themselves are built in the editor by ShopMachines.DISABLED_WriteTheShopFiles, block by
// block as a player would; run it with --gtest_also_run_disabled_tests after changing a machine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/blocks/BlockControl.h"
#include "game/construction/Collaborators.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/persistence/SaveCellButton.h"
#include "game/persistence/SaveLoadData.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kLevelYaw = -45;  // degrees; the levels' own frame is turned by this (see test_campaign.cpp)

std::vector<Vec2> Turned(const std::vector<Vec2>& route) {
    const float a = kLevelYaw * engine::Mathf::Deg2Rad;
    std::vector<Vec2> out;
    for (const Vec2& p : route) out.emplace_back(p.x * std::cos(a) + p.y * std::sin(a), -p.x * std::sin(a) + p.y * std::cos(a));
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ShopMachines;

// One machine of the shop: how it is built on the car of the campaign, and the level it is proven on.
struct ShopMachine {
    int shopIndex;      // "M_" + (shopIndex + 1)
    const char* wheel;  // the car's four wheels
    std::function<bool(ShopMachines&)> extras;  // what the machine adds to the car
    int level;
    std::vector<Vec2> route;  // in the level's own frame
    float timeout;            // seconds of driving
};

class ShopMachines : public LevelScene {
protected:
    int Coins() const { return PlayerPrefsSafe::GetInt(std::string(keys::plCoins)); }
    GameObject* Under(GameObject* root, const std::string& path) const {
        engine::Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    void Press(GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->activeInHierarchy()) << go->name << " is shown";
        auto* b = go->GetComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << go->name;
        b->Press();
        Frames(1);
    }
    GameObject* CellOf(const std::string& name) const {
        engine::Transform* content = ui()->saveLoadBlocks.CellsSaveContent->transform();
        for (int i = 0; i < content->childCount(); ++i) {
            GameObject* c = content->GetChild(i)->gameObject();
            auto* button = c->GetComponent<SaveCellButton>();
            if (c->activeSelf() && !c->IsMarkedForDestroy() && button && button->nameBlock == name) return c;
        }
        return nullptr;
    }

    void Prove(const ShopMachine& m);
};

// Forward and back on the arrow keys for the wheels, left and right for the hinge: as the campaign's car.
const ShopMachine kMachines[] = {
    // M_1, the buggy: the big wheels and a wedge for a nose; up the hill to the plateau.
    {0, "Motor_wheel",
     [](ShopMachines& s) {
         return s.On("Wooden_wedge", s.Centre(3) + Vec3(0, 0, 0.49f), {0, 0, 1}) != nullptr;
     },
     5, {{0, 10}, {0, 18}, {0, 46}, {0, 54}}, 90},
    // M_2, the ram truck: a metal block with an armour plate ahead of the front axle, a metal load on the back;
    // heavy and slow, along the road to the flag.
    {1, "Motor_wheel",
     [](ShopMachines& s) {
         ConnectionPoints* ram = s.On("Metal_block", s.Centre(3) + Vec3(0, 0, 0.49f), {0, 0, 1});
         if (!ram) return false;
         return s.On("Armour_plate", ram->correctPos->position() + Vec3(0, 0, 0.49f), {0, 0, 1}) &&
                s.On("Metal_block", s.Centre(1) + Vec3(0, 0.49f, 0), {0, 1, 0});
     },
     0, {{0, 12}, {-4.5f, 20}, {-4.5f, 27}, {0, 36}, {0, 46}}, 90},
    // M_3, the cannon tank: the cannon on the cabin, armour on the back.
    {2, "Motor_wheel_half",
     [](ShopMachines& s) {
         // On a top face the barrel lies along the machine, pointing ahead.
         return s.On("Cannon", s.Centre(0) + Vec3(0, 0.49f, 0), {0, 1, 0}) &&
                s.On("Armour_plate", s.Centre(1) - Vec3(0, 0, 0.49f), {0, 0, -1});
     },
     0, {{0, 12}, {-4.5f, 20}, {-4.5f, 27}, {0, 36}, {0, 46}}, 60},
    // M_7, the flame cart: the flamethrower on the front of the front block, its nozzle ahead.
    {6, "Motor_wheel_half",
     [](ShopMachines& s) { return s.On("Flamethrower", s.Centre(3) + Vec3(0, 0, 0.49f), {0, 0, 1}) != nullptr; },
     1, {{0, 14}, {0, 22}, {5, 36}, {5, 50}, {0, 62}, {0, 78}}, 90},
};

std::filesystem::path ShopFile(int shopIndex) {
    return std::filesystem::path(RIGSMITH_RESOURCES_DIR) / SaveLoadData::kShopMachines /
           (MachineNames::ReadyMadeName(shopIndex) + ".json");
}

void ShopMachines::Prove(const ShopMachine& m) {
    const std::string name = MachineNames::ReadyMadeName(m.shopIndex);
    StartMap("campaign", m.level);
    // The shipped file as the loader checks it, against the real templates.
    std::string error;
    const auto record = SaveArrVehicle::FromJson(ReadFile(ShopFile(m.shopIndex)), &error);
    ASSERT_TRUE(record) << name << ": " << error;
    const auto fault = CheckMachine(*record, &SaveLoadData::TemplateInfo);
    ASSERT_FALSE(fault) << name << ": " << fault->detail;

    // Bought in the shop, then the game scene starts again, as the menu's play button starts it.
    ASSERT_FALSE(SaveLoadData::FileExists(name));
    PlayerPrefsSafe::SetInt(keys::BuyMech(m.shopIndex), 1);
    engine::SceneManager::LoadScene("Map");
    Frames(3);
    ASSERT_NE(building(), nullptr);
    ASSERT_TRUE(SaveLoadData::FileExists(name)) << "the bought machine was copied in at start";
    ASSERT_EQ(building()->listBlocks.size(), 1u) << "the level starts with the core alone";

    // Picked in the save/load panel and loaded.
    Press(Under(GameObject::Find("GameRoot"), "Canvas/buttonsSaveDel/ButtonSave"));
    Seconds(SaveLoadData::kListDelay + 0.1f);
    GameObject* cell = CellOf(name);
    ASSERT_NE(cell, nullptr) << name << " is listed";
    const Vec2 at = cell->GetComponent<engine::RectTransform>()->GetWorldRect().center();
    engine::Input::InjectPointer(engine::PointerAction::Down, at);
    Frames(1);
    engine::Input::InjectPointer(engine::PointerAction::Up, at);
    Frames(1);
    ASSERT_EQ(ui()->saveLoadBlocks.InputNameSave->text(), name);
    Press(Under(ui()->saveLoadBlocks.panelSaveLoad.Get(), "ButtonLoadMachine"));
    for (int i = 0; i < 600 && data()->GetRebuilding(); ++i) Frames(1);
    ASSERT_FALSE(data()->GetRebuilding());
    Frames(2);
    ASSERT_EQ(building()->listBlocks.size(), static_cast<size_t>(record->totalBlock));
    for (size_t i = 1; i < building()->listBlocks.size(); ++i)
        EXPECT_EQ(building()->listBlocks[i]->gameObject()->name, record->nameBlock[i]);

    const int coins0 = Coins();
    PressPlay();
    ASSERT_TRUE(Drive(Turned(m.route), m.timeout)) << name << " did not finish level " << m.level << "; it stands at "
                                                   << CorePos().x << ", " << CorePos().y << ", " << CorePos().z;
    const float time = building()->GetTimeLevel();
    std::cout << "[ shop ] " << name << " finished level " << m.level << " in " << time << " s" << std::endl;
    RecordProperty(name + "_level_" + std::to_string(m.level) + "_seconds", std::to_string(time));
    EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::LvlComplete(m.level)), 1);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(keys::TimeLvel(m.level)), time);
    EXPECT_EQ(Coins(), coins0 + 10);
    EXPECT_EQ(ui()->PanelCompleteLevel->transform()->GetChild(2)->gameObject()->GetComponent<engine::Text>()->text,
              "10");
}

}  // namespace

TEST_F(ShopMachines, BuggyClearsLevel5) { Prove(kMachines[0]); }
TEST_F(ShopMachines, RamTruckClearsLevel0) { Prove(kMachines[1]); }
TEST_F(ShopMachines, CannonTankClearsLevel0) { Prove(kMachines[2]); }
TEST_F(ShopMachines, FlameCartClearsLevel1) { Prove(kMachines[3]); }

// Rebuilds the shop's files from the editor: each machine put together on the cabin through the palette, its
// record taken as the save button takes it, and written into the resource folder.
TEST_F(ShopMachines, DISABLED_WriteTheShopFiles) {
    for (const ShopMachine& m : kMachines) {
        WriteBuiltMachine(ShopFile(m.shopIndex).string(), [&] { return BuildCar(m.wheel) && m.extras(*this); });
        if (HasFatalFailure()) return;
    }
}
