// How the real "Map" scene is put together: every label follows the language, the scene's Localization has an
// object of its own, touches on the on-screen controls leave the camera stick alone, and a test leaves no data
// folder behind.
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/input/CameraOrbit.h"
#include "game/input/VirtualJoystick.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationText.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct MapSetup : MapScene {
    static Vec2 CentreOf(const GameObject* go) { return go->GetComponent<RectTransform>()->GetWorldRect().center(); }
    void Click(const GameObject* go) {
        const Vec2 at = CentreOf(go);
        Input::InjectPointer(PointerAction::Down, at);
        Frames(1);
        Input::InjectPointer(PointerAction::Up, at);
        Frames(1);
    }
    // Every text label of the scene, shown or not.
    static std::vector<Text*> AllTexts() {
        std::vector<Text*> out;
        for (GameObject* root : SceneManager::GetActiveScene()->roots())
            for (Text* t : root->GetComponentsInChildren<Text>(true)) out.push_back(t);
        return out;
    }
    // A label of figures and signs ("00:00", "3", an arrow) reads the same in every language; letters of a
    // Latin, Cyrillic or Japanese script make it a word.
    static bool HasWords(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            const auto b = static_cast<unsigned char>(s[i]);
            const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            i += extra + 1;
            if ((cp < 0x80 && std::isalpha(static_cast<int>(cp))) || (cp >= 0xC0 && cp < 0x250 && cp != 0xD7 && cp != 0xF7) || (cp >= 0x400 && cp < 0x530) ||
                (cp >= 0x3040 && cp < 0xA000))
                return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(MapSetup, EveryLabelComesFromTheTextResourceInTheChosenLanguage) {
    StartMap("sandbox", "ja");
    ASSERT_EQ(game::LocalizationText::GetLanguage(), "JA");
    // A block selected and its settings page opened, so the settings title is written too.
    game::ConnectionPoints* block = PlaceBlock("Wooden_block", {0.0f, 0.49f, 0.0f});
    ASSERT_NE(block, nullptr);
    Tap(block->transform()->position() + Vec3(0.0f, 0.49f, 0.0f));
    ASSERT_TRUE(ui()->PanelEditBlock->activeInHierarchy()) << "the tap selects the block";
    GameObject* settings = GameObject::Find("ButtonSettings");
    ASSERT_NE(settings, nullptr);
    Click(settings);
    ASSERT_TRUE(ui()->PanelBlockSetting->activeInHierarchy());

    std::set<std::string> japanese;
    for (const auto& [key, text] : game::LocalizationText::GetContent()) japanese.insert(text);
    size_t checked = 0;
    for (Text* t : AllTexts()) {
        // The frame counter is a number and its unit.
        if (!HasWords(t->text) || t->gameObject()->name == "TextFPS") continue;
        ++checked;
        EXPECT_TRUE(japanese.count(t->text)) << t->gameObject()->name << " shows \"" << t->text << "\"";
    }
    EXPECT_GE(checked, 8u);
    Transform* save = ui()->buttonsSaveDel->transform()->Find("ButtonSave/Label");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->GetComponent<Text>()->text, game::LocalizationText::GetText("text_btn_save"));
    EXPECT_EQ(ui()->TextSettingBlockName->text, game::LocalizationText::GetText("block_Wooden_block"));
    EXPECT_NE(ui()->TextSettingBlockName->text, "Wooden block");
}

TEST_F(MapSetup, LocalizationHasAnObjectOfItsOwn) {
    StartMap("sandbox");
    game::Localization* loc = game::Localization::localization.Get();
    ASSERT_NE(loc, nullptr);
    EXPECT_NE(loc->gameObject(), building()->gameObject());
    EXPECT_EQ(loc->gameObject()->components().size(), 1u) << "nothing else lives on its object";
    EXPECT_EQ(loc->transform()->childCount(), 0);

    // A Localization that survives into the next "Map" (as one kept across scenes would) gives way to the new
    // scene's own, which fills that scene's labels; neither takes anything else with it.
    Destroy(loc);
    Frames(1);
    GameObject* kept;
    {
        Runtime::ConstructionScope scope;
        kept = GameObject::Create("KeptLocalization");
        kept->AddComponent<game::Localization>()->menu = false;
    }
    DontDestroyOnLoad(kept);
    Frames(1);
    ASSERT_EQ(game::Localization::localization.Get(), kept->GetComponent<game::Localization>());
    SceneManager::LoadScene("Map");
    Frames(3);
    ASSERT_NE(game::Localization::localization.Get(), nullptr);
    EXPECT_NE(game::Localization::localization->gameObject(), kept) << "the scene's own holds the slot";
    EXPECT_EQ(kept->GetComponent<game::Localization>(), nullptr);
    ASSERT_NE(building(), nullptr) << "the game root lives on";
    ASSERT_NE(ui(), nullptr);
    EXPECT_FALSE(building()->listBlocks.empty());
    EXPECT_EQ(GameObject::Find("GameRoot"), building()->gameObject());
}

TEST_F(MapSetup, ATestLeavesNoDataFolderBehind) {
    StartMap("sandbox");
    const std::string dir = DataFolder::Path();
    ASSERT_TRUE(fs::is_directory(dir));
    EXPECT_NE(fs::path(dir).filename().string().find("rigsmith-data-"), std::string::npos);
    MapScene::TearDown();
    EXPECT_FALSE(fs::exists(dir));
}

// In play, one finger holds Forward while another drags the camera stick: the camera turns and does not zoom,
// and once that finger lifts the next drag turns it again. Two fingers on the free screen still pinch.
TEST_F(MapSetup, HoldingADriveButtonLeavesTheCameraStickAndThePinchAlone) {
    StartMap("sandbox");
    auto* orbit = building()->GetComponent<game::CameraOrbit>();
    ASSERT_NE(orbit, nullptr);
    orbit->SetEnabled(true);  // the fixture's fixed view switched it off
    PressSpace();
    Seconds(1.0f);
    ASSERT_TRUE(building()->GetPlayGame());
    game::ButtonControl* input = game::ButtonControl::scr.Get();
    ASSERT_NE(input, nullptr);
    game::ButtonInput* forward = input->ButtonUse[0].Get();
    game::VirtualJoystick* stick = input->RotationJoystick.Get();
    ASSERT_TRUE(forward && stick);
    ASSERT_TRUE(forward->gameObject()->activeInHierarchy() && stick->gameObject()->activeInHierarchy());
    const Vec2 fwd = CentreOf(forward->gameObject());
    const Vec2 pad = CentreOf(stick->gameObject());
    Frames(30);  // the camera settles at its distance

    Input::InjectTouch(0, TouchAction::Down, fwd);
    Frames(1);
    ASSERT_EQ(forward->GetInput(), 1);

    // Dragged left, away from the held button: a pinch would read the fingers moving apart as a zoom.
    auto drag = [&](int finger) {
        const float yaw = orbit->camAngleX;
        const float distance = orbit->currentDistance;
        Vec2 at = pad;
        Input::InjectTouch(finger, TouchAction::Down, at);
        Frames(1);
        for (int i = 0; i < 4; ++i) {
            at.x -= 20;
            Input::InjectTouch(finger, TouchAction::Move, at);
            Frames(1);
        }
        EXPECT_FALSE(stick->blockRot);
        Input::InjectTouch(finger, TouchAction::Up, at);
        Frames(1);
        EXPECT_LT(orbit->camAngleX, yaw - 1.0f) << "the camera turns left";
        EXPECT_FLOAT_EQ(orbit->currentDistance, distance) << "no zoom";
    };
    {
        SCOPED_TRACE("first drag");
        drag(1);
    }
    {
        SCOPED_TRACE("the next drag");
        drag(2);
    }
    EXPECT_EQ(forward->GetInput(), 1) << "Forward is still held";
    EXPECT_EQ(stick->touchNumber, 0);

    // Two fingers on the free screen beside the held button: they pinch (apart: nearer).
    Vec2 a{500, 450}, b{700, 450};
    for (Vec2 p : {a, b})
        for (const RaycastResult& r : EventSystem::Get().RaycastAll(p)) ASSERT_FALSE(r.isUi) << r.gameObject->name;
    const float distance = orbit->currentDistance;
    Input::InjectTouch(3, TouchAction::Down, a);
    Input::InjectTouch(4, TouchAction::Down, b);
    Frames(1);
    for (int i = 0; i < 3; ++i) {
        a.x -= 10;
        b.x += 10;
        Input::InjectTouch(3, TouchAction::Move, a);
        Input::InjectTouch(4, TouchAction::Move, b);
        Frames(1);
    }
    EXPECT_LT(orbit->currentDistance, distance - 0.3f);
    for (int f : {3, 4, 0}) Input::InjectTouch(f, TouchAction::Up, f == 0 ? fwd : (f == 3 ? a : b));
    Frames(2);
    EXPECT_EQ(forward->GetInput(), 0);
    EXPECT_FALSE(stick->blockRot);
}
