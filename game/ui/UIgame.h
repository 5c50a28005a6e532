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
class InputField;
class Slider;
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
        std::vector<engine::Ref<engine::Text>> text_edit_panel;  // clear, confirm, settings, delete, undo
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
    std::vector<engine::Ref<engine::Text>> hintPages;   // the texts of the training pages, in page order
    std::vector<engine::Ref<engine::Text>> hintTitles;  // and their headings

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
    std::string BlockName(const std::string& templateName) const override;
    // Plays one sound effect once on the effect source.
    void SndPlay(TypeSnd typeSnd) override;
    // Plays a clip of a block or map object once on the effect source (shots, explosions, hits).
    void SndActionPlay(const engine::AudioClipPtr& _audioClip) override;

    // The settings panel. A block's control component hands its description here.
    void GetParameters(engine::GameObject* _curEditBlock, const NumParametersInput& _sInput);
    // Fills the overlay and, while the panel is open, the panel from parametersBlock. Its own writes into the
    // sliders notify nothing and leave no flag pending.
    void ShowParameters();
    // Hands a copy of parametersBlock to the loaded block's control component.
    void SendParameters();
    // 0 control set, 1 first input, 2 second input, 3..5 toggles 1..3.
    void ButtonInput(int _idButton);
    // Value-changed handlers of the three sliders.
    void Slider_1(engine::Slider* _slider);
    void Slider_2(engine::Slider* _slider);
    void Slider_3(engine::Slider* _slider);
    // Forgets the block loaded into the settings panel and hides its pages.
    void OffEditPanel() override;
    // A slider value as the panel shows it: up to seven significant digits, no trailing zeros.
    static std::string NumberText(float v);
    // A continuous slider's value after a player change: two decimals, halves to even, in single precision.
    static float RoundSliderValue(float v);
    // Prepares adverts a little after start or after a return from play.
    engine::Routine ChecAds(bool _isReward) override;

    // Level progress and results.
    // One objective event; the one that reaches the level's total completes it.
    void SetBeem();
    SafeInt GetCurMission() const;
    SafeInt GetCoin() const;
    void SetCoin(SafeInt value);
    SafeInt GetLevelComplete(int32_t _idLevel) const;
    void SetLevelComplete(int32_t _idLevel, int32_t _value);
    float GetTimeLevel(int32_t _idLevel) const;
    void SetTimeLevel(int32_t _idLevel, float _value);
    // The coins a completion pays: 10 the first time, one less each time after, never under 1.
    static int32_t Reward(int32_t completions);
    // A best time as minutes and seconds, "mm:ss".
    static std::string BestTimeText(float seconds);
    // Whether `level` is the last level of the campaign: there is no file for the one after it.
    bool IsLastLevel(int32_t level) const;
    void NextLevel();
    engine::Routine ShopBtnNextLevel();
    void ButtonsMenu(int _idButton);  // 0 pause panel on, 1 off, 2 main menu
    void Button2xCoins();
    void SuccessfullyShowAds();  // the advertising service's reward for a video asked for here
    void ButtonTutorial(int _idButton);
    void ButtonCloseTraining();
    // The double-coins button: the parent of text2XCoins.
    engine::GameObject* DoubleCoinsButton() const;

private:
    void SliderChanged(int k, engine::Slider* slider);
    bool rewardRequested_ = false;  // a rewarded video was asked for and has not paid yet
};

}  // namespace game
