/*
 * Plays the first level's tutorial through injected pointer, wheel and text events, running frames
 * after each so that the scene can react. The phases run in the order camera, construction,
 * saving, and each starts from the state the one before it left, checking the tutorial's phase and
 * step counters as it goes. Building goes from a marker to a world point on the parent's face,
 * then to a drag from the palette cell to that point on the screen. The outcome of the latest drag
 * stays in lastMade and lastPlaceable, because a block can be made and still not be kept.
 */
#include "tests/scenario/tutorial/TutorialFixture.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/construction/CameraOrbitApi.h"
#include "game/input/ButtonControl.h"
#include "game/input/VirtualJoystick.h"
#include "game/ui/ButtonBlock.h"

using namespace engine;
using namespace game;

namespace {
// The car, in the order the tutorial asks for its blocks: template, marker group, marker.
struct Part {
    const char* name;
    int group;
    int marker;
};
// Ten parts which, with the core, give the 11 blocks checked at the end of the construction phase.
// Groups must stay in ascending order, and markers too within their group, since each marker is
// expected to be lit when its part's turn comes.
constexpr Part kCar[] = {
    {"Small_wooden_block", 0, 0}, {"Small_wooden_block", 0, 1}, {"Steering_hinge", 1, 0},
    {"Wooden_block", 2, 0},       {"Small_wooden_block", 2, 1}, {"Small_wooden_block", 2, 2},
    {"Motor_wheel_half", 3, 0},   {"Motor_wheel_half", 3, 1},   {"Motor_wheel_half", 3, 2},
    {"Motor_wheel_half", 3, 3},
};
}  // namespace

// The flag is set before the map is loaded, and the orbit camera is enabled only afterwards,
// because the camera phase needs it to answer the sticks and the wheel.
void TutorialScene::StartTutorial() {
    withTutorial = true;
    StartMap("campaign", 0);
    ASSERT_NE(tutorial(), nullptr) << "the game root carries the tutorial";
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(true);
    Frames(1);
}

Tutorial* TutorialScene::tutorial() const { return building() ? building()->GetComponent<Tutorial>() : nullptr; }

std::string TutorialScene::Caption() const {
    const Text* t = tutorial()->TutorialText.Get();
    return t ? t->text : std::string();
}

// A group out of range throws from at(), while an empty group reference or a marker index past the
// last child gives null.
GameObject* TutorialScene::Marker(int group, int marker) const {
    GameObject* g = tutorial()->StepsMechanismConstructionObject.at(group).Get();
    return g && marker < g->transform()->childCount() ? g->transform()->GetChild(marker)->gameObject() : nullptr;
}

GameObject* TutorialScene::Under(const std::string& path) const {
    Transform* t = GameObject::Find("GameRoot")->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

Vec2 TutorialScene::CentreOf(const GameObject* go) { return go->GetComponent<RectTransform>()->GetWorldRect().center(); }

// A failed ASSERT leaves only this helper, so the caller runs on unless it checks HasFatalFailure
// itself.
void TutorialScene::Click(const GameObject* go) {
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->activeInHierarchy()) << go->name << " is shown";
    const Vec2 at = CentreOf(go);
    Input::InjectPointer(PointerAction::Down, at);
    Frames(1);
    Input::InjectPointer(PointerAction::Up, at);
    Frames(1);
}

void TutorialScene::DragStick(GameObject* stick, Vec2 step, int moves, int turn) {
    Vec2 at = CentreOf(stick);
    Input::InjectPointer(PointerAction::Down, at);
    Frames(1);
    for (int i = 0; i < moves; ++i) {
        // With a step of -20, 30 moves and a turn of 10, the pointer goes 200 pixels left, 200
        // back and 200 left again. The test for i > 0 keeps the first move from being reversed.
        if (i > 0 && i % turn == 0) step = -step;
        at += step;
        Input::InjectMouseMove(at);
        Frames(1);
    }
    Input::InjectPointer(PointerAction::Up, at);
    Frames(1);
}

void TutorialScene::HoldMoveStick(int frames) {
    GameObject* stick = ButtonControl::scr->MoveJoystick->gameObject();
    const Rect r = stick->GetComponent<RectTransform>()->GetWorldRect();
    const Vec2 edge(r.x + r.width * 0.95f, r.y + r.height * 0.5f);  // nearly full right
    Frames(1);  // a stick shown this frame starts (and centres itself) in the next
    Input::InjectPointer(PointerAction::Down, edge);
    // The pointer stays still here, so the number of frames held decides how far the camera pans.
    Frames(frames);
    Input::InjectPointer(PointerAction::Up, edge);
    Frames(1);
}

ConnectionPoints* TutorialScene::DragFromPalette(const std::string& name, const Vec3& surface, const Vec3& outward) {
    // With true it finds only a cell visible now; with false also one on a hidden tab, whose
    // typeBlock then tells which tab to click.
    auto cellOf = [&](bool shown) -> ButtonBlock* {
        for (const Ref<ButtonBlock>& b : ui()->buttonBlocks)
            if (b && b->nameBlock == name && (!shown || b->gameObject()->activeInHierarchy())) return b.Get();
        return nullptr;
    };
    // On another tab: that tab first.
    if (!cellOf(true))
        if (ButtonBlock* hidden = cellOf(false)) Click(ui()->TypeBlocksContent->GetChild(hidden->typeBlock)->gameObject());
    // Looked up again because the click may have changed the tab, or the tutorial may have held
    // the old one.
    GameObject* cell = cellOf(true) ? cellOf(true)->gameObject() : nullptr;
    if (!cell) {
        ADD_FAILURE() << "no palette cell of " << name << " is shown";
        return nullptr;
    }
    // The view must be set before ScreenOf is called, as the same world point falls on another
    // pixel once the camera moves.
    LookFrom(surface + outward * 6.0f + Vec3(0, 3, 0), surface);
    // Cleared first, so a drag that makes nothing can't pass off the previous drag's result as its
    // own.
    lastMade = nullptr;
    lastPlaceable = false;
    const size_t before = building()->listBlocks.size();
    pointer = CentreOf(cell);
    Input::InjectPointer(PointerAction::Down, pointer);
    Frames(1);
    // Up out of the strip and over the face: the block is made, then the face's free points are found.
    pointer = ScreenOf(surface);
    Input::InjectMouseMove(pointer);
    Frames(2);
    // Nudged so the pointer differs from where the editor last searched (every view here puts the face in the
    // middle of the screen): the nearest point is then taken.
    const Vec3 last = building()->lastPosMouse;
    // If the pointer is at x = 400 and the last search was at 401 on the same row, one pixel would
    // land on it again, so it goes to 402; otherwise it goes to 401.
    pointer += Vec2(last.x == pointer.x + 1 && last.y == pointer.y ? 2.0f : 1.0f, 0.0f);
    Input::InjectMouseMove(pointer);
    Frames(1);
    // Read while the button is still down, because the release installs or drops the block.
    lastMade = building()->createBlock ? building()->createBlock->gameObject() : nullptr;
    lastPlaceable = lastMade && !building()->intersection;
    Input::InjectPointer(PointerAction::Up, pointer);
    Frames(1);
    // An unchanged count covers both a block that was never installed and one the tutorial removed
    // in the same frame.
    if (building()->listBlocks.size() == before) return nullptr;
    return building()->listBlocks.back().Get();
}

ConnectionPoints* TutorialScene::PlaceOnMarker(const std::string& name, int group, int marker, Vec3 offset) {
    GameObject* m = Marker(group, marker);
    if (!m) {
        ADD_FAILURE() << "no marker " << marker << " in group " << group;
        return nullptr;
    }
    // A marker stands where the block's origin goes, turned as the block: on the parent's face, the block
    // reaching out along its own -x.
    const Vec3 out = m->transform()->TransformDirection(Vec3(-1, 0, 0));
    // The target lies 0.03 behind the marker, against the outward direction. The offset is added
    // in world axes, not turned with the marker.
    return DragFromPalette(name, m->transform()->position() - out * 0.03f + offset, out);
}

// Text already in the field is not cleared, so a caller that types a second name must empty it
// first.
void TutorialScene::Type(const std::string& text) {
    InputField* field = ui()->saveLoadBlocks.InputNameSave.Get();
    ASSERT_NE(field, nullptr);
    Click(field->gameObject());
    ASSERT_TRUE(field->isFocused());
    Input::InjectText(text);
    Frames(1);
}

void TutorialScene::CameraPhase() {
    Tutorial* t = tutorial();
    ButtonControl* input = ButtonControl::scr.Get();
    ASSERT_TRUE(t && input);
    GameObject* turn = input->RotationJoystick->gameObject();
    ASSERT_EQ(t->idTutorial, 0);
    ASSERT_EQ(t->idStep, 0);
    DragStick(turn, {-20, 0}, 30, 10);
    ASSERT_EQ(t->idStep, 1) << "turned left and right";
    DragStick(turn, {0, 30}, 30, 6);
    ASSERT_EQ(t->idStep, 2) << "tilted up and down";
    // A notch zooms half a metre and the step needs more than 3: six notches give exactly 3, the
    // seventh 3.5. The eighth allows for the tutorial noticing a frame late.
    for (int i = 0; i < 8 && t->idStep == 2; ++i) {
        Input::InjectWheel(1);
        Frames(1);
    }
    ASSERT_EQ(t->idStep, 3) << "zoomed in";
    ASSERT_TRUE(input->MoveJoystick->gameObject()->activeInHierarchy()) << "the pan stick is shown for the pan step";
    HoldMoveStick(30);
    ASSERT_EQ(t->idTutorial, 1) << "panned: the construction phase begins";
    Frames(1);
}

void TutorialScene::ConstructionPhase() {
    Tutorial* t = tutorial();
    ASSERT_EQ(t->idTutorial, 1);
    ASSERT_TRUE(ui()->PanelBlocks->activeInHierarchy());
    for (const Part& p : kCar) {
        SCOPED_TRACE(std::string(p.name) + " on marker " + std::to_string(p.marker) + " of group " +
                     std::to_string(p.group));
        // Reached once both blocks of group 0 stand; the editor stays off until this tab is
        // clicked.
        if (t->idStep == 1) {
            // The locomotion tab: the hinge and the wheels are there.
            Click(ui()->TypeBlocksContent->GetChild(1)->gameObject());
            ASSERT_EQ(t->idStep, 2);
        }
        ASSERT_TRUE(Marker(p.group, p.marker)->activeInHierarchy()) << "the marker is lit";
        ConnectionPoints* b = PlaceOnMarker(p.name, p.group, p.marker);
        ASSERT_NE(b, nullptr) << "snapped and installed";
        // Gives the tutorial a frame to judge the block before the next line checks that it was
        // kept.
        Frames(1);
        ASSERT_EQ(building()->listBlocks.back().Get(), b) << "kept: it stands on its marker";
        EXPECT_LE(Distance(b->transform()->position(), Marker(p.group, p.marker)->transform()->position()),
                  Tutorial::kOnMarker);
        EXPECT_FALSE(Marker(p.group, p.marker)->activeInHierarchy()) << "the marker goes out";
    }
    ASSERT_EQ(building()->listBlocks.size(), 11u);
    ASSERT_EQ(t->idTutorial, 2) << "the car is built: the saving phase begins";
}

void TutorialScene::SavingPhase(const std::string& machine) {
    Tutorial* t = tutorial();
    Frames(1);
    ASSERT_TRUE(ui()->buttonsSaveDel->activeInHierarchy());
    Click(Under("Canvas/buttonsSaveDel/ButtonSave"));
    ASSERT_EQ(t->idStep, 1) << "the save/load panel is open";
    Type(machine);
    Frames(1);
    ASSERT_EQ(t->idStep, 2) << "named";
    Click(Under("Canvas/panelSaveLoad/ButtonSaveMachine"));
    ASSERT_EQ(t->idStep, 3) << "saved";
    Click(Under("Canvas/panelSaveLoad/ButtonClosePanel"));
    ASSERT_EQ(t->idStep, 4) << "closed";
    ASSERT_TRUE(ui()->buttonPlay->gameObject()->activeInHierarchy()) << "the play button is shown at last";
}

void TutorialScene::PlayTutorial(const std::string& machine) {
    CameraPhase();
    // A fatal failure returns only from the phase it happened in, so without this check the next
    // phase would run from a wrong state.
    if (HasFatalFailure()) return;
    ConstructionPhase();
    if (HasFatalFailure()) return;
    SavingPhase(machine);
    if (HasFatalFailure()) return;
    Click(ui()->buttonPlay->gameObject());
}
