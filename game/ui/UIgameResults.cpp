// The game screen's level progress and results: the objective counter, the results panel with the reward and
// the best time, the next level, the double-coins offer, the pause panel and the training pages.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/construction/Building.h"
#include "game/construction/Collaborators.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/Localization.h"
#include "game/ui/UIgame.h"

namespace game {

using namespace engine;

namespace {
constexpr const char* kTag = "UIgame";
constexpr float kNextLevelDelay = 5.0f;  // seconds the results stay before the next level is offered

// A reference that resolves to nothing is skipped, so a scene without one of the panels or buttons
// still runs the rest of the results flow.
void SetActive(const Ref<GameObject>& o, bool value) {
    if (GameObject* go = o.Get()) go->SetActive(value);
}

// Finds a label by its position among the panel's direct children. SetBeem therefore depends on
// their order in the scene: 1 is the title, 2 the reward, 3 the time of this run and 4 the best
// time.
Text* ChildText(const Ref<GameObject>& panel, int index) {
    GameObject* p = panel.Get();
    Transform* child = p ? p->transform()->GetChild(index) : nullptr;
    return child ? child->gameObject()->GetComponent<Text>() : nullptr;
}

// With no localization or an index outside the table this gives an empty string, so the caller's
// label still shows its number: for stored mission 4 the title becomes " - 5".
std::string LevelText(int index) {
    const Localization* loc = Localization::localization.Get();
    if (!loc || index < 0 || index >= static_cast<int>(loc->text_level_completed.size())) return {};
    return loc->text_level_completed[index];
}
}  // namespace

// The stored mission counts from 0, which is why the results title adds 1 to it.
SafeInt UIgame::GetCurMission() const { return SafeInt(PlayerPrefsSafe::GetInt(std::string(keys::mission))); }
SafeInt UIgame::GetCoin() const { return SafeInt(PlayerPrefsSafe::GetInt(std::string(keys::plCoins))); }
void UIgame::SetCoin(SafeInt value) { PlayerPrefsSafe::SetInt(std::string(keys::plCoins), value.Get()); }
SafeInt UIgame::GetLevelComplete(int32_t _idLevel) const {
    return SafeInt(PlayerPrefsSafe::GetInt(keys::LvlComplete(_idLevel)));
}
void UIgame::SetLevelComplete(int32_t _idLevel, int32_t _value) {
    PlayerPrefsSafe::SetInt(keys::LvlComplete(_idLevel), _value);
}
// The default of 0 means that no time is stored yet; SetBeem tests for it before comparing or
// showing a best time.
float UIgame::GetTimeLevel(int32_t _idLevel) const { return PlayerPrefs::GetFloat(keys::TimeLvel(_idLevel), 0.0f); }
void UIgame::SetTimeLevel(int32_t _idLevel, float _value) { PlayerPrefs::SetFloat(keys::TimeLvel(_idLevel), _value); }

// Takes the completions before this one: 0 pays 10, 3 pays 7, and 9 or more pay 1. The subtraction
// is done in 64 bits so an extreme stored count cannot overflow before the clamp.
int32_t UIgame::Reward(int32_t completions) {
    const int64_t r = 10 - static_cast<int64_t>(completions);
    return static_cast<int32_t>(std::clamp<int64_t>(r, 1, 10));
}

// Rounds to milliseconds first and only then cuts to whole seconds, so 59.9996 reads 01:00 while
// 59.9994 reads 00:59. Minutes wrap at 60, so 3725 seconds read 02:05.
std::string UIgame::BestTimeText(float seconds) {
    const double ms = std::round(static_cast<double>(seconds) * 1000.0);
    const long long whole = static_cast<long long>(ms / 1000.0);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", (whole / 60) % 60, whole % 60);
    return buf;
}

// Looks for the level text one past the given index, so the level files themselves decide where
// the game ends and no count has to be kept in step with them.
bool UIgame::IsLastLevel(int32_t level) const {
    return !Resources::LoadText("Levels/Level_" + std::to_string(level + 1)).has_value();
}

// The button is reached as the parent of its label, so text2XCoins must stay a direct child of the
// object to hide or show.
GameObject* UIgame::DoubleCoinsButton() const {
    Text* t = text2XCoins.Get();
    Transform* parent = t ? t->transform()->parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}

// Counts one objective and, when the count reaches the total, shows and pays the completion. The
// test is for equality, so with a total of 3 the third event pays and a fourth does not pay again.
void UIgame::SetBeem() {
    MissionApi* m = mission.Get();
    if (!m) {
        Log::Warning(kTag, "an objective event came without a level; set UIgame.mission in the scene");
        return;
    }
    const int32_t current = m->GetBeamCountCur() + 1;
    const int32_t total = m->GetBeamCount();
    m->SetBeamCountCur(current);
    if (Image* fill = ProgresLevelFill.Get())
        fill->SetFillAmount(total != 0 ? static_cast<float>(current) / static_cast<float>(total) : 0.0f);
    if (Text* label = TextNumTask.Get()) label->SetText(std::to_string(current) + "/" + std::to_string(total));
    if (current != total) return;

    Building* building = Building::scr.Get();
    if (building) building->SetMissionComplete(true);
    SndPlay(TypeSnd::LevelPassed);
    SetActive(PanelCompleteLevel, true);
    SetActive(ControlButtons, false);
    StartRoutine(ShopBtnNextLevel());

    // The mission, the old best time and the completion count are all read before the writes at
    // the end of this method. The panel and the reward rest on those earlier values.
    const int32_t n = GetCurMission();
    const float best = GetTimeLevel(n);
    const float run = building ? building->GetTimeLevel() : 0.0f;
    if (Text* title = ChildText(PanelCompleteLevel, 1)) title->SetText(LevelText(3) + " - " + std::to_string(n + 1));
    const int32_t c = GetLevelComplete(n);
    const int32_t reward = Reward(c);
    // Kept for SuccessfullyShowAds, which pays the same amount a second time if a video is
    // watched.
    tempCoins = reward;
    rewardRequested_ = false;  // a video asked for after an earlier completion pays nothing for this one
    if (Text* label = ChildText(PanelCompleteLevel, 2)) label->SetText(std::to_string(reward));
    // Button2xCoins hides the button when it is used, so each completion has to show it again.
    if (GameObject* doubleCoins = DoubleCoinsButton()) doubleCoins->SetActive(true);
    // This is the total with the video, not an extra: a reward of 10 is paid below, and the video
    // adds another 10 to make the 20 shown here.
    if (Text* label = text2XCoins.Get()) label->SetText(std::to_string(2 * reward));
    if (Text* label = ChildText(PanelCompleteLevel, 3)) label->SetText(TextTimeLevel ? TextTimeLevel->text : std::string());
    if (Text* label = ChildText(PanelCompleteLevel, 4)) {
        if (best != 0) label->SetText(LevelText(4) + " " + BestTimeText(best));
        else label->SetText(LevelText(4) + " --:--");
    }
    // A shorter run replaces the stored time, and a stored 0 accepts the first run whatever its
    // length.
    if (best == 0 || best > run) SetTimeLevel(n, run);
    SetCoin(SafeInt(GetCoin() + reward));
    SetLevelComplete(n, c + 1);
}

// Hides the button at once, since it may still be visible from the level before. The stored
// mission is still the finished level here, because NextLevel is what advances it.
Routine UIgame::ShopBtnNextLevel() {
    SetActive(ButtonNextLevel, false);
    // The last level has nowhere to go next.
    if (IsLastLevel(GetCurMission())) co_return;
    co_await Wait(kNextLevelDelay);
    SetActive(ButtonNextLevel, true);
}

// Leaves play mode first and changes the level only if that worked. A play flag still set after
// Play() means a refusal, and then neither the stored mission nor the loaded level has been
// touched.
void UIgame::NextLevel() {
    const int32_t n = GetCurMission() + 1;
    if (IsLastLevel(n - 1)) return;  // storing it would record and pay a level that does not exist
    if (Building* building = Building::scr.Get()) {
        building->Play();
        // The editor refuses while it is busy (a block held, the save panel open); the level stays.
        if (building->GetPlayGame()) return;
    }
    PlayerPrefsSafe::SetInt(std::string(keys::mission), n);
    if (MissionApi* m = mission.Get()) m->LoadLevel(n);
}

void UIgame::ButtonsMenu(int _idButton) {
    SndPlay(TypeSnd::ChangePoint);
    switch (_idButton) {
        case 0: SetActive(panelPaused, true); break;
        case 1: SetActive(panelPaused, false); break;
        case 2: SceneManager::LoadScene("Menu"); break;
        default: break;
    }
}

// Only asks for the video and withdraws the offer; the coins are paid in SuccessfullyShowAds.
void UIgame::Button2xCoins() {
    if (AdvertisingApi* ads = AdvertisingApi::AdsBuild.Get()) ads->ShowRewardedVideo();
    if (GameObject* doubleCoins = DoubleCoinsButton()) doubleCoins->SetActive(false);
    rewardRequested_ = true;
}

void UIgame::SuccessfullyShowAds() {
    // One payment per video asked for after a completion, however often the service calls back.
    if (!rewardRequested_ || tempCoins == 0) return;
    rewardRequested_ = false;
    SetCoin(SafeInt(GetCoin() + tempCoins));
    StartRoutine(ChecAds(true));
    tempCoins = 0;
}

// The pages are children 2 to 4 of the panel: button 1 shows child 3 and hides 2 and 4. The panel
// opens before the range check, so another number opens it with its pages as they were.
void UIgame::ButtonTutorial(int _idButton) {
    GameObject* panel = PanelTraining.Get();
    if (!panel) return;
    panel->SetActive(true);
    if (_idButton < 0 || _idButton > 2) return;
    for (int page = 0; page < 3; ++page)
        if (Transform* child = panel->transform()->GetChild(2 + page))
            child->gameObject()->SetActive(page == _idButton);
}

void UIgame::ButtonCloseTraining() { SetActive(PanelTraining, false); }

}  // namespace game
