#pragma once
// The guided first level: camera control, the small steerable car built on marked spots, saving it, then play.
// It shows one hint panel per step with a caption, advances by watching the controls every frame and by four
// button hooks, and holds the editor back meanwhile: panels and buttons appear only when a step needs them,
// a selected block is released at once, a wrong block or a block off its spot is removed at once.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}  // namespace engine

namespace game {

class Building;
class CameraOrbit;
class UIgame;
class VirtualJoystick;

class Tutorial : public engine::Component {
    RIGSMITH_COMPONENT(Tutorial)
public:
    static constexpr float kTurnSum = 15;   // joystick units summed per frame to finish a turn or tilt step
    static constexpr float kZoomDelta = 3;  // metres the camera distance must change by, strictly more
    static constexpr float kPanSum = 20;    // move-stick lengths summed per frame to finish the pan step
    static constexpr float kOnMarker = 0.5f;  // a placed block counts within this distance of its marker

    engine::Ref<engine::GameObject> PanelTutorial;
    std::vector<engine::Ref<engine::GameObject>> StepsCameraControl;          // 4 hint panels
    std::vector<engine::Ref<engine::GameObject>> StepsMechanismConstruction;  // 5; panel 3 has two pages
    std::vector<engine::Ref<engine::GameObject>> StepsSaveMechanism;          // 5
    // Marker groups of the car: 2, 1, 3 and 4 markers where the blocks must go.
    std::vector<engine::Ref<engine::GameObject>> StepsMechanismConstructionObject;
    int32_t idTutorial = 0;  // 0 camera, 1 construction, 2 saving
    int32_t idStep = 0;
    float stepValue = 0;
    std::string textStep;
    engine::Ref<engine::Text> TutorialText;
    engine::Ref<VirtualJoystick> RotationJoystick;
    engine::Ref<VirtualJoystick> MoveJoystick;
    engine::Ref<Building> building;
    engine::Ref<UIgame> uIgame;
    engine::Ref<CameraOrbit> cameraOrbit;
    // The car's wheels reach lower than the cabin's underside: the cabin is lifted by this much (metres) when the
    // tutorial takes over, as a player would with the move arrows, so the wheels clear the ground.
    float raiseCore = 0.5f;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    // After every update of the frame, so the tutorial sees what the editor and the camera made of this frame's
    // input whatever order they run in (the tutorial switches the editor off and on, which reorders it).
    void LateUpdate() override;

    // Hooks bound beside the buttons' own actions: the save/load panel's opener, its save and close buttons,
    // the play button.
    void ClickButtonSaveLoad();
    void ClickButtonSave();
    void ClickButtonClose();
    void ClickButtonGameStart();
    void EndTutorial();

    // "{step} {phase}.{step}: {text}" for text k of text_tutorial.
    std::string Caption(int k) const;

private:
    void CameraPhase();
    void ConstructionPhase();
    void SavingPhase();
    // Shows panel idStep of `steps` alone; true when it was hidden, i.e. the step is entered now.
    bool EnterStep(const std::vector<engine::Ref<engine::GameObject>>& steps);
    void SetCaption(int k);
    // The newest block against what the current construction step asks for at this list length.
    void CheckNewBlock();
    void HoldCategory();
    engine::GameObject* Marker(int group, int marker) const;
    void SetGroup(int group, bool active);
    // Machine files written so far, as the save/load controller counts them; -1 without one.
    int32_t SavesWritten() const;

    int32_t savesAtSaveStep_ = 0;  // the count when the save step was entered
};

}  // namespace game
