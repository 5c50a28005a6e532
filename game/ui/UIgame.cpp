#include "game/ui/UIgame.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/render/Light.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/construction/AdvertisingApi.h"
#include "game/construction/MissionApi.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/EditorCamera.h"
#include "game/foundations/SceneSlot.h"
#include "game/input/ButtonControl.h"
#include "game/input/CameraOrbit.h"
#include "game/menu/Localization.h"
#include "game/menu/LocalizationLabels.h"

namespace game {

using namespace engine;

namespace {
constexpr const char* kTag = "UIgame";
constexpr const char* kBlocksFolder = "Blocks";

Image* ImageOf(const Transform* t) { return t ? t->gameObject()->GetComponent<Image>() : nullptr; }

void SetColorKeepAlpha(Image* img, Color c) {
    if (!img) return;
    c.a = img->color.a;
    img->color = c;
}
}  // namespace

void UIgame::Lang::Reflect(Reflector& r) {
    r("text_exit", text_exit)("text_save_load", text_save_load)("text_traning", text_traning)(
        "text_level_completed", text_level_completed)("text_rate_us", text_rate_us)(
        "text_set_block_info", text_set_block_info);
}

void UIgame::Reflect(Reflector& r) {
    r("iconBtnControl", iconBtnControl)("dirLight", dirLight)("PPVMobile", PPVMobile)("textFPS", textFPS)(
        "musicFon", musicFon)("lastButtonId", lastButtonId)("replaceGame", replaceGame)(
        "currentBlockType", currentBlockType)("TypeBlocksContent", TypeBlocksContent)("BlocksContent", BlocksContent)(
        "ButtonIdCell", ButtonIdCell)("BorderX", BorderX)("BorderY", BorderY)("BorderZ", BorderZ)(
        "PanelCompleteLevel", PanelCompleteLevel)("ControlButtons", ControlButtons)("panelPaused", panelPaused)(
        "buttonsSaveDel", buttonsSaveDel)("PanelTraining", PanelTraining)("PanelEditBlock", PanelEditBlock)(
        "ButtonReturnRotation", ButtonReturnRotation)("PanelBlockSetting", PanelBlockSetting)("SetOther", SetOther)(
        "ButtonNextLevel", ButtonNextLevel)("TextSettingBlockName", TextSettingBlockName)(
        "ProgresLevelFill", ProgresLevelFill)("imgButtonMove", imgButtonMove)("imgButtonRotation", imgButtonRotation)(
        "buttonPlay", buttonPlay)("buttonCameraLook", buttonCameraLook)("TextTimeLevel", TextTimeLevel)(
        "TextNumTask", TextNumTask)("text2XCoins", text2XCoins)("spriteButtonPlay", spriteButtonPlay);
    ReflectCamera(r, "CameraPointEditBlock", CameraPointEditBlock);
    r("PanelBlocks", PanelBlocks)("BoxLimiter", BoxLimiter)("pointer", pointer)(
        "ScrollbarBlockContent", ScrollbarBlockContent)("buttonBlocks", buttonBlocks)(
        "rotationPointer", rotationPointer)("setParameters", setParameters)("tempCoins", tempCoins)(
        "blockSetting", blockSetting)("saveLoadBlocks", saveLoadBlocks)("mission", mission)(
        "audioAction", audioAction)("sndGame", sndGame)("lang", lang);
}

void UIgame::Awake() {
    // The editor reaches the same instance through the slot of its own view of the screen.
    if (RegisterInSlot(scr, this)) EditorScreenApi::scr = this;
}

void UIgame::OnDestroy() {
    if (EditorScreenApi::scr.Get() == this) EditorScreenApi::scr.Reset();
    ClearSlot(scr, this);
}

RotationPointerApi* UIgame::GetRotationPointer() const { return rotationPointer.Get(); }

void UIgame::Start() {
    LoadBlockCell();
    ChangeMoveRotationBlock(0);  // the gizmo starts in rotate mode
    SetIdCell(0);
    if (Image* play = buttonPlay.Get(); play && !spriteButtonPlay.empty()) play->SetSprite(spriteButtonPlay[0]);
    ChangeLang();
    StartRoutine(ChecAds(true));
}

void UIgame::LoadBlockCell() {
    Transform* content = BlocksContent.Get();
    Transform* templateCell = content ? content->GetChild(0) : nullptr;
    if (!templateCell) {
        Log::Warning(kTag, "BlocksContent has no template cell (its first child); the palette stays empty");
        SelectedTypeBlocks(0);
        return;
    }
    const Vec3 cellScale = templateCell->localScale();
    for (const std::string& name : Resources::List(kBlocksFolder)) {
        std::string error;
        GameObject* blockTemplate = Resources::Load(std::string(kBlocksFolder) + "/" + name, &error);
        if (!blockTemplate) {
            if (!error.empty()) Log::Warning(kTag, "palette skips " + name + ": " + error);
            continue;
        }
        const ConnectionPoints* cp = blockTemplate->GetComponent<ConnectionPoints>();
        if (!cp) continue;  // not a block

        GameObject* cell = Instantiate(templateCell->gameObject());
        cell->transform()->SetParent(content, true);
        cell->transform()->SetLocalScale(cellScale);
        cell->name = name;
        ButtonBlock* button = cell->GetComponent<ButtonBlock>();
        if (!button) button = cell->AddComponent<ButtonBlock>();
        button->nameBlock = name;
        button->typeBlock = ToInt(cp->typeBlock);
        buttonBlocks.emplace_back(button);
        if (Image* icon = ImageOf(cell->transform()->GetChild(1)); icon && cp->IconBlock) {
            icon->SetSprite(cp->IconBlock);
            icon->SetNativeSize();
        }
    }
    // Out of the row at once, so no fitting ever counts it.
    templateCell->gameObject()->SetActive(false);
    Destroy(templateCell->gameObject());
    SelectedTypeBlocks(0);
}

void UIgame::SelectedTypeBlocks(int _idButton) {
    currentBlockType = _idButton;
    for (const Ref<ButtonBlock>& ref : buttonBlocks) {
        ButtonBlock* cell = ref.Get();
        if (!cell) continue;
        if (lastButtonId == kNoTab || cell->typeBlock == lastButtonId) cell->gameObject()->SetActive(false);
        if (cell->typeBlock == _idButton) cell->gameObject()->SetActive(true);
    }
    StartRoutine(CalcRectTransform());
    if (lastButtonId == kNoTab) lastButtonId = 0;
    Transform* tabs = TypeBlocksContent.Get();
    if (tabs) {
        if (Image* old = ImageOf(tabs->GetChild(lastButtonId))) old->SetEnabled(false);
        if (Image* now = ImageOf(tabs->GetChild(_idButton))) now->SetEnabled(true);
        else Log::Warning(kTag, "no palette tab for category " + std::to_string(_idButton));
    }
    lastButtonId = _idButton;
}

Routine UIgame::CalcRectTransform() {
    co_await Wait(kFitDelay);
    if (Transform* content = BlocksContent.Get())
        RecalculateRectTransform(content->gameObject()->GetComponent<RectTransform>());
    co_await Wait(kFitDelay);
    if (Scrollbar* bar = ScrollbarBlockContent.Get()) bar->SetValue(0);
}

void UIgame::RecalculateRectTransform(RectTransform* content) {
    if (!content) return;
    const auto* group = content->gameObject()->GetComponent<HorizontalLayoutGroup>();
    const float spacing = group ? group->spacing : 0.0f;
    float width = 0;
    const Transform* t = content->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        const GameObject* child = t->GetChild(i)->gameObject();
        if (!child->activeSelf()) continue;
        const auto* rect = child->GetComponent<RectTransform>();
        // Cells are square: their height is their width along the row.
        width += (rect ? rect->sizeDelta().y : 0.0f) + spacing;
    }
    width += group ? static_cast<float>(group->padding.right) : 0.0f;
    content->SetSizeDelta({width, content->sizeDelta().y});
}

void UIgame::ChangeMoveRotationBlock(int _idButton) {
    if (_idButton != 0 && _idButton != 1) return;
    const bool move = _idButton == 1;
    if (RotationPointer* gizmo = rotationPointer.Get()) gizmo->SetMoveBlock(move);
    if (Image* rot = imgButtonRotation.Get()) rot->color = move ? Color::White() : Color::Yellow();
    if (Image* mv = imgButtonMove.Get()) mv->color = move ? Color::Yellow() : Color::White();
}

void UIgame::SetIdCell(int _idButton) {
    if (_idButton < ToInt(IdControl::_1) || _idButton > ToInt(IdControl::_4)) {
        Log::Warning(kTag, "control set " + std::to_string(_idButton) + " does not exist; use 0 to 3");
        return;
    }
    SndPlay(TypeSnd::ChangePoint);
    if (Transform* cells = ButtonIdCell.Get()) {
        const Image* first = ImageOf(cells->GetChild(0));
        const float alpha = first ? first->color.a : 1.0f;
        for (int i = 0; i < cells->childCount(); ++i)
            if (Image* img = ImageOf(cells->GetChild(i))) img->color = Color(0, 0, 0, alpha);
        if (Image* chosen = ImageOf(cells->GetChild(_idButton))) {
            Color c = Color::Yellow();
            c.a = alpha;
            chosen->color = c;
        }
    }
    if (ButtonControl* input = ButtonControl::scr.Get()) input->idControl = static_cast<IdControl>(_idButton);
}

void UIgame::ButtonCameraLook() {
    CameraOrbit* orbit = GetComponent<CameraOrbit>();
    if (!orbit) return;
    orbit->AutoLook = !orbit->AutoLook;
    SetColorKeepAlpha(buttonCameraLook.Get(), orbit->AutoLook ? Color::Green() : Color::White());
}

void UIgame::ChangeLang() {
    const Localization* loc = Localization::localization.Get();
    if (!loc) return;
    ApplyLabels(lang.text_exit, loc->text_exit);
    ApplyLabels(lang.text_save_load, loc->text_save_load);
    ApplyLabels(lang.text_traning, loc->text_training);
    ApplyLabels(lang.text_level_completed, loc->text_level_completed);
    ApplyLabels(lang.text_rate_us, loc->text_rate_us);
    ApplyLabel(lang.text_set_block_info, loc->text_set_block_info);
}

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
