#pragma once
// What the construction editor asks of the game screen: the panels, markers and labels it switches while blocks
// are placed, edited and played, the effect sounds, the count of returns from play. UIgame (game/ui) implements
// it and fills the slot; the scene sets the references.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/resources/Sprite.h"
#include "engine/routine/Routine.h"
#include "game/foundations/Enums.h"

namespace engine {
class AudioClip;
class AudioSource;
class Camera;
class Image;
class InputField;
class Slider;
class Text;
}  // namespace engine

namespace game {

class RotationPointerApi;

class EditorScreenApi : public engine::Component {
public:
    static inline engine::Ref<EditorScreenApi> scr;

    // References of the block settings panel.
    struct BlockSetting {
        engine::Ref<engine::GameObject> ButtonControllCreateBlock;  // overlay: the block's set and buttons
        engine::Ref<engine::Transform> btnUse_1;  // overlay mirror of button 1: child 0 caption, child 1 icon
        engine::Ref<engine::Transform> btn_id;    // overlay mirror of the set: child 1's child 0 is its label
        engine::Ref<engine::Transform> btnUse_2;
        engine::Ref<engine::GameObject> curEditBlock;  // the block whose description is loaded
        engine::Ref<engine::GameObject> InputButton;   // group: control set and button rows
        engine::Ref<engine::GameObject> ButtonBool;    // group: toggles
        engine::Ref<engine::GameObject> Sliders;       // group: sliders
        engine::Ref<engine::Text> TextInput_1;  // caption of button row 1; its parent is the row
        engine::Ref<engine::Image> iconInput_1;
        engine::Ref<engine::Text> TextInput_2;
        engine::Ref<engine::Image> iconInput_2;
        engine::Ref<engine::Text> ButtonIdCell;  // the control-set number
        engine::Ref<engine::Text> TextControlSet;  // caption of the control-set row
        engine::Ref<engine::GameObject> ButtonBool_1, ButtonBool_2, ButtonBool_3;  // image + caption child 0
        engine::Ref<engine::Slider> Slider_1, Slider_2, Slider_3;                  // parent of each is its row
        engine::Ref<engine::Text> TextSlider_1, TextSlider_2, TextSlider_3;
        engine::Ref<engine::Text> TextValueSlider_1, TextValueSlider_2, TextValueSlider_3;
        void Reflect(engine::Reflector& r);  // in UIgame.cpp
    };
    // References of the save/load panel.
    struct SaveLoadBlocks {
        engine::Ref<engine::GameObject> panelSaveLoad;
        engine::Ref<engine::GameObject> CellsSaveContent;  // grid of cells; child 0 in the scene is the template
        engine::Ref<engine::GameObject> ConfirmationPanel;
        engine::Ref<engine::Transform> objCell;  // the template cell, taken at start
        engine::Ref<engine::Text> TextConfirmationInfo;
        engine::Ref<engine::InputField> InputNameSave;
        engine::Ref<engine::Text> TextLoadInfo;  // one line: why a load or save did not happen
        engine::Ref<engine::Text> TextYes;       // the confirmation's yes
        engine::Ref<engine::Text> TextNameHint;  // the name field's hint
        void Reflect(engine::Reflector& r);  // in UIgame.cpp
    };

    int32_t replaceGame = 0;  // returns from play since the last interstitial
    std::vector<engine::Ref<engine::Transform>> BorderX, BorderY, BorderZ;
    engine::Ref<engine::GameObject> PanelCompleteLevel;
    engine::Ref<engine::GameObject> ControlButtons;
    engine::Ref<engine::GameObject> buttonsSaveDel;
    engine::Ref<engine::GameObject> PanelEditBlock;
    engine::Ref<engine::GameObject> ButtonReturnRotation;
    engine::Ref<engine::GameObject> PanelBlockSetting;
    engine::Ref<engine::GameObject> SetOther;
    engine::Ref<engine::Text> TextSettingBlockName;
    engine::Ref<engine::Image> ProgresLevelFill;
    engine::Ref<engine::Image> buttonPlay;
    engine::Ref<engine::Text> TextTimeLevel;
    std::vector<std::shared_ptr<engine::Sprite>> spriteButtonPlay;  // 0 play, 1 stop
    engine::Ref<engine::Camera> CameraPointEditBlock;
    engine::Ref<engine::GameObject> PanelBlocks;
    engine::Ref<engine::GameObject> BoxLimiter;
    engine::Ref<engine::GameObject> pointer;
    BlockSetting blockSetting;
    SaveLoadBlocks saveLoadBlocks;
    engine::Ref<engine::AudioSource> audioAction;

    int32_t GetReplaceGame() const { return replaceGame; }
    void SetReplaceGame(int32_t value) { replaceGame = value; }

    // The move/rotate gizmo; null when the scene has none.
    virtual RotationPointerApi* GetRotationPointer() const = 0;
    // Plays one sound effect once on the effect source.
    virtual void SndPlay(TypeSnd typeSnd) = 0;
    // A block's name as the player reads it, in the current language, for its template name.
    virtual std::string BlockName(const std::string& templateName) const = 0;
    // Plays a clip of a block or map object once on the effect source (shots, explosions, hits).
    virtual void SndActionPlay(const std::shared_ptr<engine::AudioClip>& _audioClip) = 0;
    // Forgets the block loaded into the settings panel and hides its pages.
    virtual void OffEditPanel() = 0;
    // Prepares adverts a little after start or after a return from play.
    virtual engine::Routine ChecAds(bool _isReward) = 0;
};

}  // namespace game
