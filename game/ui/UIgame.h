#pragma once
// The controller of the game screen: references to its panels, buttons, labels and sounds, the block palette
// with its category tabs, the move/rotate switch of the gizmo, the control-set selector, the camera auto-look
// button and the screen's labels. The construction editor switches these objects; the screen's own behaviour
// builds on them. The references the editor switches are declared in EditorScreenApi, the editor's view of it.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/resources/Sprite.h"
#include "game/blocks/NumParametersInput.h"
#include "game/construction/EditorScreenApi.h"
#include "game/foundations/Enums.h"
#include "game/foundations/SafeInt.h"
#include "game/ui/ButtonBlock.h"
#include "game/ui/RotationPointer.h"

namespace engine {
class AudioSource;
class Camera;
class Image;
class Light;
class RectTransform;
class Scrollbar;
class Text;
}  // namespace engine

namespace game {

class MissionApi;

class UIgame : public EditorScreenApi {
    RIGSMITH_COMPONENT(UIgame)
public:
    using TypeSnd = game::TypeSnd;

    static constexpr int32_t kNoTab = 99;  // lastButtonId before the first tab was highlighted
    static constexpr float kFitDelay = 0.1f;  // seconds the palette waits for the layout before fitting

    // Labels to re-text in the current language; the scene fills the arrays.
    struct Lang {
        std::vector<engine::Ref<engine::Text>> text_exit;
        std::vector<engine::Ref<engine::Text>> text_save_load;
        std::vector<engine::Ref<engine::Text>> text_traning;
        std::vector<engine::Ref<engine::Text>> text_level_completed;
        std::vector<engine::Ref<engine::Text>> text_rate_us;
        engine::Ref<engine::Text> text_set_block_info;
        void Reflect(engine::Reflector& r);
    };

    static inline engine::Ref<UIgame> scr;

    std::vector<std::shared_ptr<engine::Sprite>> iconBtnControl;  // indexed by TypeControl
    engine::Ref<engine::Light> dirLight;
    engine::Ref<engine::GameObject> PPVMobile;
    engine::Ref<engine::Text> textFPS;
    engine::Ref<engine::AudioSource> musicFon;
    int32_t lastButtonId = kNoTab;
    int32_t currentBlockType = 0;
    engine::Ref<engine::Transform> TypeBlocksContent;  // child c: the tab of category c
    engine::Ref<engine::Transform> BlocksContent;      // palette row; child 0 in the scene is the template cell
    engine::Ref<engine::Transform> ButtonIdCell;       // child i: selector of control set i
    engine::Ref<engine::GameObject> panelPaused;
    engine::Ref<engine::GameObject> PanelTraining;
    engine::Ref<engine::GameObject> ButtonNextLevel;
    engine::Ref<engine::Image> imgButtonMove;
    engine::Ref<engine::Image> imgButtonRotation;
    engine::Ref<engine::Image> buttonCameraLook;
    engine::Ref<engine::Text> TextNumTask;
    engine::Ref<engine::Text> text2XCoins;
    engine::Ref<engine::Scrollbar> ScrollbarBlockContent;
    std::vector<engine::Ref<ButtonBlock>> buttonBlocks;  // palette cells made at start
    engine::Ref<RotationPointer> rotationPointer;
    bool setParameters = false;
    SafeInt tempCoins;
    NumParametersInput parametersBlock;
    engine::Ref<MissionApi> mission;
    std::vector<engine::AudioClipPtr> sndGame;  // indexed by TypeSnd
    Lang lang;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    int32_t GetCurrentBlockType() const { return currentBlockType; }

    // Builds the palette from every block template (once, at start).
    void LoadBlockCell();
    // Shows the cells of category `_idButton` and highlights its tab.
    void SelectedTypeBlocks(int _idButton);
    // Fits the palette row to its visible cells once the layout has settled, then scrolls to its start.
    engine::Routine CalcRectTransform();
    // Width of a horizontal row = its active children's heights plus spacing each, plus the right margin.
    static void RecalculateRectTransform(engine::RectTransform* content);
    // 1 move mode, 0 rotate mode; other ids do nothing.
    void ChangeMoveRotationBlock(int _idButton);
    // Selects control set `_idButton` (0..3) for play.
    void SetIdCell(int _idButton);
    // Toggles the camera's auto-look.
    void ButtonCameraLook();
    // Re-texts the screen's labels in the current language.
    void ChangeLang();

    // What the editor asks of the screen (EditorScreenApi); the panel references it switches live there too.
    RotationPointerApi* GetRotationPointer() const override;
    void SndPlay(TypeSnd typeSnd) override;
    void OffEditPanel() override;
    engine::Routine ChecAds(bool _isReward) override;
};

}  // namespace game
