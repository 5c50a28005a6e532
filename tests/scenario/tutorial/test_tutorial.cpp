// The first level's tutorial in the real "Map" scene, headless, from a fresh data folder: the whole of it played
// through the screen's own sticks, palette, buttons and name field; the thresholds of the camera steps; the editor
// held back while the car is built; the save step waiting for the machine file itself; the other levels and the
// sandbox untouched.
#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/input/ButtonControl.h"
#include "game/input/CameraOrbit.h"
#include "game/input/VirtualJoystick.h"
#include "game/localization/Localization.h"
#include "game/persistence/SaveLoadData.h"
#include "tests/scenario/tutorial/TutorialFixture.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

std::string TutorialText(const char* key) { return Localization::GameText(&Localization::text_tutorial, key); }
std::string Expected(int phase, int step, const char* key) {
    return TutorialText("text_tutorial_step") + " " + std::to_string(phase) + "." + std::to_string(step) + ": " +
           TutorialText(key);
}

bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

using Tutorials = TutorialScene;

}  // namespace

TEST_F(Tutorials, AFreshPlayerBuildsTheCarOnTheMarkersSavesItAndStartsPlaying) {
    StartTutorial();
    Tutorial* t = tutorial();
    ASSERT_TRUE(t->enabled());
    EXPECT_TRUE(Shown(t->PanelTutorial));
    EXPECT_FALSE(building()->enabled()) << "no editing while the camera is taught";
    EXPECT_FALSE(Shown(ui()->PanelBlocks));
    EXPECT_FALSE(Shown(ui()->buttonsSaveDel));
    EXPECT_FALSE(ui()->buttonPlay->gameObject()->activeInHierarchy());
    EXPECT_FALSE(ButtonControl::scr->MoveJoystick->gameObject()->activeInHierarchy());
    EXPECT_EQ(Caption(), Expected(1, 1, "text_tutorial_h_cam_control"));
    EXPECT_TRUE(Shown(t->StepsCameraControl[0]));
    EXPECT_EQ(TutorialText("text_tutorial_step"), "Step") << "the stored language of a fresh folder";

    CameraPhase();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Caption(), Expected(2, 1, "text_tutorial_building"));
    EXPECT_TRUE(building()->enabled());
    ConstructionPhase();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Caption(), Expected(3, 1, "text_tutorial_save"));
    // Every block stands on its marker, as the editor snapped it.
    std::vector<std::pair<std::string, Vec3>> car;
    for (auto& ref : building()->listBlocks) car.emplace_back(ref->gameObject()->name, ref->transform()->position());
    SavingPhase("Tutorial_car");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Caption(), Expected(3, 5, "text_tutorial_start_game"));
    Click(ui()->buttonPlay->gameObject());
    ASSERT_FALSE(HasFatalFailure());
    Seconds(1.0f);

    EXPECT_FALSE(t->enabled()) << "the tutorial is switched off";
    EXPECT_FALSE(Shown(t->PanelTutorial));
    EXPECT_TRUE(building()->GetPlayGame()) << "the play button started the game as usual";
    const fs::path file = SaveLoadData::GetFilepath("Tutorial_car");
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::path(file).parent_path().parent_path(), fs::path(dataDir));
    EXPECT_GT(fs::file_size(SaveLoadData::GetFilepathScreen("Tutorial_car")), 0u) << "the preview picture";
    std::optional<SaveArrVehicle> saved = SaveLoadData::LoadArrData("Tutorial_car");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->totalBlock, 11);
    for (size_t i = 0; i < car.size(); ++i) {
        EXPECT_EQ(saved->nameBlock[i], car[i].first) << i;
        EXPECT_LT(Distance(saved->pos[i], car[i].second), 1e-3f) << i;
    }
}

TEST_F(Tutorials, CameraStepsCountOnlyTheirOwnMovement) {
    StartTutorial();
    Tutorial* t = tutorial();
    GameObject* turn = ButtonControl::scr->RotationJoystick->gameObject();
    DragStick(turn, {0, 30}, 60, 6);
    EXPECT_EQ(t->idStep, 0) << "tilting never finishes the turning step";
    EXPECT_EQ(t->stepValue, 0.0f);
    DragStick(turn, {-20, 0}, 30, 10);
    ASSERT_EQ(t->idStep, 1);
    DragStick(turn, {-20, 0}, 40, 10);
    EXPECT_EQ(t->idStep, 1) << "turning never finishes the tilting step";
    DragStick(turn, {0, 30}, 30, 6);
    ASSERT_EQ(t->idStep, 2);
    EXPECT_EQ(Caption(), Expected(1, 3, "text_tutorial_cam_zoom"));
    // A wheel notch zooms by half a metre: six notches are exactly 3, which is not more than 3.
    const float start = t->stepValue;
    for (int i = 0; i < 6; ++i) {
        Input::InjectWheel(1);
        Frames(1);
    }
    Frames(1);  // the tutorial may look before the camera moved in that frame
    ASSERT_FLOAT_EQ(start - building()->GetComponent<CameraOrbit>()->GetCurDistanse(), 3.0f);
    EXPECT_EQ(t->idStep, 2);
    Input::InjectWheel(0.02f);  // another hundredth of a metre
    Frames(2);
    EXPECT_EQ(t->idStep, 3);
    EXPECT_TRUE(ButtonControl::scr->MoveJoystick->gameObject()->activeInHierarchy());
    HoldMoveStick(10);
    EXPECT_EQ(t->idStep, 3) << "half a pan";
    HoldMoveStick(15);
    EXPECT_EQ(t->idTutorial, 1);
}

TEST_F(Tutorials, WhileTheCarIsBuiltTheEditorTakesOnlyTheRightBlockOnTheRightSpot) {
    StartTutorial();
    CameraPhase();
    ASSERT_FALSE(HasFatalFailure());
    Tutorial* t = tutorial();
    ASSERT_EQ(t->idStep, 0);
    const Vec3 cabin = core()->transform()->position();
    EXPECT_FLOAT_EQ(cabin.y, 0.5f) << "lifted half a step, so the wheels will clear the ground";

    // The wrong template on the right spot, the right template 0.7 from it (the cabin's top): both removed.
    EXPECT_EQ(PlaceOnMarker("Wooden_block", 0, 0), nullptr);
    EXPECT_TRUE(lastPlaceable) << "the editor would have installed it";
    EXPECT_EQ(building()->listBlocks.size(), 1u) << "the tutorial took it away in the same frame";
    Frames(1);
    EXPECT_FALSE(lastMade) << "and destroyed it";
    EXPECT_EQ(DragFromPalette("Small_wooden_block", cabin + Vec3(0, 0.47f, 0), {0, 1, 0}), nullptr);
    EXPECT_TRUE(lastPlaceable);
    EXPECT_EQ(building()->listBlocks.size(), 1u);
    EXPECT_TRUE(Marker(0, 0)->activeInHierarchy());
    EXPECT_FALSE(Marker(0, 1)->activeInHierarchy());
    ASSERT_NE(PlaceOnMarker("Small_wooden_block", 0, 0), nullptr);
    Frames(1);
    ASSERT_EQ(building()->listBlocks.size(), 2u);
    EXPECT_FALSE(Marker(0, 0)->activeInHierarchy());
    EXPECT_TRUE(Marker(0, 1)->activeInHierarchy()) << "the next marker lights up";

    // A tap on a placed block selects it; the tutorial lets it go in the same frame.
    LookFrom(cabin + Vec3(6, 4, 3), cabin);
    pointer = ScreenOf(building()->listBlocks[1]->correctPos->position() + Vec3(0, 0.49f, 0));
    Input::InjectPointer(PointerAction::Down, pointer);
    Frames(1);
    EXPECT_FALSE(building()->GetEditingBlock());
    EXPECT_FALSE(Shown(ui()->PanelEditBlock));
    Input::InjectPointer(PointerAction::Up, pointer);
    Frames(1);

    ASSERT_NE(PlaceOnMarker("Small_wooden_block", 0, 1), nullptr);
    Frames(1);
    ASSERT_EQ(t->idStep, 1);
    EXPECT_EQ(Caption(), Expected(2, 2, "text_tutorial_change_block_type"));
    EXPECT_FALSE(building()->enabled());
    EXPECT_EQ(DragFromPalette("Small_wooden_block", cabin + Vec3(0, 0.47f, 0), {0, 1, 0}), nullptr);
    EXPECT_FALSE(lastMade) << "the editor ignores the pointer";
    Transform* tabs = ui()->TypeBlocksContent.Get();
    Click(tabs->GetChild(3)->gameObject());  // weaponry
    EXPECT_EQ(ui()->GetCurrentBlockType(), 0) << "held on the structural tab";
    EXPECT_EQ(t->idStep, 1);
    Click(tabs->GetChild(1)->gameObject());  // locomotion
    EXPECT_EQ(t->idStep, 2);
    EXPECT_EQ(ui()->GetCurrentBlockType(), 1);
    EXPECT_TRUE(building()->enabled());
    EXPECT_TRUE(Marker(1, 0)->activeInHierarchy());
}

TEST_F(Tutorials, TheSaveStepWaitsForTheMachineFile) {
    StartTutorial();
    CameraPhase();
    ASSERT_FALSE(HasFatalFailure());
    ConstructionPhase();
    ASSERT_FALSE(HasFatalFailure());
    Tutorial* t = tutorial();
    auto* data = building()->GetComponent<SaveLoadData>();
    InputField* field = ui()->saveLoadBlocks.InputNameSave.Get();
    GameObject* save = Under("Canvas/panelSaveLoad/ButtonSaveMachine");
    auto retype = [&](const std::string& name) {
        field->SetText("");
        Frames(1);
        Type(name);
        Frames(1);
    };

    // Closed before it was saved: back to the start of the phase.
    Click(Under("Canvas/buttonsSaveDel/ButtonSave"));
    retype("Early");
    ASSERT_EQ(t->idStep, 2);
    Click(Under("Canvas/panelSaveLoad/ButtonClosePanel"));
    EXPECT_EQ(t->idStep, 0);
    EXPECT_EQ(Caption(), Expected(3, 1, "text_tutorial_save"));
    EXPECT_TRUE(Shown(t->StepsSaveMechanism[0]));
    EXPECT_FALSE(Shown(t->StepsSaveMechanism[2]));
    Click(Under("Canvas/buttonsSaveDel/ButtonSave"));
    ASSERT_EQ(t->idStep, 2) << "open again, with the name still in the field";

    // A reserved name is refused; a taken one asks first; a folder that cannot be written to fails. None of them
    // wrote a file, so none finishes the step.
    retype("M_3");
    Click(save);
    EXPECT_EQ(t->idStep, 2) << "refused";
    EXPECT_FALSE(fs::exists(SaveLoadData::GetFilepath("M_3")));
    fs::create_directories(SaveLoadData::GetDirectory());
    std::ofstream(SaveLoadData::GetFilepath("Taken")) << "{}";
    retype("Taken");
    Click(save);
    EXPECT_TRUE(Shown(ui()->saveLoadBlocks.ConfirmationPanel)) << "the overwrite question";
    EXPECT_EQ(t->idStep, 2) << "the question is still open";
    Click(Under("Canvas/panelSaveLoad/ConfirmationPanel/Box/ButtonNo"));
    EXPECT_EQ(t->idStep, 2) << "answered no";
    EXPECT_EQ(data->GetSavesWritten(), 0);
    const fs::path blocked = SaveLoadData::GetFilepath("Blocked");
    fs::create_directories(blocked);  // a folder where the file would go: the write fails
    retype("Blocked");
    Click(save);
    EXPECT_EQ(t->idStep, 2) << "the write failed";
    EXPECT_EQ(data->GetSavesWritten(), 0);

    // Yes to the question writes the file, and only that moves the tutorial on.
    retype("Taken");
    Click(save);
    Click(Under("Canvas/panelSaveLoad/ConfirmationPanel/Box/ButtonYes"));
    Frames(1);
    EXPECT_EQ(data->GetSavesWritten(), 1);
    EXPECT_EQ(t->idStep, 3);
    EXPECT_EQ(Caption(), Expected(3, 4, "text_tutorial_close_save_panel"));
    EXPECT_GT(fs::file_size(SaveLoadData::GetFilepath("Taken")), 2u) << "the car is in the file now";
}

TEST_F(Tutorials, OnlyTheFirstCampaignLevelRunsIt) {
    struct Row {
        const char* mode;
        int level;
    };
    withTutorial = true;
    for (const Row& r : {Row{"campaign", 1}, Row{"sandbox", -1}}) {
        SCOPED_TRACE(std::string(r.mode) + " " + std::to_string(r.level));
        StartMap(r.mode, r.level);
        Frames(2);
        ASSERT_NE(tutorial(), nullptr);
        EXPECT_FALSE(tutorial()->enabled());
        EXPECT_FALSE(Shown(tutorial()->PanelTutorial));
        EXPECT_TRUE(building()->enabled());
        EXPECT_TRUE(Shown(ui()->PanelBlocks));
        EXPECT_TRUE(Shown(ui()->buttonsSaveDel));
        EXPECT_FLOAT_EQ(core()->transform()->position().y, 0.0f) << "the cabin stands where the scene has it";
        TearDown();
    }
}
