#pragma once
// The controller of the game screen: references to its panels, buttons, labels and sounds, and the one-shot
// sound effects. The construction editor switches these objects; the screen's own behaviour builds on them.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/resources/Sprite.h"
#include "game/foundations/Enums.h"
#include "game/foundations/SafeInt.h"

namespace engine {
class AudioSource;
class Camera;
class Image;
class Text;
}  // namespace engine

namespace game {

class MissionApi;
class RotationPointerApi;

class UIgame : public engine::Component {
    RIGSMITH_COMPONENT(UIgame)
public:
    using TypeSnd = game::TypeSnd;

    // References of the block settings panel.
    struct BlockSetting {
        engine::Ref<engine::GameObject> ButtonControllCreateBlock;  // control-button shortcut while placing
        void Reflect(engine::Reflector& r);
    };
    // References of the save/load panel.
    struct SaveLoadBlocks {
        engine::Ref<engine::GameObject> panelSaveLoad;
        void Reflect(engine::Reflector& r);
    };

    static inline engine::Ref<UIgame> scr;

    int32_t lastButtonId = 99;  // no tab highlighted yet
    int32_t replaceGame = 0;    // returns from play since the last interstitial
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
    engine::Ref<RotationPointerApi> rotationPointer;
    SafeInt tempCoins;
    BlockSetting blockSetting;
    SaveLoadBlocks saveLoadBlocks;
    engine::Ref<MissionApi> mission;
    engine::Ref<engine::AudioSource> audioAction;
    std::vector<engine::AudioClipPtr> sndGame;  // indexed by TypeSnd

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnDestroy() override;

    int32_t GetReplaceGame() const { return replaceGame; }
    void SetReplaceGame(int32_t value) { replaceGame = value; }

    // Plays one sound effect once on the effect source.
    void SndPlay(TypeSnd typeSnd);
    // Forgets the block loaded into the settings panel and hides its pages.
    void OffEditPanel();
    // Prepares adverts a little after start or after a return from play.
    engine::Routine ChecAds(bool _isReward);
};

}  // namespace game
