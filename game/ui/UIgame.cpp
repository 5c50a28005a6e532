#include "game/ui/UIgame.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/construction/Collaborators.h"
#include "game/construction/EditorCamera.h"
#include "game/foundations/SceneSlot.h"

namespace game {

using namespace engine;

void UIgame::BlockSetting::Reflect(Reflector& r) { r("ButtonControllCreateBlock", ButtonControllCreateBlock); }
void UIgame::SaveLoadBlocks::Reflect(Reflector& r) { r("panelSaveLoad", panelSaveLoad); }

void UIgame::Reflect(Reflector& r) {
    r("lastButtonId", lastButtonId)("replaceGame", replaceGame)("BorderX", BorderX)("BorderY", BorderY)(
        "BorderZ", BorderZ)("PanelCompleteLevel", PanelCompleteLevel)("ControlButtons", ControlButtons)(
        "buttonsSaveDel", buttonsSaveDel)("PanelEditBlock", PanelEditBlock)(
        "ButtonReturnRotation", ButtonReturnRotation)("PanelBlockSetting", PanelBlockSetting)("SetOther", SetOther)(
        "TextSettingBlockName", TextSettingBlockName)("ProgresLevelFill", ProgresLevelFill)(
        "buttonPlay", buttonPlay)("TextTimeLevel", TextTimeLevel)("spriteButtonPlay", spriteButtonPlay)(
        "PanelBlocks", PanelBlocks)("BoxLimiter", BoxLimiter)(
        "pointer", pointer)("rotationPointer", rotationPointer)("tempCoins", tempCoins)(
        "blockSetting", blockSetting)("saveLoadBlocks", saveLoadBlocks)("mission", mission)(
        "audioAction", audioAction)("sndGame", sndGame);
    ReflectCamera(r, "CameraPointEditBlock", CameraPointEditBlock);
}

void UIgame::Awake() { RegisterInSlot(scr, this); }

void UIgame::OnDestroy() { ClearSlot(scr, this); }

void UIgame::SndPlay(TypeSnd typeSnd) {
    const int i = ToInt(typeSnd);
    AudioSource* source = audioAction.Get();
    if (!source || i < 0 || i >= static_cast<int>(sndGame.size()) || !sndGame[i]) return;
    source->PlayOneShot(sndGame[i]);
}

void UIgame::OffEditPanel() {
    if (GameObject* page = SetOther.Get()) page->SetActive(false);
}

Routine UIgame::ChecAds(bool _isReward) {
    co_await Wait(3.0f);
    if (AdvertisingApi* ads = AdvertisingApi::AdsBuild.Get()) ads->PrepareInterstitial();
    if (!_isReward) co_return;
    co_await Wait(3.0f);
    if (AdvertisingApi* ads = AdvertisingApi::AdsBuild.Get()) ads->PrepareRewardedVideo();
}

}  // namespace game
