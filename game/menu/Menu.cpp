/*
 * Runs the menu from per-frame polling plus button handlers called by name. Start fills labels,
 * snap positions and the coin counter, then launches two routines for ads and the connectivity
 * probe. Each frame Update passes the four lists through RunList, which turns scrollbar values
 * into the selections (changeMode, changeLevel, changeShop, changeShopMech) that the button
 * handlers later read. Progress, coins and ownership live in player prefs: handlers write there,
 * then call LoadMissionCell, CheckBuyUnlockLevel or SetPriceMechanism to bring the screen back in
 * line. A level's stored time doubles as its lock state, so those methods must agree on what 0 and
 * kUnlockedTime mean.
 */
#include "game/menu/Menu.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/platform/LocalTime.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationLabels.h"
#include "game/localization/LocalizationText.h"
#include "game/services/Ads.h"
#include "game/services/ConnectivityProbe.h"

namespace game {

namespace {
// Level_0, Level_1 ... up to the first number without a file, as the game scene counts them
// (game/world/LevelData.h, CampaignLevelCount): a level past a gap gets no cell.
int CampaignLength() {
    // The names go into a set so each number costs one lookup. Without a Level_0 the result is 0.
    const std::vector<std::string> names = engine::Resources::List("Levels");
    const std::set<std::string> files(names.begin(), names.end());
    int n = 0;
    while (files.count("Level_" + std::to_string(n))) ++n;
    return n;
}
}  // namespace

using engine::GameObject;
using engine::Ref;

namespace {
constexpr const char* kTag = "Menu";
const std::string kCoins(keys::plCoins);

// An unset or dead reference is skipped, so a scene may leave out panels or buttons.
void SetActive(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.Get()) g->SetActive(on);
}

// The text of entry `i` of a Localization array, or "" while the scene has none.
std::string Entry(const std::vector<std::string> Localization::*array, size_t i) {
    const Localization* loc = Localization::localization.Get();
    if (!loc) return {};
    const auto& v = loc->*array;
    return i < v.size() ? v[i] : std::string();
}

// Price and timer labels sit on the first child of their button, so that child must stay first in
// the scene. The result is null for a null or childless object, and callers test for it.
engine::Text* FirstChildText(GameObject* go) {
    if (!go || go->transform()->childCount() == 0) return nullptr;
    return go->transform()->GetChild(0)->gameObject()->GetComponent<engine::Text>();
}

// Covers a tenth of the remaining distance per call and leaves z alone. From 1.0 toward 0.8,
// successive frames give 0.98, then 0.962.
engine::Vec3 ScaleToward(const engine::Vec3& s, float target) {
    return {engine::Mathf::Lerp(s.x, target, 0.1f), engine::Mathf::Lerp(s.y, target, 0.1f), s.z};
}
}  // namespace

// ChangeLang pairs entry i with lang.extra_text[i], so a new key goes at the end, or the scene's
// label list has to be reordered with it.
const std::vector<std::string>& Menu::kExtraKeys() {
    static const std::vector<std::string> keys = {
        "menu_lang_ok", "menu_coins_levels", "menu_coins_replay", "menu_coins_double", "menu_mech_1", "menu_mech_2",
        "menu_mech_3",  "menu_mech_4",       "menu_mech_5",       "menu_mech_6",       "menu_mech_7", "menu_owned",
    };
    return keys;
}

void Menu::Lang::Reflect(engine::Reflector& r) {
    r("textBtnPlay", textBtnPlay)("info_pnl_game", info_pnl_game)("setting_text", setting_text)(
        "shop_text", shop_text)("extra_text", extra_text);
}

// Fields left out here, such as the snap positions, levelCells_ and rewardPending_, are runtime
// state that the code rebuilds or resets itself.
void Menu::Reflect(engine::Reflector& r) {
    r("PanelGameMode", PanelGameMode)("PanelChangeLevel", PanelChangeLevel)("PanelSetting", PanelSetting)(
        "PanelShop", PanelShop)("PanelShopMechanism", PanelShopMechanism)("ButtonPlay", ButtonPlay)(
        "ButtonBuy", ButtonBuy)("ButtonChoosePurchase", ButtonChoosePurchase)("buttonFreeCoins", buttonFreeCoins)(
        "buttonTimerFreeCoins", buttonTimerFreeCoins)("ButtonPurchaseMec", ButtonPurchaseMec)(
        "PanelChangeLang", PanelChangeLang)("curCoins", curCoins)("timerFreeCoins", timerFreeCoins)(
        "changeMode", changeMode)("changeLevel", changeLevel)("changeShop", changeShop)(
        "changeShopMech", changeShopMech)("curLevel", curLevel)("tempCoins", tempCoins)(
        "textVersionGame", textVersionGame)("textCoins", textCoins)("TextAdsFree", TextAdsFree)(
        "textTimerFreeCoins", textTimerFreeCoins)("scrollRectModeGame", scrollRectModeGame)(
        "scrollRectChangeLevel", scrollRectChangeLevel)("scrollRectShop", scrollRectShop)(
        "scrollRectShopMech", scrollRectShopMech)("ScrollbarModeGame", ScrollbarModeGame)(
        "ScrollbarChangeLevel", ScrollbarChangeLevel)("ScrollbarShop", ScrollbarShop)(
        "ScrollbarShopMech", ScrollbarShopMech)("spriteQuestion", spriteQuestion)("spriteLock", spriteLock)(
        "spriteLockIconGrey", spriteLockIconGrey)("spriteNotConquered", spriteNotConquered)("musicFon", musicFon)(
        "myAudio", myAudio)("sndClick", sndClick)("sndNoMoney", sndNoMoney)("sndAddMoney", sndAddMoney)(
        "sndBuy", sndBuy)("SliderVolumeAudio", SliderVolumeAudio)("SliderVolumeMusic", SliderVolumeMusic)(
        "DropdownQuality", DropdownQuality)("changeLang", changeLang)("panelChangeLangButton", panelChangeLangButton)(
        "TextLanguageName", TextLanguageName)("panelChangeLangTextLang", panelChangeLangTextLang)(
        "panelChangeLangTextLangName", panelChangeLangTextLangName)("priceMech", priceMech)("lang", lang)(
        "dirLight", dirLight)("PPVMobile", PPVMobile)("onlineProbeAddress", onlineProbeAddress);
}

Menu* Menu::Find() {
    engine::Camera* cam = engine::Camera::Main();
    return cam ? cam->gameObject()->GetComponent<Menu>() : nullptr;
}

void Menu::Start() {
    if (engine::Text* t = textVersionGame.Get()) t->SetText("v. " + engine::Application::version() + ".0");
    SetScroll();
    ChangeLang();
    // Both counters start at the stored balance, so Update sees no difference and the text doesn't
    // count up from zero when the menu opens.
    tempCoins = GetCoin();
    curCoins = static_cast<float>(tempCoins);
    if (engine::Text* t = textCoins.Get()) t->SetText(std::to_string(tempCoins));
    // A label set in the scene wins; otherwise the timer button's first child is used.
    if (!textTimerFreeCoins) textTimerFreeCoins = FirstChildText(buttonTimerFreeCoins.Get());
    // Covers a scene that starts with the machine shop already open, where no OpenClosePanel call
    // would load the previews.
    ShowMechanismPreviews(PanelShopMechanism && PanelShopMechanism->activeSelf());
    StartRoutine(SendGetOnline(0));
    StartRoutine(ChecAds());
}

void Menu::Update() {
    ScrollModeGame();
    ScrollChangeLevel();
    ScrollShop();
    ScrollShopMechanism();
    // The shown balance chases tempCoins by 5% of the gap per frame: from 100 to 150 it goes to
    // 102.5, printed as 102. Within one coin it jumps to the target; without that jump the
    // truncated number could linger one short of the real balance.
    if (curCoins != static_cast<float>(tempCoins)) {
        curCoins += (static_cast<float>(tempCoins) - curCoins) * 0.05f;
        if (std::abs(static_cast<float>(tempCoins) - curCoins) <= 1) curCoins = static_cast<float>(tempCoins);
        if (engine::Text* t = textCoins.Get()) t->SetText(std::to_string(static_cast<int>(curCoins)));
    }
    TimerFreeCoins();
    // The phone's back button (Escape on a keyboard) closes the language panel, then goes back to the modes.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        // The language panel takes priority, so one press closes just that panel. On the modes
        // panel with no language panel open the key does nothing here.
        if (PanelChangeLang && PanelChangeLang->activeSelf()) ButtonCloseLangPanel();
        else if (!PanelGameMode || !PanelGameMode->activeSelf()) ButtonBack();
    }
    if (kDebugKeys && engine::Input::GetKeyDown(engine::KeyCode::Q)) {
        SetCoin(GetCoin() + kDebugCoins);
        Play(sndAddMoney);
    }
}

// ---- Lists ----

std::vector<float> Menu::SnapPositions(int n) {
    // Five cells give 0, 0.25, 0.5, 0.75 and 1. One cell is handled apart because n - 1 would
    // divide by zero.
    std::vector<float> p;
    if (n <= 0) return p;
    if (n == 1) return {0.0f};
    for (int i = 0; i < n; ++i) p.push_back(static_cast<float>(i) * (1.0f / static_cast<float>(n - 1)));
    return p;
}

engine::RectTransform* Menu::ContentOf(engine::ScrollRect* rect) { return rect ? rect->content.Get() : nullptr; }

void Menu::SetScroll() {
    // Counts every child, active or not, and yields 0 for a list without a content row.
    auto count = [](engine::ScrollRect* r) {
        engine::RectTransform* c = ContentOf(r);
        return c ? c->transform()->childCount() : 0;
    };
    // The level list is absent here because LoadMissionCell creates its cells and sizes its row;
    // StartGame computes its positions when the panel opens.
    listScrollPosModeGame = SnapPositions(count(scrollRectModeGame.Get()));
    listScrollPosShop = SnapPositions(count(scrollRectShop.Get()));
    listScrollPosShopMec = SnapPositions(count(scrollRectShopMech.Get()));
    for (auto* r : {scrollRectModeGame.Get(), scrollRectShop.Get(), scrollRectShopMech.Get()})
        if (engine::RectTransform* c = ContentOf(r)) RecalculateRectTransform(c);
}

void Menu::RunList(GameObject* panel, engine::ScrollRect* rect, engine::Scrollbar* bar,
                   const std::vector<float>& positions, float& snap, int& selection, GameObject* button,
                   ListScales scales, void (Menu::*reaction)()) {
    // A hidden list keeps its selection and snap value, so handlers can still read the last choice
    // after its panel closes.
    if (!panel || !panel->activeInHierarchy() || !bar) return;
    const int n = static_cast<int>(positions.size());
    // A list of fewer than two cells has nothing to snap between.
    if (n < 2) {
        selection = 0;
        return;
    }
    // Half the gap between neighbours, so each cell owns the stretch around its position. With
    // five cells h is 0.125 and cell 2 owns 0.375 to 0.625, both ends excluded; a value exactly on
    // a border matches no cell and leaves the selection as it was.
    const float h = (1.0f / static_cast<float>(n - 1)) * 0.5f;
    // Fast inertia counts as dragging too, so a flicked list keeps rolling after release and is
    // pulled to a cell once it slows to kDragVelocity or less.
    const bool dragged = engine::Input::pointerHeld() || (rect && std::abs(rect->velocity().x) > kDragVelocity);
    float buttonTarget = scales.settled;
    if (dragged) {
        const float v = bar->value();
        // Remembers the last dragged position; after release the settling branch uses it, not the
        // moving bar, to decide which cell attracts the list.
        snap = v;
        for (int i = 0; i < n; ++i) {
            if (positions[i] - h < v && v < positions[i] + h) {
                selection = i;
                // Click and reaction fire on a change of index, not on each frame that the pointer
                // rests over the same cell.
                if (i != tempIdChange) {
                    tempIdChange = i;
                    PlayClick();
                    if (reaction) (this->*reaction)();
                }
                break;
            }
        }
        buttonTarget = scales.dragged;
    } else {
        // Settling pulls the bar a tenth of the way to the cell that owns snap. Other code can
        // steer a list by writing snap, as StartGame does with scrollChangeLevel. This branch
        // plays no click and runs no reaction.
        for (int i = 0; i < n; ++i) {
            if (positions[i] - h < snap && snap < positions[i] + h) {
                bar->SetValue(engine::Mathf::Lerp(bar->value(), positions[i], 0.1f));
                selection = i;
                break;
            }
        }
    }
    // The button shrinks while the list moves and grows back when it settles, if the scales are
    // set that way.
    if (button) button->transform()->SetLocalScale(ScaleToward(button->transform()->localScale(), buttonTarget));
    if (engine::RectTransform* content = ContentOf(rect)) {
        engine::Transform* row = content->transform();
        // Child index is compared with the selected position index, so a row must hold its cells
        // and nothing else, in list order.
        for (int i = 0; i < row->childCount(); ++i) {
            engine::Transform* cell = row->GetChild(i);
            cell->SetLocalScale(ScaleToward(cell->localScale(), i == selection ? scales.selected : scales.other));
        }
    }
}

void Menu::ScrollModeGame() {
    // The four scales are, in order, button while dragged, button when settled, selected cell and
    // other cells. No reaction is needed, since StartGame reads changeMode when pressed.
    RunList(PanelGameMode.Get(), scrollRectModeGame.Get(), ScrollbarModeGame.Get(), listScrollPosModeGame,
            scrollModeGame, changeMode, ButtonPlay.Get(), {0.8f, 1.0f, 1.0f, 0.8f}, nullptr);
}

void Menu::ScrollChangeLevel() {
    // Passing a new cell runs CheckBuyUnlockLevel, which swaps the play and buy buttons to suit
    // the level under the centre.
    RunList(PanelChangeLevel.Get(), scrollRectChangeLevel.Get(), ScrollbarChangeLevel.Get(), listScrollPosChangeLevel,
            scrollChangeLevel, changeLevel, ButtonPlay.Get(), {0.8f, 1.0f, 1.0f, 0.8f}, &Menu::CheckBuyUnlockLevel);
}

void Menu::ScrollShop() {
    // AddFreeCoins checks changeShop, the selection this list writes, against kFreeCoinsCell.
    RunList(PanelShop.Get(), scrollRectShop.Get(), ScrollbarShop.Get(), listScrollPosShop, scrollShop, changeShop,
            ButtonChoosePurchase.Get(), {0.7f, 0.9f, 0.9f, 0.8f}, nullptr);
}

void Menu::ScrollShopMechanism() {
    // Passing a new cell runs SetPriceMechanism, which updates the price label or hides the button
    // for an owned machine.
    RunList(PanelShopMechanism.Get(), scrollRectShopMech.Get(), ScrollbarShopMech.Get(), listScrollPosShopMec,
            scrollShopMec, changeShopMech, ButtonPurchaseMec.Get(), {0.8f, 1.0f, 1.0f, 0.8f},
            &Menu::SetPriceMechanism);
}

void Menu::RecalculateRectTransform(engine::RectTransform* rect) {
    if (!rect) return;
    float spacing = 0;
    engine::RectOffset padding;
    // A row without a horizontal layout group is measured with zero spacing and default padding.
    if (auto* row = rect->gameObject()->GetComponent<engine::HorizontalLayoutGroup>()) {
        spacing = row->spacing;
        padding = row->padding;
    }
    float width = static_cast<float>(padding.horizontal());
    int active = 0;
    engine::Transform* t = rect->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        auto* crt = child->GetComponent<engine::RectTransform>();
        // Hidden children are left out of both the width and the spacing count.
        if (!child->activeSelf() || !crt) continue;
        width += crt->rect().width;
        ++active;
    }
    // Gaps number one fewer than cells. Three cells of 100 with spacing 20 and a total padding of
    // 30 give 30 + 300 + 40 = 370.
    if (active > 1) width += spacing * static_cast<float>(active - 1);
    rect->SetSizeWithCurrentAnchors(0, width);
}

void Menu::ShowMechanismPreviews(bool show) {
    engine::RectTransform* content = ContentOf(scrollRectShopMech.Get());
    // A filled machineCellPictures_ means the previews are up, so asking for the state already in
    // force returns here. Without this, a second show would save the previews as if they were the
    // cells' own pictures.
    if (!content || show == !machineCellPictures_.empty()) return;
    engine::Transform* row = content->transform();
    for (int i = 0; i < row->childCount(); ++i) {
        engine::Transform* picture = row->GetChild(i)->GetChild(0);
        engine::Image* img = picture ? picture->gameObject()->GetComponent<engine::Image>() : nullptr;
        if (!show) {
            if (img && static_cast<size_t>(i) < machineCellPictures_.size()) img->SetSprite(machineCellPictures_[static_cast<size_t>(i)]);
            continue;
        }
        // One entry is pushed per cell, null where there is no image, so that index i still
        // matches cell i when the pictures are put back.
        machineCellPictures_.push_back(img ? img->sprite() : nullptr);
        std::string missing;  // a machine without its preview yet keeps the cell's picture
        // File numbers start at 1 while cells start at 0, so cell 0 loads M_1.
        if (auto s = engine::Resources::LoadSprite("ShopMechanism/saveIcon/M_" + std::to_string(i + 1), &missing); s && img)
            img->SetSprite(s);
    }
    if (!show) {
        // Emptying the list also marks the previews as closed, which the check at the top depends
        // on.
        machineCellPictures_.clear();
        return;
    }
    // The heaviest screen of the game: the random-play soak checks that its baseline saw it.
    engine::Log::Info(kTag, "machine shop open at frame " + std::to_string(engine::Time::frameCount) + ": " +
                                std::to_string(machineCellPictures_.size()) + " previews shown");
}

// ---- Panels and the game ----

void Menu::StartGame() {
    // The same button serves two steps. On the modes panel it stores the mode and, except for mode
    // 1, opens the level list and stops there; with the modes panel hidden it stores the chosen
    // level. Mode 1 and a chosen level both go on to load the scene.
    GameObject* modes = PanelGameMode.Get();
    if (modes && modes->activeSelf()) {
        PlayClick();
        PlayerPrefsSafe::SetInt(std::string(keys::modeGame), changeMode);
        if (changeMode != 1) {
            SetActive(PanelChangeLevel, true);
            SetActive(PanelGameMode, false);
            engine::RectTransform* content = ContentOf(scrollRectChangeLevel.Get());
            // Taken from the row as it stands now, since its cells are created at run time.
            listScrollPosChangeLevel = SnapPositions(content ? content->transform()->childCount() : 0);
            // Aims the list at the furthest open level: with nine cells and curLevel 4 the snap
            // value is 0.5, and RunList glides there over the next frames. Levels 0 and 1 leave
            // the list where it is.
            if (curLevel >= 2 && curLevel < static_cast<int>(listScrollPosChangeLevel.size()))
                scrollChangeLevel = listScrollPosChangeLevel[static_cast<size_t>(curLevel)];
            // Sets the buttons at once, because RunList calls this just when a drag reaches
            // another cell.
            CheckBuyUnlockLevel();
            return;
        }
    } else {
        // A level is open when the one before it has a nonzero time. Level 0 has no predecessor
        // and is always open.
        if (changeLevel > 0 && GetTimeLevel(changeLevel - 1) == 0) return;  // locked
        PlayClick();
        PlayerPrefsSafe::SetInt(std::string(keys::mission), changeLevel);
    }
    Ads::Get().ShowInterstitial();
    engine::SceneManager::LoadScene("Map");
}

void Menu::OpenClosePanel(int _idButton) {
    PlayClick();
    // The index is the button's argument: 0 settings, 1 coins shop, 2 machine shop. Any other
    // number plays the click and changes nothing. Nothing toggles here; ButtonBack does the
    // closing.
    Ref<GameObject> panels[3] = {PanelSetting, PanelShop, PanelShopMechanism};
    if (_idButton < 0 || _idButton > 2) return;
    for (int i = 0; i < 3; ++i) SetActive(panels[i], i == _idButton);
    // Called for every valid index, so moving from the machine shop to another panel also restores
    // the cells' own pictures.
    ShowMechanismPreviews(_idButton == 2);
    // Comes after the panel is shown, since the selected machine may have been bought and its
    // button must then be hidden.
    if (_idButton == 2) SetPriceMechanism();
    SetActive(PanelGameMode, false);
    SetActive(PanelChangeLevel, false);
    SetActive(ButtonPlay, false);
    SetActive(ButtonBuy, false);
}

// Returns to the modes from whichever panel is open, so it switches off each of them without
// asking which one it was. The preview call does nothing if the machine shop was not showing.
void Menu::ButtonBack() {
    PlayClick();
    SetActive(PanelGameMode, true);
    SetActive(ButtonPlay, true);
    SetActive(PanelChangeLevel, false);
    SetActive(PanelSetting, false);
    SetActive(PanelShop, false);
    SetActive(PanelShopMechanism, false);
    ShowMechanismPreviews(false);
    SetActive(ButtonBuy, false);
}

void Menu::ButtonCloseLangPanel() {
    PlayClick();
    SetActive(PanelChangeLang, false);
}

// ---- Progression and shop ----

int Menu::GetCoin() const { return PlayerPrefsSafe::GetInt(kCoins); }

// Stores the balance and moves just the target; the visible number follows through curCoins in
// Update. Code that wrote the pref directly would leave the counter stale.
void Menu::SetCoin(int coins) {
    PlayerPrefsSafe::SetInt(kCoins, coins);
    tempCoins = GetCoin();
}

// 0 means neither completed nor bought past, kUnlockedTime means bought past, and another positive
// value is a best time. SetTimeLevel writes the marker unconditionally, so callers must first
// check that the stored time is 0.
float Menu::GetTimeLevel(int _idLevel) { return engine::PlayerPrefs::GetFloat(keys::TimeLvel(_idLevel), 0.0f); }
void Menu::SetTimeLevel(int _idLevel) { engine::PlayerPrefs::SetFloat(keys::TimeLvel(_idLevel), kUnlockedTime); }
int Menu::GetShowAdsDay() { return engine::PlayerPrefs::GetInt(std::string(keys::showAdsDay), 0); }
// Clamped at 0, so the daily allowance can't be stored as a negative number.
void Menu::SetShowAdsDay(int value) { engine::PlayerPrefs::SetInt(std::string(keys::showAdsDay), value < 0 ? 0 : value); }

std::string Menu::GetScreen(const std::string& _nameScreen) {
    return engine::DataFolder::Combine("SavedScreenLvl/" + _nameScreen);
}

std::vector<std::string> Menu::LevelPictures(int i) {
    std::vector<std::string> out;
    // The player's picture is stored under the bare level number, without an extension.
    const std::string own = GetScreen(std::to_string(i));
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // and a directory of that name is rejected too.
    if (std::filesystem::is_regular_file(own, ec)) out.push_back(own);
    const std::string shipped =
        engine::Resources::FindFile(std::string(kShippedLevelPictures) + "/Level_" + std::to_string(i), {".png"});
    if (!shipped.empty()) out.push_back(shipped);
    return out;
}

std::string Menu::FormatTime(float seconds) {
    // Rounds to milliseconds, then drops the fraction of a second: 75.4 gives 01:15, while 59.9996
    // rounds up to 60000 ms and gives 01:00. The sign is ignored.
    const long long ms = std::llround(std::fabs(static_cast<double>(seconds)) * 1000.0);
    // Minutes wrap at the hour, so 3599 shows 59:59 and 3600 shows 00:00. Two digits each also
    // keep the text within the 8-byte buffer.
    const long long mm = (ms / 60000) % 60, ss = (ms / 1000) % 60;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", mm, ss);
    return buf;
}

void Menu::NoMoney() {
    Play(sndNoMoney);
    if (engine::Text* t = textCoins.Get())
        if (auto* anim = t->gameObject()->GetComponent<engine::Animator>()) anim->Play("NoMoney");
}

void Menu::CheckBuyUnlockLevel() {
    // Three outcomes. With changeLevel 3, a time on level 2 shows the play button; no time on
    // level 2 but one on level 1 offers level 3 for 3 x 10 + 90 = 120; no time on either hides
    // both buttons.
    if (changeLevel <= 0 || GetTimeLevel(changeLevel - 1) != 0) {
        SetActive(ButtonPlay, true);
        SetActive(ButtonBuy, false);
        return;
    }
    SetActive(ButtonPlay, false);
    SetActive(ButtonBuy, true);
    if (GameObject* b = ButtonBuy.Get())
        if (engine::Text* label = FirstChildText(b)) label->SetText(std::to_string(GetPriceLevel()));
    // Level 1 skips this test because there is no level before level 0 to look at.
    if (changeLevel > 1 && GetTimeLevel(changeLevel - 2) == 0) SetActive(ButtonBuy, false);
}

void Menu::UnlockLevel() {
    // Only the level right after the last completed or unlocked one is for sale; anything else (a level
    // already open, one further on) is left as it is, so a real best time is never overwritten.
    if (changeLevel <= 0 || GetTimeLevel(changeLevel - 1) != 0) return;
    if (changeLevel > 1 && GetTimeLevel(changeLevel - 2) == 0) return;
    // Computed from changeLevel, the same value the buy button's label was made from.
    const int price = GetPriceLevel();
    if (GetCoin() < price) {
        NoMoney();
        return;
    }
    Play(sndBuy);
    SetCoin(GetCoin() - price);
    // The marker goes on the level before the bought one, since that is the time the lock checks
    // read. Buying level 3 writes kUnlockedTime to level 2, which the guards above have shown to
    // hold 0.
    SetTimeLevel(changeLevel - 1);
    engine::Log::Info(kTag, "level " + std::to_string(changeLevel) + " unlocked for " + std::to_string(price));
    // The cells already exist, so this just refreshes their text and icons: the bought level loses
    // its lock and those after it keep theirs.
    LoadMissionCell();
    CheckBuyUnlockLevel();
}

void Menu::SetPriceMechanism() {
    // The price list defines which cells are machines for sale; a selection outside it hides the
    // button, as an owned machine does.
    const bool known = changeShopMech >= 0 && changeShopMech < static_cast<int>(priceMech.size());
    const bool owned = known && PlayerPrefsSafe::GetInt(keys::BuyMech(changeShopMech)) != 0;
    SetActive(ButtonPurchaseMec, known && !owned);
    if (known && !owned)
        if (engine::Text* label = FirstChildText(ButtonPurchaseMec.Get()))
            label->SetText(std::to_string(priceMech[static_cast<size_t>(changeShopMech)]));
}

void Menu::ButtonBuyMechanism() {
    // Guards the price lookup below against a selection with no price.
    if (changeShopMech < 0 || changeShopMech >= static_cast<int>(priceMech.size())) return;
    const std::string key = keys::BuyMech(changeShopMech);
    // A machine already owned is never charged again.
    if (PlayerPrefsSafe::GetInt(key) != 0) {
        SetPriceMechanism();
        return;
    }
    const int price = priceMech[static_cast<size_t>(changeShopMech)];
    if (GetCoin() < price) {
        NoMoney();
        return;
    }
    Play(sndBuy);
    SetCoin(GetCoin() - price);
    PlayerPrefsSafe::SetInt(key, 1);
    // Reads the ownership flag just written and hides the button.
    SetPriceMechanism();
}

// ---- Free coins ----

void Menu::AddFreeCoins() {
    // The offer works when its own cell is selected and the previous wait has run out.
    if (changeShop != kFreeCoinsCell || timerFreeCoins > 0) return;
    if (GetShowAdsDay() <= 0 || rewardPending_) return;  // today's allowance is used up, or a video is showing
    // Raised before the request, so a callback that arrives immediately still finds it set and a
    // second press is refused.
    rewardPending_ = true;
    // The answer may come after the menu is gone, so the callback holds a Ref and stops if it no
    // longer resolves.
    Ref<Menu> self(this);
    Ads::Get().ShowRewarded(TypeAds::Menu, [self](bool earned) {
        Menu* m = self.Get();
        if (!m) return;
        if (earned) m->SuccessfullyShowAds();
        else m->rewardPending_ = false;
    });
}

void Menu::SuccessfullyShowAds() {
    // Paid once per request: a late or repeated callback finds nothing pending.
    if (!rewardPending_) return;
    rewardPending_ = false;
    SetCoin(GetCoin() + kFreeCoins);
    Play(sndAddMoney);
    // The allowance drops on payment, not on request.
    SetShowAdsDay(GetShowAdsDay() - 1);
    if (engine::Text* t = TextAdsFree.Get()) t->gameObject()->SetActive(false);
    timerFreeCoins = kFreeCoinsWait;
    // One more than the wait, so the first tick differs from it and writes the label: 119.98
    // truncates to 119, shown as 01:59.
    tempTimerFreeCoins = static_cast<int>(kFreeCoinsWait) + 1;
    SetActive(buttonFreeCoins, false);
    SetActive(buttonTimerFreeCoins, true);
}

void Menu::TimerFreeCoins() {
    if (timerFreeCoins <= 0) return;
    timerFreeCoins -= engine::Time::deltaTime;
    // Truncating to whole seconds and comparing with the last value keeps the label from being
    // rewritten each frame.
    const int whole = static_cast<int>(timerFreeCoins);
    if (whole == tempTimerFreeCoins) return;
    // Brings the offer button back with the remaining allowance and asks for the next video ahead
    // of time.
    if (whole <= 0) {
        Ads::Get().PrepareRewarded();
        SetActive(buttonFreeCoins, true);
        SetActive(buttonTimerFreeCoins, false);
        if (engine::Text* t = TextAdsFree.Get()) {
            t->gameObject()->SetActive(true);
            t->SetText("Ads: " + std::to_string(GetShowAdsDay()));
        }
    }
    tempTimerFreeCoins = whole;
    // A long frame can carry the timer below zero, and FormatTime drops the sign, so -3 would
    // otherwise read 00:03.
    const int shown = whole < 0 ? 0 : whole;
    if (engine::Text* t = textTimerFreeCoins.Get()) t->SetText(FormatTime(static_cast<float>(shown)));
}

engine::Routine Menu::ChecAds() {
    co_await engine::Wait(1.0f);
    Ads::Get().PrepareInterstitial();
    co_await engine::Wait(1.0f);
    auto show = [this](bool on) {
        if (engine::Text* t = TextAdsFree.Get()) {
            t->gameObject()->SetActive(on);
            t->SetText("     " + std::to_string(GetShowAdsDay()));
        }
    };
    // With no allowance left the counter is hidden and no rewarded video is prepared at this
    // point.
    if (GetShowAdsDay() > 0) {
        show(true);
        Ads::Get().PrepareRewarded();
    } else {
        show(false);
    }
    const int today = engine::LocalTime::Now().day;
    const std::string dateKey(keys::curDateAds);
    // The stored day is compared for inequality, so any change of day refills. The allowance is
    // set to kAdsPerDay rather than added to, so unused videos don't carry over.
    if (today != engine::PlayerPrefs::GetInt(dateKey, 0)) {
        engine::PlayerPrefs::SetInt(dateKey, today);
        SetShowAdsDay(kAdsPerDay);
        show(true);
    }
    if (engine::Text* t = TextAdsFree.Get()) t->SetText("     " + std::to_string(GetShowAdsDay()));
}

engine::Routine Menu::SendGetOnline(float timer) {
    auto pause = engine::Wait(timer);
    co_await pause;
    // Through the web client, only with the player's consent, and backing off after failures; an empty address
    // (the shipped value) sends nothing.
    Ref<Menu> self(this);
    // The callback goes through a Ref because an answer may arrive after the menu has been
    // destroyed. When it runs, it shows the ads counter.
    engine::Routine probe = ConnectivityProbe::Run(onlineProbeAddress, kProbeTimeout, [self] {
        if (Menu* m = self.Get())
            if (engine::Text* t = m->TextAdsFree.Get()) t->gameObject()->SetActive(true);
    });
    co_await std::move(probe);
}

// ---- Labels and the level list ----

void Menu::ChangeLang() {
    ApplyLabel(lang.textBtnPlay, Entry(&Localization::text_mission, 0));
    for (size_t i = 0; i < lang.info_pnl_game.size(); ++i)
        ApplyLabel(lang.info_pnl_game[i], Entry(&Localization::text_info_pnl_game, i));
    for (size_t i = 0; i < lang.shop_text.size(); ++i) ApplyLabel(lang.shop_text[i], Entry(&Localization::text_shop, i));
    // Entries 5 to 7 are the quality names used below, so labels 5, 6 and 7 skip over them to
    // entries 8, 9 and 10.
    for (size_t i = 0; i < lang.setting_text.size(); ++i)
        ApplyLabel(lang.setting_text[i], Entry(&Localization::text_setting, i <= 4 ? i : i + 3));
    // Bounded by both lists, so extra labels in the scene stay untouched and extra keys are
    // ignored.
    for (size_t i = 0; i < lang.extra_text.size() && i < kExtraKeys().size(); ++i)
        ApplyLabel(lang.extra_text[i], LocalizationText::GetText(kExtraKeys()[i]));
    ApplyLabel(panelChangeLangTextLang, Entry(&Localization::text_setting, 9));
    if (engine::Button* b = panelChangeLangButton.Get()) ApplyLabel(Ref<engine::Text>(FirstChildText(b->gameObject())), Entry(&Localization::text_setting, 10));
    // Listed from entry 7 down to 5, so dropdown value 0 shows entry 7. Changing this order would
    // change what a saved value displays.
    listQuality = {Entry(&Localization::text_setting, 7), Entry(&Localization::text_setting, 6),
                   Entry(&Localization::text_setting, 5)};
    if (engine::Dropdown* d = DropdownQuality.Get()) {
        // Rebuilding the options would lose the choice, so it is saved and put back without
        // notifying, which keeps a language change from acting as a quality change.
        const int value = d->value();
        d->ClearOptions();
        d->AddOptions(listQuality);
        d->SetValueWithoutNotify(value);
        d->RefreshShownValue();
    }
    LoadMissionCell();
}

void Menu::LoadMissionCell() {
    engine::RectTransform* content = ContentOf(scrollRectChangeLevel.Get());
    if (!content) return;
    engine::Transform* row = content->transform();
    // The first call builds the cells and loads pictures; later ones, after a purchase or a
    // language change, refresh the existing cells.
    const bool firstBuild = levelCells_.empty();
    if (firstBuild) {
        if (row->childCount() < 1) {
            engine::Log::Warning(kTag, "the level list has no cell template (the first child of its row); add one to Scenes/Menu");
            return;
        }
        GameObject* templ = row->GetChild(0)->gameObject();
        const int levels = CampaignLength();
        for (int i = 0; i < levels; ++i) {
            GameObject* cell = engine::Instantiate(templ, row);
            cell->name = "Level_" + std::to_string(i);
            cell->transform()->SetLocalScale(templ->transform()->localScale());
            levelCells_.push_back(cell);
        }
        // The template leaves the row now, so the cells are children 0 .. n-1 from here on.
        templ->SetActive(false);
        // Detached at once instead of relying on Destroy to take it out of the row. RunList and
        // the snap positions equate child index with level number, so a leftover first child would
        // shift them by one.
        templ->transform()->SetParent(nullptr, false);
        engine::Destroy(templ);
    }
    auto child = [](GameObject* cell, int i) -> GameObject* {
        engine::Transform* t = cell->transform()->GetChild(i);
        return t ? t->gameObject() : nullptr;
    };
    // Becomes true after the first level without a time, and from there on each cell is drawn
    // locked.
    bool locked = false;
    for (size_t i = 0; i < levelCells_.size(); ++i) {
        GameObject* cell = levelCells_[i].Get();
        if (!cell) continue;
        // The cell's layout is fixed by child index: 0 picture, 1 icon, 3 title, 4 a row whose
        // first child holds the status text. Reordering the template's children breaks this.
        GameObject* pictureGo = child(cell, 0);
        GameObject* iconGo = child(cell, 1);
        engine::Image* picture = pictureGo ? pictureGo->GetComponent<engine::Image>() : nullptr;
        engine::Image* icon = iconGo ? iconGo->GetComponent<engine::Image>() : nullptr;
        GameObject* titleGo = child(cell, 3);
        engine::Text* title = titleGo ? titleGo->GetComponent<engine::Text>() : nullptr;
        GameObject* statusRow = child(cell, 4);
        engine::Text* status = FirstChildText(statusRow);
        auto setIcon = [&](const std::shared_ptr<engine::Sprite>& s) {
            if (!icon) return;
            icon->gameObject()->SetActive(true);
            icon->SetSprite(s);
            // Icons may differ in size, so the image is resized after each swap.
            icon->SetNativeSize();
        };
        const float t = GetTimeLevel(static_cast<int>(i));
        // Stored times of 42, 3599, 0 and 0 draw level 0 with 00:42, levels 1 and 2 with the
        // question mark, and level 3 locked. The exact comparison works because 3599 is stored and
        // read back as a float without rounding.
        if ((t == kUnlockedTime || t == 0) && !locked) {
            if (picture) picture->SetSprite(spriteNotConquered);
            if (status) status->SetText(Entry(&Localization::text_mission, 3));
            setIcon(spriteQuestion);
        } else if (t > 0) {
            if (status) status->SetText(Entry(&Localization::text_mission, 2) + ": " + FormatTime(t));
            // Reading and decoding the pictures is done once; a refresh changes just the text of a
            // completed level.
            if (firstBuild) {
                if (icon) icon->gameObject()->SetActive(false);
                const std::vector<std::string> files =
                    picture ? LevelPictures(static_cast<int>(i)) : std::vector<std::string>{};
                for (const std::string& file : files) {
                    std::string why;
                    if (auto shot = engine::Sprite::FromPngFile(file, &why)) {
                        shot->pixelsPerUnit = 1000;
                        shot->pivot = {0.5f, 0.5f};
                        picture->SetSprite(shot);
                        picture->SetNativeSize();
                        // Must follow SetNativeSize, which would otherwise replace this fixed size
                        // with the picture's own.
                        if (auto* prt = picture->gameObject()->GetComponent<engine::RectTransform>())
                            prt->SetSizeDelta({740, 490});
                        break;
                    }
                    engine::Log::Warning(kTag, "level picture " + file + " is unreadable (" + why +
                                                   "); the next one, or the cell's own, is shown");
                }
            }
        }
        // Runs last so that the lock overrides whatever was drawn above, including a time stored
        // beyond the first gap.
        if (locked) {
            if (picture) picture->SetSprite(spriteLockIconGrey);
            if (status) status->SetText(Entry(&Localization::text_mission, 4));
            setIcon(spriteLock);
        }
        // Titles count from 1, while prefs, file names and the log use the index from 0.
        if (title) title->SetText(Entry(&Localization::text_mission, 1) + " " + std::to_string(i + 1));
        // Set after the cell is drawn, so the first level without a time still appears open. With
        // times on levels 0 to 3 and curLevel still 0, curLevel becomes 4, which is where
        // StartGame scrolls.
        if (t == 0) {
            locked = true;
            if (curLevel == 0) curLevel = static_cast<int>(i);
        }
    }
    // Needed just once, as refreshes neither add nor remove cells; it has to come after the
    // template has left the row, or its width might be counted.
    if (firstBuild) RecalculateRectTransform(content);
}

// ---- Sounds ----

void Menu::Play(const engine::AudioClipPtr& clip) {
    // A missing source or clip makes the call silent, so scenes may leave sounds unset.
    if (engine::AudioSource* a = myAudio.Get())
        if (clip) a->PlayOneShot(clip);
}

void Menu::PlayClick() { Play(sndClick); }

void RegisterMenu() {
    engine::ComponentRegistry::Register<Menu>();
    using engine::EventMethods;
    // The strings are looked up apart from the C++ names, so renaming a method is harmless while
    // its string stays, but changing a string cuts off the events that use it.
    EventMethods::Register<Menu>("StartGame", &Menu::StartGame);
    EventMethods::Register<Menu>("OpenClosePanel", &Menu::OpenClosePanel);
    EventMethods::Register<Menu>("ButtonBack", &Menu::ButtonBack);
    EventMethods::Register<Menu>("UnlockLevel", &Menu::UnlockLevel);
    EventMethods::Register<Menu>("ButtonBuyMechanism", &Menu::ButtonBuyMechanism);
    EventMethods::Register<Menu>("AddFreeCoins", &Menu::AddFreeCoins);
    EventMethods::Register<Menu>("ButtonCloseLangPanel", &Menu::ButtonCloseLangPanel);
}

}  // namespace game
