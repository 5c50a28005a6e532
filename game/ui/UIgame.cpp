/*
 * Runs the game screen: the block palette with its tabs, the gizmo mode, the control-set selector,
 * labels, sounds and the block settings panel. Start builds the palette once from the block
 * templates, and choosing a tab then only switches cells on and off and refits the row. For
 * settings, a block's description arrives through a static sink into GetParameters and is kept in
 * parametersBlock, which ShowParameters draws. Button and slider changes edit that copy, and
 * SendParameters hands it back to the block. curEditBlock says which block is being edited, and
 * without one the edits are ignored.
 */
#include "game/ui/UIgame.h"

#include <cstdio>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/render/Light.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/blocks/BlockControl.h"
#include "game/construction/Collaborators.h"
#include "game/construction/AdvertisingApi.h"
#include "game/construction/MissionApi.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/EditorCamera.h"
#include "game/foundations/SceneSlot.h"
#include "game/input/ButtonControl.h"
#include "game/input/CameraOrbit.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationLabels.h"
#include "game/localization/LocalizationText.h"
#include "game/ui/MachineListApi.h"

namespace game {

using namespace engine;

namespace {
constexpr const char* kTag = "UIgame";
constexpr int32_t kIdControlCount = 4;    // control sets _1.._4
constexpr int32_t kTypeControlCount = 9;  // None and the eight buttons
constexpr const char* kBlocksFolder = "Blocks";

// Null passes straight through, so the result of a child lookup can be handed in unchecked.
Image* ImageOf(const Transform* t) { return t ? t->gameObject()->GetComponent<Image>() : nullptr; }

// The alpha already on the image wins over the one in the given colour, so recolouring a button
// does not change how transparent it is.
void SetColorKeepAlpha(Image* img, Color c) {
    if (!img) return;
    c.a = img->color.a;
    img->color = c;
}
}  // namespace

void EditorScreenApi::BlockSetting::Reflect(Reflector& r) {
    r("ButtonControllCreateBlock", ButtonControllCreateBlock)("btnUse_1", btnUse_1)("btn_id", btn_id)(
        "btnUse_2", btnUse_2)("curEditBlock", curEditBlock)("InputButton", InputButton)("ButtonBool", ButtonBool)(
        "Sliders", Sliders)("TextInput_1", TextInput_1)("iconInput_1", iconInput_1)("TextInput_2", TextInput_2)(
        "iconInput_2", iconInput_2)("ButtonIdCell", ButtonIdCell)("TextControlSet", TextControlSet)("ButtonBool_1", ButtonBool_1)(
        "ButtonBool_2", ButtonBool_2)("ButtonBool_3", ButtonBool_3)("Slider_1", Slider_1)("Slider_2", Slider_2)(
        "Slider_3", Slider_3)("TextSlider_1", TextSlider_1)("TextSlider_2", TextSlider_2)(
        "TextSlider_3", TextSlider_3)("TextValueSlider_1", TextValueSlider_1)(
        "TextValueSlider_2", TextValueSlider_2)("TextValueSlider_3", TextValueSlider_3);
}
void EditorScreenApi::SaveLoadBlocks::Reflect(Reflector& r) {
    r("panelSaveLoad", panelSaveLoad)("CellsSaveContent", CellsSaveContent)("ConfirmationPanel", ConfirmationPanel)(
        "objCell", objCell)("TextConfirmationInfo", TextConfirmationInfo)("InputNameSave", InputNameSave)(
        "TextLoadInfo", TextLoadInfo)("TextYes", TextYes)("TextNameHint", TextNameHint);
}
void UIgame::Lang::Reflect(Reflector& r) {
    r("text_exit", text_exit)("text_save_load", text_save_load)("text_traning", text_traning)(
        "text_level_completed", text_level_completed)("text_rate_us", text_rate_us)(
        "text_edit_panel", text_edit_panel)("text_set_block_info", text_set_block_info);
}

// parametersBlock is left out of this list: it holds nothing of its own until GetParameters copies
// a block's description into it.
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
        "audioAction", audioAction)("sndGame", sndGame)("lang", lang)("hintPages", hintPages)("hintTitles", hintTitles);
}

void UIgame::Awake() {
    // When the slot refuses this instance, nothing below runs, so the editor's view and the
    // parameter sink stay as they were.
    if (!RegisterInSlot(scr, this)) return;
    // The editor reaches the same instance through the slot of its own view of the screen.
    EditorScreenApi::scr = this;
    // The sink is static and can be called when this screen is gone, so it holds a Ref and tests
    // it on each call instead of keeping a bare this.
    Ref<UIgame> self(this);
    BlockControl::parametersSink = [self](GameObject* block, const NumParametersInput& p) {
        if (UIgame* ui = self.Get()) ui->GetParameters(block, p);
    };
}

void UIgame::OnDestroy() {
    // Both statics are released only if they still point here, so destroying an instance that
    // never got the slot does not cut off the one in use. The test on scr has to come before
    // ClearSlot, which would otherwise empty what it compares against.
    if (scr.Get() == this) BlockControl::parametersSink = nullptr;
    if (EditorScreenApi::scr.Get() == this) EditorScreenApi::scr.Reset();
    ClearSlot(scr, this);
}

RotationPointerApi* UIgame::GetRotationPointer() const { return rotationPointer.Get(); }

std::string UIgame::BlockName(const std::string& templateName) const { return Localization::BlockName(templateName); }

void UIgame::Start() {
    LoadBlockCell();
    ChangeMoveRotationBlock(0);  // the gizmo starts in rotate mode
    SetIdCell(0);
    Ref<UIgame> self(this);
    // The array counts from 0 while SliderChanged numbers the sliders from 1, hence k + 1 in the
    // listener. The listener ignores the value it is passed, because SliderChanged reads the
    // slider itself after rounding it.
    const Ref<Slider>* sliders[3] = {&blockSetting.Slider_1, &blockSetting.Slider_2, &blockSetting.Slider_3};
    for (int k = 0; k < 3; ++k)
        if (Slider* s = sliders[k]->Get()) {
            Ref<Slider> sref(s);
            s->onValueChanged.AddListener([self, sref, k](float) {
                if (UIgame* ui = self.Get()) ui->SliderChanged(k + 1, sref.Get());
            });
        }
    if (Text* caption = blockSetting.TextControlSet.Get()) caption->SetText(Localization::GameText(&Localization::text_machines, "text_control_set"));
    // The saved-machine list: its template cell, then the listing.
    if (GameObject* cells = saveLoadBlocks.CellsSaveContent.Get()) saveLoadBlocks.objCell = cells->transform()->GetChild(0);
    if (auto* machines = GetComponent<MachineListApi>()) machines->ShowMachineList();
    if (Image* play = buttonPlay.Get(); play && !spriteButtonPlay.empty()) play->SetSprite(spriteButtonPlay[0]);
    ChangeLang();
    // With true, both kinds of advert are prepared, one after the other.
    StartRoutine(ChecAds(true));
}

// Clones the template cell once for each resource in the block folder that carries
// ConnectionPoints, then removes the template. The clones come from the scene's own cell, so its
// child order matters here: child 1 has to be the icon.
void UIgame::LoadBlockCell() {
    Transform* content = BlocksContent.Get();
    Transform* templateCell = content ? content->GetChild(0) : nullptr;
    if (!templateCell) {
        Log::Warning(kTag, "BlocksContent has no template cell (its first child); the palette stays empty");
        // The category is still selected without any cells, so the tab highlight and lastButtonId
        // are set up as usual.
        SelectedTypeBlocks(0);
        return;
    }
    // Taken once from the template and written back to each clone after it gets its new parent, so
    // every cell ends with the template's scale whatever the change of parent did to it.
    const Vec3 cellScale = templateCell->localScale();
    for (const std::string& name : Resources::List(kBlocksFolder)) {
        std::string error;
        GameObject* blockTemplate = Resources::Load(std::string(kBlocksFolder) + "/" + name, &error);
        // A template that fails to load costs only its own cell. It is reported when the loader
        // gives a reason and passed over silently otherwise.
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
        // The template cell may already carry a ButtonBlock; one is added only when the clone has
        // none.
        ButtonBlock* button = cell->GetComponent<ButtonBlock>();
        if (!button) button = cell->AddComponent<ButtonBlock>();
        button->nameBlock = name;
        // SelectedTypeBlocks compares this number with the tab's id, so a category's number and
        // its tab's child index must agree.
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
    // Runs last because it needs the finished cells: they were all cloned from a visible template,
    // and this first selection hides every category but 0.
    SelectedTypeBlocks(0);
}

// Going from category 2 to 5 switches off the cells of type 2 and switches on those of type 5; the
// rest were hidden earlier and are not touched. The very first call finds kNoTab and hides
// everything before showing its own category.
void UIgame::SelectedTypeBlocks(int _idButton) {
    currentBlockType = _idButton;
    for (const Ref<ButtonBlock>& ref : buttonBlocks) {
        ButtonBlock* cell = ref.Get();
        if (!cell) continue;
        if (lastButtonId == kNoTab || cell->typeBlock == lastButtonId) cell->gameObject()->SetActive(false);
        // Comes after the hiding, so choosing the current category again switches its cells off
        // and on and leaves them visible.
        if (cell->typeBlock == _idButton) cell->gameObject()->SetActive(true);
    }
    // The row is fitted later by a routine, since the cells switched above have not been laid out
    // yet.
    StartRoutine(CalcRectTransform());
    // kNoTab is not a child index, so the first call treats tab 0 as the old one. The old
    // highlight goes off before the new one comes on, which keeps the tab lit when both are the
    // same.
    if (lastButtonId == kNoTab) lastButtonId = 0;
    Transform* tabs = TypeBlocksContent.Get();
    if (tabs) {
        if (Image* old = ImageOf(tabs->GetChild(lastButtonId))) old->SetEnabled(false);
        if (Image* now = ImageOf(tabs->GetChild(_idButton))) now->SetEnabled(true);
        else Log::Warning(kTag, "no palette tab for category " + std::to_string(_idButton));
    }
    // Must stay last: the loop and the tab highlight above both need the previous category.
    lastButtonId = _idButton;
}

// Waits kFitDelay twice, so the scroll reset comes about 0.2 seconds after the selection, once the
// new width has had time to take effect. The references are read again after each wait because the
// objects may have gone meanwhile.
Routine UIgame::CalcRectTransform() {
    co_await Wait(kFitDelay);
    if (Transform* content = BlocksContent.Get())
        RecalculateRectTransform(content->gameObject()->GetComponent<RectTransform>());
    co_await Wait(kFitDelay);
    if (Scrollbar* bar = ScrollbarBlockContent.Get()) bar->SetValue(0);
}

// Three active cells 100 high with spacing 10 and right padding 20 give 3 * (100 + 10) + 20 = 350.
// Hidden cells add nothing, the last cell counts its spacing too, and the row's height is left as
// it is. Without a layout group, spacing and padding are 0.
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
    // Yellow marks the mode in force and white the other, so exactly one of the two buttons is
    // highlighted.
    if (Image* rot = imgButtonRotation.Get()) rot->color = move ? Color::White() : Color::Yellow();
    if (Image* mv = imgButtonMove.Get()) mv->color = move ? Color::Yellow() : Color::White();
}

void UIgame::SetIdCell(int _idButton) {
    // Checked before anything changes, so a wrong id leaves the selection, the colours and the
    // input as they were.
    if (_idButton < ToInt(IdControl::_1) || _idButton > ToInt(IdControl::_4)) {
        Log::Warning(kTag, "control set " + std::to_string(_idButton) + " does not exist; use 0 to 3");
        return;
    }
    SndPlay(TypeSnd::ChangePoint);
    if (Transform* cells = ButtonIdCell.Get()) {
        const Image* first = ImageOf(cells->GetChild(0));
        // The first cell's alpha is used for the whole row. It is read before the recolouring, and
        // 1 stands in when that cell has no image.
        const float alpha = first ? first->color.a : 1.0f;
        for (int i = 0; i < cells->childCount(); ++i)
            if (Image* img = ImageOf(cells->GetChild(i))) img->color = Color(0, 0, 0, alpha);
        // All cells were just painted black, so painting the chosen one yellow leaves a single
        // highlight without remembering the previous choice.
        if (Image* chosen = ImageOf(cells->GetChild(_idButton))) {
            Color c = Color::Yellow();
            c.a = alpha;
            chosen->color = c;
        }
    }
    // The range check at the top guarantees that this cast gives one of the four control sets.
    if (ButtonControl* input = ButtonControl::scr.Get()) input->idControl = static_cast<IdControl>(_idButton);
}

void UIgame::ButtonCameraLook() {
    // The orbit component is expected on the same object as this screen. Without it the button
    // does not change colour either, so it never shows a state that is not there.
    CameraOrbit* orbit = GetComponent<CameraOrbit>();
    if (!orbit) return;
    orbit->AutoLook = !orbit->AutoLook;
    SetColorKeepAlpha(buttonCameraLook.Get(), orbit->AutoLook ? Color::Green() : Color::White());
}

void UIgame::ChangeLang() {
    const Localization* loc = Localization::localization.Get();
    // Without a localization object the labels keep the text they have.
    if (!loc) return;
    ApplyLabels(lang.text_exit, loc->text_exit);
    ApplyLabels(lang.text_save_load, loc->text_save_load);
    ApplyLabels(lang.text_traning, loc->text_training);
    ApplyLabels(lang.text_level_completed, loc->text_level_completed);
    ApplyLabels(lang.text_rate_us, loc->text_rate_us);
    ApplyLabels(lang.text_edit_panel, loc->text_edit_panel);
    ApplyLabel(lang.text_set_block_info, loc->text_set_block_info);
    // The page headings take the same strings as the training labels above.
    ApplyLabels(hintTitles, loc->text_training);
    ApplyLabels(hintPages, loc->text_hint);
}

void UIgame::SndPlay(TypeSnd typeSnd) {
    const int i = ToInt(typeSnd);
    AudioSource* source = audioAction.Get();
    // The sound's number is its place in sndGame, so a list that is too short or has an empty
    // entry just stays silent. The order of the list has to follow TypeSnd.
    if (!source || i < 0 || i >= static_cast<int>(sndGame.size()) || !sndGame[i]) return;
    source->PlayOneShot(sndGame[i]);
}

void UIgame::SndActionPlay(const AudioClipPtr& _audioClip) {
    AudioSource* source = audioAction.Get();
    if (source && _audioClip) source->PlayOneShot(_audioClip);
}

namespace {
// Panel references may be empty, and both forms then do nothing, which lets callers switch whole
// sets of objects without testing each.
void Activate(const Ref<GameObject>& o, bool value) {
    if (GameObject* go = o.Get()) go->SetActive(value);
}
void Activate(GameObject* go, bool value) {
    if (go) go->SetActive(value);
}
template <class T>
GameObject* ObjectOf(const Ref<T>& r) {
    T* t = r.Get();
    return t ? t->gameObject() : nullptr;
}
// The row of a widget: its parent.
GameObject* RowOf(const Component* c) {
    Transform* p = c ? c->transform()->parent() : nullptr;
    return p ? p->gameObject() : nullptr;
}
Text* TextOf(Transform* t) { return t ? t->gameObject()->GetComponent<Text>() : nullptr; }
// A null sprite is written as well, so an icon with no valid control does not keep the previous
// block's picture.
void ShowIcon(Image* img, const std::shared_ptr<Sprite>& sprite) {
    if (!img) return;
    img->SetSprite(sprite);
    img->SetNativeSize();
}
}  // namespace

std::string UIgame::NumberText(float v) {
    char buf[32];
    // Seven digits hide the noise of single precision: 0.3 is stored as about 0.300000012 and
    // still prints as 0.3. From ten million up the format changes to an exponent, as in 1e+07. The
    // longest possible result fits well within the buffer.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

// 1.237 becomes 123.7, rounds to 124 and comes back as 1.24. A tie such as 0.125 gives 12.5, which
// goes to the even 12 and so to 0.12.
float UIgame::RoundSliderValue(float v) { return Mathf::Round(v * 100.0f) / 100.0f; }

void UIgame::GetParameters(GameObject* _curEditBlock, const NumParametersInput& _sInput) {
    // A null block leaves the panel on the block it already shows.
    if (!_curEditBlock) return;
    // The panel works on its own copy, so edits reach the block only through SendParameters. Copy
    // and block are set together before drawing, so the values shown belong to the block that will
    // receive the changes.
    parametersBlock = _sInput;
    blockSetting.curEditBlock = _curEditBlock;
    ShowParameters();
    SndPlay(TypeSnd::ChangePoint);
}

// Works in two stages: first the groups, the control-set number and the input rows, then the
// toggles and sliders, which need the panel to be open. A setting exists for a block only if its
// label is present, and a missing label hides that row.
void UIgame::ShowParameters() {
    const NumParametersInput& p = parametersBlock;
    BlockSetting& b = blockSetting;
    const bool inputs = p.nameButtonInput_1 || p.nameButtonInput_2;
    const bool toggles = p.nameButtonBool_1 || p.nameButtonBool_3;
    const bool sliders = p.slider_1_name || p.slider_2_name || p.slider_3_name;
    Activate(b.InputButton, inputs);
    Activate(b.ButtonBool, toggles);
    Activate(b.Sliders, sliders);
    Activate(b.ButtonControllCreateBlock, inputs);
    // A block with nothing to set shows the SetOther object instead; all the groups were switched
    // off just above.
    if (!inputs && !toggles && !sliders) {
        Activate(SetOther, true);
        return;
    }

    // Control sets are stored from 0 and shown from 1, so a stored 0 reads "1" and a stored 3
    // reads "4".
    const std::string set = std::to_string(p.ButtonIdCell + 1);
    if (Text* t = b.ButtonIdCell.Get()) t->SetText(set);
    if (Transform* id = b.btn_id.Get())
        if (Text* t = TextOf(id->GetChild(1) ? id->GetChild(1)->GetChild(0) : nullptr)) t->SetText(set);

    // The control's number picks its icon by position. A number outside the list gives no sprite
    // instead of reading past the end.
    auto icon = [this](int32_t v) -> std::shared_ptr<Sprite> {
        if (v < 0 || v >= static_cast<int32_t>(iconBtnControl.size())) return nullptr;
        return iconBtnControl[static_cast<size_t>(v)];
    };
    // Fills one input in two places at once, the row in the panel and its mirror button, so the
    // two cannot show different keys. Without a label both are hidden and their old contents stay
    // unseen.
    auto inputRow = [&](const ParamLabel& label, int32_t value, const Ref<Text>& caption, const Ref<Image>& img,
                        const Ref<Transform>& mirror) {
        Activate(RowOf(caption.Get()), label.has_value());
        Activate(ObjectOf(mirror), label.has_value());
        if (!label) return;
        if (Text* t = caption.Get()) t->SetText(*label);
        ShowIcon(img.Get(), icon(value));
        if (Transform* m = mirror.Get()) {
            // The mirror button's layout is fixed: child 0 is the caption and child 1 the icon.
            if (Text* t = TextOf(m->GetChild(0))) t->SetText(*label);
            if (Transform* i = m->GetChild(1)) ShowIcon(i->gameObject()->GetComponent<Image>(), icon(value));
        }
    };
    inputRow(p.nameButtonInput_1, p.ButtonInput_1, b.TextInput_1, b.iconInput_1, b.btnUse_1);
    inputRow(p.nameButtonInput_2, p.ButtonInput_2, b.TextInput_2, b.iconInput_2, b.btnUse_2);

    GameObject* panel = PanelBlockSetting.Get();
    // A closed panel gets no toggles or sliders, so this method has to run again after the panel
    // opens for them to show the current values.
    if (!panel || !panel->activeSelf()) return;

    const Ref<GameObject>* toggleObj[3] = {&b.ButtonBool_1, &b.ButtonBool_2, &b.ButtonBool_3};
    const ParamLabel* toggleName[3] = {&p.nameButtonBool_1, &p.nameButtonBool_2, &p.nameButtonBool_3};
    const bool toggleOn[3] = {p.ButtonBool_1, p.ButtonBool_2, p.ButtonBool_3};
    for (int k = 0; k < 3; ++k) {
        GameObject* go = toggleObj[k]->Get();
        if (!go) continue;
        go->SetActive(toggleName[k]->has_value());
        if (!*toggleName[k]) continue;
        // The first star follows the array's pointer, the second takes the text out of the
        // optional label, which was checked just above.
        if (Text* t = TextOf(go->transform()->GetChild(0))) t->SetText(**toggleName[k]);
        if (Image* img = go->GetComponent<Image>()) img->color = toggleOn[k] ? Color::Red() : Color::Grey();
    }

    const Ref<Slider>* slider[3] = {&b.Slider_1, &b.Slider_2, &b.Slider_3};
    const Ref<Text>* caption[3] = {&b.TextSlider_1, &b.TextSlider_2, &b.TextSlider_3};
    const Ref<Text>* valueText[3] = {&b.TextValueSlider_1, &b.TextValueSlider_2, &b.TextValueSlider_3};
    const ParamLabel* name[3] = {&p.slider_1_name, &p.slider_2_name, &p.slider_3_name};
    const bool whole[3] = {p.slider_1_HoleNumbers, p.slider_2_HoleNumbers, p.slider_3_HoleNumbers};
    const SliderLimits* limits[3] = {&p.slider_1_limits, &p.slider_2_limits, &p.slider_3_limits};
    const float value[3] = {p.slider_1_value, p.slider_2_value, p.slider_3_value};
    // The panel's own writes: bounds and value change the slider without reaching the block. The mark covers
    // exactly these writes, so a bound that clamps notifies nothing and no mark is left for the player's change.
    setParameters = true;
    for (int k = 0; k < 3; ++k) {
        Slider* s = slider[k]->Get();
        if (!s) continue;
        // Switches the slider's parent, so the caption and value beside it in that row go with it.
        Activate(RowOf(s), name[k]->has_value());
        if (!*name[k]) continue;
        if (Text* t = caption[k]->Get()) t->SetText(**name[k]);
        s->SetWholeNumbers(whole[k]);
        if (const SliderLimits& lim = *limits[k]) {
            s->SetMinValue((*lim)[0]);
            s->SetMaxValue((*lim)[1]);
        }
        // Set after the whole-number mode and the bounds, so anything they did to the previous
        // block's value is overwritten with this block's own.
        s->SetValueWithoutNotify(value[k]);
        if (Text* t = valueText[k]->Get()) t->SetText(NumberText(value[k]));
    }
    setParameters = false;
}

// The full set of values is sent each time, not just the changed one, so parametersBlock must be
// complete and belong to curEditBlock.
void UIgame::SendParameters() {
    if (BlockControl* c = BlockControl::Find(blockSetting.curEditBlock.Get())) c->SetSettingBlock(parametersBlock);
}

void UIgame::ButtonInput(int _idButton) {
    if (!blockSetting.curEditBlock) return;
    SndPlay(TypeSnd::ChangePoint);
    NumParametersInput& p = parametersBlock;
    // Steps by one and wraps to 0 at the count: with 4 control sets 2 goes to 3 and 3 to 0, and
    // with 9 controls 8 goes to 0.
    auto advance = [](int32_t& v, int32_t count) { v = v + 1 < count ? v + 1 : 0; };
    switch (_idButton) {
        case 0: advance(p.ButtonIdCell, kIdControlCount); break;
        case 1: advance(p.ButtonInput_1, kTypeControlCount); break;
        case 2: advance(p.ButtonInput_2, kTypeControlCount); break;
        case 3: p.ButtonBool_1 = !p.ButtonBool_1; break;
        case 4: p.ButtonBool_2 = !p.ButtonBool_2; break;
        case 5: p.ButtonBool_3 = !p.ButtonBool_3; break;
        default: break;
    }
    // Both calls read parametersBlock, so they must follow the change above. An unknown id changes
    // nothing, and the same values are drawn and sent again.
    ShowParameters();
    SendParameters();
}

// These handlers and the listeners added in Start lead to the same code.
void UIgame::Slider_1(Slider* _slider) { SliderChanged(1, _slider); }
void UIgame::Slider_2(Slider* _slider) { SliderChanged(2, _slider); }
void UIgame::Slider_3(Slider* _slider) { SliderChanged(3, _slider); }

void UIgame::SliderChanged(int k, Slider* slider) {
    if (setParameters) return;  // the panel's own write
    if (!slider || !blockSetting.curEditBlock) return;
    NumParametersInput& p = parametersBlock;
    // Anything but 1 or 2 counts as the third slider here and in the two choices below, so k has
    // to be 1, 2 or 3.
    const bool whole = k == 1 ? p.slider_1_HoleNumbers : k == 2 ? p.slider_2_HoleNumbers : p.slider_3_HoleNumbers;
    // A continuous slider moved to 0.4567 is put back at 0.46. The write is silent because a
    // notifying one would call this method again from inside itself.
    if (!whole) slider->SetValueWithoutNotify(RoundSliderValue(slider->value()));
    // Read after the rounding, so the slider, the stored value, the label and the block all get
    // the same number.
    const float v = slider->value();
    (k == 1 ? p.slider_1_value : k == 2 ? p.slider_2_value : p.slider_3_value) = v;
    const Ref<Text>& label = k == 1 ? blockSetting.TextValueSlider_1
                             : k == 2 ? blockSetting.TextValueSlider_2
                                      : blockSetting.TextValueSlider_3;
    if (Text* t = label.Get()) t->SetText(NumberText(v));
    SendParameters();
}

void UIgame::OffEditPanel() {
    // With no block loaded, ButtonInput and SliderChanged return early, so late clicks cannot
    // change the old block. parametersBlock keeps its old values until the next GetParameters
    // replaces them.
    blockSetting.curEditBlock = nullptr;
    Activate(SetOther, false);
    Activate(blockSetting.InputButton, false);
    Activate(blockSetting.ButtonBool, false);
    Activate(blockSetting.Sliders, false);
}

// The interstitial is prepared after 3 seconds and, if a reward is wanted, the rewarded video
// after 3 more, so the two requests do not fall together. The service is looked up again after
// each wait, and a missing one is skipped.
Routine UIgame::ChecAds(bool _isReward) {
    co_await Wait(3.0f);
    if (AdvertisingApi* ads = AdvertisingApi::AdsBuild.Get()) ads->PrepareInterstitial();
    if (!_isReward) co_return;
    co_await Wait(3.0f);
    if (AdvertisingApi* ads = AdvertisingApi::AdsBuild.Get()) ads->PrepareRewardedVideo();
}

}  // namespace game
