#pragma once
// The "Map" scene with a machine on its core and the save/load panel driven through its buttons, for the
// preview pictures a save and a level start leave in the data folder.
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Input.h"
#include "engine/render/Png.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/persistence/SaveLoadData.h"
#include "game/persistence/ScreenshotHelder.h"
#include "tests/scenario/construction/MapFixture.h"

struct PreviewScene : MapScene {
    game::UIgame::SaveLoadBlocks& panel() const { return ui()->saveLoadBlocks; }
    engine::GameObject* Under(engine::GameObject* root, const std::string& path) const {
        engine::Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    engine::GameObject* PanelChild(const std::string& path) const { return Under(panel().panelSaveLoad.Get(), path); }
    game::ScreenshotHelder* helper() const { return dynamic_cast<game::ScreenshotHelder*>(game::ScreenshotHelderApi::scr.Get()); }

    void Press(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->activeInHierarchy()) << go->name << " is shown";
        auto* b = go->GetComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << go->name;
        b->Press();
        Frames(1);
    }
    void OpenPanel() {
        Press(Under(engine::GameObject::Find("GameRoot"), "Canvas/buttonsSaveDel/ButtonSave"));
        ASSERT_TRUE(panel().panelSaveLoad->activeSelf());
    }
    // Types the name into the field as the player does and presses the save button.
    void SaveAs(const std::string& name) {
        engine::InputField* field = panel().InputNameSave.Get();
        ASSERT_NE(field, nullptr);
        field->SetText("");
        Frames(1);
        const engine::Vec2 at = field->gameObject()->GetComponent<engine::RectTransform>()->GetWorldRect().center();
        engine::Input::InjectPointer(engine::PointerAction::Down, at);
        Frames(1);
        engine::Input::InjectPointer(engine::PointerAction::Up, at);
        Frames(1);
        ASSERT_TRUE(field->isFocused());
        engine::Input::InjectText(name);
        Frames(1);
        Press(PanelChild("ButtonSaveMachine"));
    }
    // A wooden block on top of the core and a wheel on its right.
    void BuildMachine() {
        ASSERT_NE(PlaceBlock("Small_wooden_block", {0.0f, 0.49f, 0.0f}), nullptr);
        ASSERT_NE(PlaceBlock("Motor_wheel", {0.49f, 0.0f, 0.0f}), nullptr);
    }
    static std::optional<engine::PixelImage> ReadPng(const std::string& path) {
        auto bytes = engine::AtomicFile::Read(path);
        if (!bytes) return std::nullopt;
        return engine::Png::Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    }
};
