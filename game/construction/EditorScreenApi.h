#pragma once
// What the construction editor asks of the game screen: the panels, markers and labels it switches while blocks
// are placed, edited and played, the effect sounds, the count of returns from play. UIgame (game/ui) implements
// it and fills the slot; the scene sets the references.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/resources/Sprite.h"
#include "engine/routine/Routine.h"
#include "game/foundations/Enums.h"

namespace engine {
class AudioSource;
class Camera;
class Image;
class Text;
}  // namespace engine

namespace game {

class RotationPointerApi;

class EditorScreenApi : public engine::Component {
public:
    static inline engine::Ref<EditorScreenApi> scr;

    // References of the block settings panel.
    struct BlockSetting {
        engine::Ref<engine::GameObject> ButtonControllCreateBlock;  // control-button shortcut while placing
        void Reflect(engine::Reflector& r) { r("ButtonControllCreateBlock", ButtonControllCreateBlock); }
    };
    // References of the save/load panel.
    struct SaveLoadBlocks {
        engine::Ref<engine::GameObject> panelSaveLoad;
        void Reflect(engine::Reflector& r) { r("panelSaveLoad", panelSaveLoad); }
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
    // Forgets the block loaded into the settings panel and hides its pages.
    virtual void OffEditPanel() = 0;
    // Prepares adverts a little after start or after a return from play.
    virtual engine::Routine ChecAds(bool _isReward) = 0;
};

}  // namespace game
