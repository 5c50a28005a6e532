/*
 * Teaches the first level in three phases, camera, construction and saving, tracked by idTutorial
 * (0 to 2) and idStep. LateUpdate calls the phase methods in that order and each returns unless it
 * is its turn, so a finished phase hands over within the same frame. A step counts as newly
 * entered while its hint panel is inactive, and its set-up work runs then. Steps advance on
 * joystick input, the state of the block list and the save panel, while button handlers help move
 * the saving phase along and finally end the tutorial.
 */
#include "game/ui/Tutorial.h"

#include <cmath>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/construction/Building.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/input/CameraOrbit.h"
#include "game/input/VirtualJoystick.h"
#include "game/localization/Localization.h"
#include "game/ui/MachineListApi.h"
#include "game/ui/UIgame.h"

namespace game {

using namespace engine;

namespace {
constexpr const char* kTag = "Tutorial";

// Text k of text_tutorial, by its key.
constexpr const char* kTextKeys[] = {
    "text_tutorial_step",       "text_tutorial_h_cam_control",       "text_tutorial_v_cam_control",
    "text_tutorial_cam_zoom",   "text_tutorial_cam_move",            "text_tutorial_building",
    "text_tutorial_change_block_type", "text_tutorial_swivel_construction", "text_tutorial_wheels",
    "text_tutorial_save",       "text_tutorial_close_save_panel",    "text_tutorial_start_game",
};

// What a construction step asks for: at list length `length` the newest block is `name` on `marker` of `group`.
struct Need {
    int step;
    // Size of listBlocks with the new block included; the core alone makes 1, so the rows start at
    // 2.
    size_t length;
    const char* name;
    int group;
    int marker;
};
// Order matters: CheckNewBlock takes the row after a match as the next block to ask for, and a
// different step in that row ends the current step. Lengths rise by one per row without gaps. Step
// 1 has no row because it only asks for a palette tab.
constexpr Need kNeeds[] = {
    {0, 2, "Small_wooden_block", 0, 0}, {0, 3, "Small_wooden_block", 0, 1},
    {2, 4, "Steering_hinge", 1, 0},
    {3, 5, "Wooden_block", 2, 0},       {3, 6, "Small_wooden_block", 2, 1}, {3, 7, "Small_wooden_block", 2, 2},
    {4, 8, "Motor_wheel_half", 3, 0},   {4, 9, "Motor_wheel_half", 3, 1},
    {4, 10, "Motor_wheel_half", 3, 2},  {4, 11, "Motor_wheel_half", 3, 3},
};

// The state is compared first because the phases call this every frame; an object already in the
// wanted state is left alone.
void SetActive(GameObject* go, bool value) {
    if (go && go->activeSelf() != value) go->SetActive(value);
}
void SetActive(const Ref<GameObject>& o, bool value) { SetActive(o.Get(), value); }
void SetActive(const Ref<Image>& img, bool value) {
    if (Image* i = img.Get()) SetActive(i->gameObject(), value);
}

// The object that holds a phase's hint panels: the parent of its first panel.
GameObject* ContainerOf(const std::vector<Ref<GameObject>>& steps) {
    GameObject* first = steps.empty() ? nullptr : steps[0].Get();
    Transform* parent = first ? first->transform()->parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}

GameObject* ChildOf(GameObject* go, int i) {
    Transform* t = go ? go->transform() : nullptr;
    return t && i < t->childCount() ? t->GetChild(i)->gameObject() : nullptr;
}
}  // namespace

void Tutorial::Reflect(Reflector& r) {
    r("PanelTutorial", PanelTutorial)("StepsCameraControl", StepsCameraControl)(
        "StepsMechanismConstruction", StepsMechanismConstruction)("StepsSaveMechanism", StepsSaveMechanism)(
        "StepsMechanismConstructionObject", StepsMechanismConstructionObject)("idTutorial", idTutorial)(
        "idStep", idStep)("stepValue", stepValue)("textStep", textStep)("TutorialText", TutorialText)(
        "RotationJoystick", RotationJoystick)("MoveJoystick", MoveJoystick)("building", building)(
        "uIgame", uIgame)("cameraOrbit", cameraOrbit)("raiseCore", raiseCore);
}

void Tutorial::Start() {
    // Replaces the reflected joystick references; without a ButtonControl they keep the values
    // they had.
    if (ButtonControl* input = ButtonControl::scr.Get()) {
        RotationJoystick = input->RotationJoystick;
        MoveJoystick = input->MoveJoystick;
    }
    building = Building::scr;
    uIgame = UIgame::scr;
    cameraOrbit = GetComponent<CameraOrbit>();
    idTutorial = 0;
    idStep = 0;
    // Only the first campaign level teaches; it does so every time it is played.
    if (PlayerPrefsSafe::GetInt(std::string(keys::mission)) != 0 ||
        PlayerPrefsSafe::GetInt(std::string(keys::modeGame)) != 0) {
        SetEnabled(false);
        return;
    }
    // The sizes are checked once here, and CheckNewBlock relies on it when it indexes entry 3 of
    // the construction hints directly.
    if (StepsCameraControl.size() < 4 || StepsMechanismConstruction.size() < 5 || StepsSaveMechanism.size() < 5 ||
        StepsMechanismConstructionObject.size() < 4) {
        Log::Error(kTag, "the scene's Tutorial lacks hint panels or marker groups (4, 5, 5 and 4 are needed); "
                         "the first level plays without the tutorial. Set them on the game root.");
        SetEnabled(false);
        return;
    }
    Building* b = building.Get();
    if (b) {
        // Stays disabled through the camera phase; construction step 0 enables it again.
        b->SetEnabled(false);
        if (ConnectionPoints* core = b->listBlocks.empty() ? nullptr : b->listBlocks[0].Get()) {
            Transform* t = core->transform();
            t->SetPosition(t->position() + Vec3(0, raiseCore, 0));
        }
    }
    // Controls hidden here come back as the lesson reaches them: the move joystick at camera step
    // 3, PanelBlocks at construction step 0, buttonsSaveDel in the saving phase and buttonPlay at
    // its last step.
    if (UIgame* ui = uIgame.Get()) {
        SetActive(ui->ControlButtons, false);
        SetActive(ui->PanelBlocks, false);
        SetActive(ui->buttonsSaveDel, false);
        SetActive(ui->buttonPlay, false);
    }
    if (VirtualJoystick* stick = MoveJoystick.Get()) SetActive(stick->gameObject(), false);
    SetActive(PanelTutorial, true);
}

void Tutorial::LateUpdate() {
    CameraPhase();
    ConstructionPhase();
    SavingPhase();
}

std::string Tutorial::Caption(int k) const {
    const std::string text =
        k >= 0 && k < static_cast<int>(std::size(kTextKeys))
            ? Localization::GameText(&Localization::text_tutorial, kTextKeys[k])
            : std::string();
    // Shown numbers count from one: idTutorial 0 and idStep 2 print "1.3" after the step word. An
    // index outside the key table leaves the text after the colon empty.
    return textStep + " " + std::to_string(idTutorial + 1) + "." + std::to_string(idStep + 1) + ": " + text;
}

void Tutorial::SetCaption(int k) {
    if (Text* t = TutorialText.Get()) t->SetText(Caption(k));
}

// The panels themselves remember which step was entered: true is returned only on the call that
// switches the current panel on. A panel already active in the scene would therefore skip its
// step's set-up, and a step entered again after another one runs it again.
bool Tutorial::EnterStep(const std::vector<Ref<GameObject>>& steps) {
    GameObject* panel = idStep >= 0 && idStep < static_cast<int>(steps.size()) ? steps[idStep].Get() : nullptr;
    if (!panel || panel->activeSelf()) return false;
    for (const Ref<GameObject>& p : steps) SetActive(p, false);
    SetActive(panel, true);
    return true;
}

// --- camera ---

void Tutorial::CameraPhase() {
    if (idTutorial != 0) return;
    SetActive(ContainerOf(StepsCameraControl), true);
    if (UIgame* ui = uIgame.Get()) SetActive(ui->buttonsSaveDel, false);
    const VirtualJoystick* turn = RotationJoystick.Get();
    // A missing joystick reads as no input, so the turning steps simply stay open.
    const Vec3 turnIn = turn ? turn->InputDirection : Vec3(0);
    const CameraOrbit* orbit = cameraOrbit.Get();
    const float distance = orbit ? orbit->GetCurDistanse() : 0.0f;

    // The steps are separate ifs, not an else chain, so a step finished here lets the next one
    // enter in the same frame.
    if (idStep == 0) {
        if (EnterStep(StepsCameraControl)) {
            // Loaded before the first SetCaption because Caption puts this word in front of each
            // text.
            textStep = Localization::GameText(&Localization::text_tutorial, kTextKeys[0]);
            SetCaption(1);
            stepValue = 0;
        }
        // Summed per frame on purpose: a long drag counts for more than a flick.
        stepValue += std::fabs(turnIn.x);
        if (stepValue > kTurnSum) idStep = 1;
    }
    if (idStep == 1) {
        if (EnterStep(StepsCameraControl)) {
            SetCaption(2);
            stepValue = 0;
        }
        stepValue += std::fabs(turnIn.z);
        if (stepValue > kTurnSum) idStep = 2;
    }
    if (idStep == 2) {
        if (EnterStep(StepsCameraControl)) {
            SetCaption(3);
            // Here stepValue holds the camera distance at entry instead of a running sum, so
            // zooming in or out by more than kZoomDelta completes the step.
            stepValue = distance;
        }
        if (std::fabs(distance - stepValue) > kZoomDelta) idStep = 3;
    }
    if (idStep == 3) {
        if (EnterStep(StepsCameraControl)) {
            if (VirtualJoystick* stick = MoveJoystick.Get()) SetActive(stick->gameObject(), true);
            SetCaption(4);
            stepValue = 0;
        }
        const VirtualJoystick* move = MoveJoystick.Get();
        // The length of the input is summed, so panning in any direction counts.
        stepValue += move ? glm::length(move->InputDirection) : 0.0f;
        if (stepValue > kPanSum) {
            idTutorial = 1;
            // Both counters change together because ConstructionPhase reads them next in this same
            // frame.
            idStep = 0;
            SetActive(ContainerOf(StepsCameraControl), false);
        }
    }
}

// --- construction ---

GameObject* Tutorial::Marker(int group, int marker) const {
    GameObject* g = group < static_cast<int>(StepsMechanismConstructionObject.size())
                        ? StepsMechanismConstructionObject[group].Get()
                        : nullptr;
    return ChildOf(g, marker);
}

void Tutorial::SetGroup(int group, bool active) {
    if (group < static_cast<int>(StepsMechanismConstructionObject.size()))
        SetActive(StepsMechanismConstructionObject[group], active);
}

// Step 0 holds the palette on tab 0. In step 1 tab 1 completes the step, while a choice such as
// tab 2 is put back to 0. Later steps leave the tab free.
void Tutorial::HoldCategory() {
    UIgame* ui = uIgame.Get();
    if (!ui) return;
    const int current = ui->GetCurrentBlockType();
    if (idStep == 0 && current != 0) ui->SelectedTypeBlocks(0);
    if (idStep == 1) {
        if (current == 1) idStep = 2;
        else if (current != 0) ui->SelectedTypeBlocks(0);
    }
}

// Finds a new block by the list's length: in step 0 a length of 2 asks for "Small_wooden_block" on
// marker 0 of group 0. A length without a row for the current step, such as 3 at the start of step
// 2, means there is nothing to judge yet.
void Tutorial::CheckNewBlock() {
    Building* b = building.Get();
    if (!b) return;
    const size_t length = b->listBlocks.size();
    const Need* need = nullptr;
    for (const Need& n : kNeeds)
        if (n.step == idStep && n.length == length) need = &n;
    if (!need) return;
    ConnectionPoints* newest = b->listBlocks.back().Get();
    GameObject* marker = Marker(need->group, need->marker);
    // Name and position must both fit, within kOnMarker of the marker; a missing marker also
    // counts as a wrong block.
    const bool right = newest && marker && newest->gameObject()->name == need->name &&
                       Distance(newest->transform()->position(), marker->transform()->position()) <= kOnMarker;
    if (!right) {
        if (newest) Destroy(newest->gameObject());
        // The entry must go with the object. Left in, it would keep the length one too high, and
        // the next block would be compared with the wrong row.
        b->listBlocks.pop_back();
        return;
    }
    // The row after the match decides what follows. After the row for length 3 comes one of step
    // 2, so step 0 is finished; the end test comes first so that nothing past the table is read.
    const Need* next = need + 1;
    const bool last = next == std::end(kNeeds) || next->step != idStep;
    // Until another block arrives the same row matches again each frame, so the work here has to
    // bear repeating; SetActive then finds nothing to change.
    if (!last) {
        SetActive(marker, false);
        SetActive(Marker(next->group, next->marker), true);
        // The step's hint turns its page once the long block is on.
        if (idStep == 3 && need->marker == 0) {
            GameObject* panel = StepsMechanismConstruction[3].Get();
            SetActive(ChildOf(panel, 0), false);
            SetActive(ChildOf(panel, 1), true);
        }
        return;
    }
    SetGroup(need->group, false);
    // Steps 0 to 3 lead to the next step; step 4, finished at length 11, closes the phase and
    // opens saving.
    if (idStep < 4) {
        ++idStep;
        return;
    }
    SetActive(ContainerOf(StepsMechanismConstruction), false);
    idTutorial = 2;
    idStep = 0;
}

void Tutorial::ConstructionPhase() {
    if (idTutorial != 1) return;
    UIgame* ui = uIgame.Get();
    Building* b = building.Get();
    // The inactive container marks the phase's first frame; switching it on keeps this block from
    // running again.
    if (GameObject* container = ContainerOf(StepsMechanismConstruction); container && !container->activeSelf()) {
        SetActive(container, true);
        GameObject* group = StepsMechanismConstructionObject.empty() ? nullptr : StepsMechanismConstructionObject[0].Get();
        Transform* parent = group ? group->transform()->parent() : nullptr;
        // The parent and grandparent of the marker groups are switched on too, since a group under
        // an inactive ancestor stays hidden.
        if (parent) {
            SetActive(parent->gameObject(), true);
            if (Transform* grand = parent->parent()) SetActive(grand->gameObject(), true);
        }
    }
    if (ui) SetActive(ui->buttonsSaveDel, false);
    // Selecting a block would open the gizmo and the settings; nothing here needs them.
    if (b && b->GetEditingBlock()) b->EditBlock(0);

    if (idStep == 0) {
        if (EnterStep(StepsMechanismConstruction)) {
            SetGroup(0, true);
            if (b) b->SetEnabled(true);
            if (ui) SetActive(ui->PanelBlocks, true);
            SetCaption(5);
        }
        // The tab is corrected before the block is judged. If the judged block completes step 0,
        // step 1 begins below in the same frame.
        HoldCategory();
        CheckNewBlock();
    }
    if (idStep == 1) {
        if (EnterStep(StepsMechanismConstruction)) {
            // Step 1 has no row to judge a block by. Two blocks added here would make the length
            // 5, which step 2 has no row for, so building waits until step 2 enables it again.
            if (b) b->SetEnabled(false);
            SetCaption(6);
        }
        HoldCategory();
    }
    if (idStep == 2) {
        if (EnterStep(StepsMechanismConstruction)) {
            if (b) b->SetEnabled(true);
            SetGroup(1, true);
            SetCaption(7);
        }
        CheckNewBlock();
    }
    if (idStep == 3) {
        if (EnterStep(StepsMechanismConstruction)) {
            SetGroup(2, true);
            SetCaption(5);
        }
        CheckNewBlock();
    }
    if (idStep == 4) {
        if (EnterStep(StepsMechanismConstruction)) {
            SetGroup(3, true);
            SetCaption(8);
        }
        CheckNewBlock();
    }
}

// --- saving ---

int32_t Tutorial::SavesWritten() const {
    const auto* machines = GetComponent<MachineListApi>();
    // Without a store the count reads -1 both at entry and later, so the test for a new save does
    // not pass.
    return machines ? machines->GetSavesWritten() : -1;
}

void Tutorial::SavingPhase() {
    if (idTutorial != 2) return;
    UIgame* ui = uIgame.Get();
    SetActive(ContainerOf(StepsSaveMechanism), true);
    if (ui) SetActive(ui->buttonsSaveDel, true);
    GameObject* panel = ui ? ui->saveLoadBlocks.panelSaveLoad.Get() : nullptr;
    // Closing the panel before step 4 returns the phase to step 0, whichever step it had reached.
    // ClickButtonClose therefore has to set step 4 before this line sees the panel closed, and
    // ClickButtonSaveLoad's step 1 lasts only if the panel is open by then.
    if ((!panel || !panel->activeSelf()) && idStep != 4) idStep = 0;

    if (idStep == 0 && EnterStep(StepsSaveMechanism)) SetCaption(9);
    if (idStep == 1) {
        // Steps 1 and 2 change only the hint panel; the caption written in step 0, numbered 3.1,
        // stays until step 3.
        EnterStep(StepsSaveMechanism);
        const InputField* field = ui ? ui->saveLoadBlocks.InputNameSave.Get() : nullptr;
        // Any text counts as a name, and clearing the field afterwards does not lead back to step
        // 1.
        if (field && !field->text().empty()) idStep = 2;
    }
    if (idStep == 2) {
        // Taken on entry so that earlier files do not count: with 2 already written, the step ends
        // when the count reaches 3.
        if (EnterStep(StepsSaveMechanism)) savesAtSaveStep_ = SavesWritten();
        // A save that asks first (the name is taken) writes only on the answer; a refused one never does.
        if (SavesWritten() > savesAtSaveStep_) idStep = 3;
    }
    if (idStep == 3 && EnterStep(StepsSaveMechanism)) SetCaption(10);
    if (idStep == 4 && EnterStep(StepsSaveMechanism)) {
        // The play button returns only now, and its press, through ClickButtonGameStart, ends the
        // tutorial.
        if (ui) SetActive(ui->buttonPlay, true);
        SetCaption(11);
    }
}

void Tutorial::ClickButtonSaveLoad() {
    if (enabled() && idTutorial == 2 && idStep == 0) idStep = 1;
}

// SavingPhase makes the same test every frame, so this handler only moves the step on sooner when
// the file is already written by the time it runs.
void Tutorial::ClickButtonSave() {
    // The step is done by the file, not by the press: a save refused or waiting for its overwrite question has
    // written nothing yet.
    if (enabled() && idTutorial == 2 && idStep == 2 && SavesWritten() > savesAtSaveStep_) idStep = 3;
}

void Tutorial::ClickButtonClose() {
    if (enabled() && idTutorial == 2 && idStep == 3) idStep = 4;
}

void Tutorial::ClickButtonGameStart() {
    if (enabled() && idTutorial == 2 && idStep == 4) EndTutorial();
}

// The counters stay at their last values, so the enabled() test in the click handlers is what
// keeps later presses from having an effect.
void Tutorial::EndTutorial() {
    SetActive(PanelTutorial, false);
    SetEnabled(false);
}

}  // namespace game
