// The fixture's shop-machine loading, apart from the rest: the UI toolkit's headers and the 3D text's do not
// go into one file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/persistence/SaveLoadData.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace engine;
using namespace game;

SaveLoadData* LevelScene::data() const { return building()->GetComponent<SaveLoadData>(); }

// A failed assertion leaves only this function; the caller runs on unless it checks for the
// failure. The frame at the end lets the press take effect before the caller looks.
void LevelScene::Press(GameObject* go) {
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->activeInHierarchy()) << go->name << " is shown";
    auto* button = go->GetComponent<Button>();
    ASSERT_NE(button, nullptr) << go->name;
    button->Press();
    Frames(1);
}

void LevelScene::LoadShopMachine(const std::string& name) {
    std::string path = SaveLoadData::kShopMachines;  // appended, not concatenated: a false GCC warning
    path += '/';
    path += name;
    const auto text = Resources::LoadText(path);
    ASSERT_TRUE(text) << path;
    LoadMachineText(*text, path);
}

void LevelScene::LoadMachineFile(const std::string& path) {
    // Binary mode hands the parser the file's bytes without newline translation.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    LoadMachineText(text.str(), path);
}

// The record is parsed, checked and stored as "Mine" before the interface is touched, so a bad
// document fails with its own message and not as a puzzling load. The panel is then opened, the
// name typed and the load button pressed.
void LevelScene::LoadMachineText(const std::string& text, const std::string& what) {
    std::string error;
    const auto record = SaveArrVehicle::FromJson(text, &error);
    ASSERT_TRUE(record) << what << ": " << error;
    const auto fault = CheckMachine(*record, &SaveLoadData::TemplateInfo);
    ASSERT_FALSE(fault) << what << ": " << fault->detail;
    ASSERT_TRUE(SaveLoadData::SaveArrData(*record, "Mine"));
    // Gives null for a missing root or path, which Press then reports as a test failure.
    auto under = [](GameObject* root, const std::string& at) -> GameObject* {
        Transform* t = root ? root->transform()->Find(at) : nullptr;
        return t ? t->gameObject() : nullptr;
    };
    static const std::string kSaveButton = "Canvas/buttonsSaveDel/ButtonSave";  // named: a false GCC warning
    Press(under(GameObject::Find("GameRoot"), kSaveButton));
    InputField* field = ui()->saveLoadBlocks.InputNameSave.Get();
    ASSERT_NE(field, nullptr);
    // Tapping the middle of the field comes before the typing, so that the text has a field to go
    // to. Down and up each get their own frame.
    const Vec2 at = field->GetComponent<RectTransform>()->GetWorldRect().center();
    Input::InjectPointer(PointerAction::Down, at);
    Frames(1);
    Input::InjectPointer(PointerAction::Up, at);
    Frames(1);
    Input::InjectText("Mine");
    Frames(1);
    Press(under(ui()->saveLoadBlocks.panelSaveLoad.Get(), "ButtonLoadMachine"));
    auto* data = building()->GetComponent<SaveLoadData>();
    ASSERT_NE(data, nullptr);
    // Rebuilding spans several frames, so it is polled, for at most 600 frames; the assertion
    // after the loop tells a finished rebuild from one that ran out of frames.
    for (int i = 0; i < 600 && data->GetRebuilding(); ++i) Frames(1);
    ASSERT_FALSE(data->GetRebuilding());
    Frames(2);
    // Compares with the count in the record, which catches blocks dropped or doubled during the
    // rebuild.
    ASSERT_EQ(building()->listBlocks.size(), static_cast<size_t>(record->totalBlock));
}

void LevelScene::WriteBuiltMachine(const std::string& file, const std::function<bool()>& build) {
    SCOPED_TRACE(file);
    // BuildCar accepts exactly four wheels, so those of a machine built earlier in the same test
    // must go first.
    wheels.clear();
    StartMap("campaign", 1);
    ASSERT_TRUE(build());
    const SaveArrVehicle record = data()->BuildRecord();
    const auto fault = CheckMachine(record, &SaveLoadData::TemplateInfo);
    // A failed check returns before the file is opened, so an existing machine file keeps its
    // contents.
    ASSERT_FALSE(fault) << fault->detail;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << record.ToJson();
    std::cout << file << ": " << record.totalBlock << " blocks" << std::endl;
    // Ends the scene here so that one test can write several machines in a row, each from a fresh
    // StartMap.
    TearDown();
}
