#pragma once
// The main menu on the menu scene's main camera: the modes carousel, the campaign level list with best times,
// locks and unlocking for coins, the shop of ready-made machines, the coins panel with its free-coins offer,
// the settings panel (run by OptionsGame) and the version label. Starting a game stores the mode and level and
// loads "Map".
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/resources/Sprite.h"
#include "engine/routine/Routine.h"

namespace engine {
class AudioSource;
class Button;
class Dropdown;
class Light;
class RectTransform;
class ScrollRect;
class Scrollbar;
class Slider;
class Text;
}  // namespace engine

namespace game {

class Menu : public engine::Component {
    RIGSMITH_COMPONENT(Menu)
public:
    // The menu's localised labels, set in the scene.
    struct Lang {
        engine::Ref<engine::Text> textBtnPlay;
        std::vector<engine::Ref<engine::Text>> info_pnl_game;  // modes carousel
        std::vector<engine::Ref<engine::Text>> setting_text;   // settings panel, 8 labels
        std::vector<engine::Ref<engine::Text>> shop_text;      // coins panel
        std::vector<engine::Ref<engine::Text>> extra_text;     // labels of the menu's own keys (kExtraKeys)
        void Reflect(engine::Reflector& r);
    };

    static constexpr int kPriceLevelBase = 90, kPriceLevelStep = 10;  // level n costs n x 10 + 90
    static constexpr float kUnlockedTime = 3599;   // "best time" of a level opened with coins
    // The pictures of the levels shipped with the game (Level_<n>.png), shown until the player's own is taken.
    static constexpr const char* kShippedLevelPictures = "Sprites/LevelPreviews";
    static constexpr int kFreeCoins = 50;
    static constexpr float kFreeCoinsWait = 120;   // seconds between two free-coin rewards
    static constexpr int kAdsPerDay = 5;
    static constexpr int kFreeCoinsCell = 3;       // cell of the coins list that offers free coins
    static constexpr float kDragVelocity = 250;    // a list moving faster than this counts as dragged
    static constexpr int kDebugCoins = 100;        // the debug key's gift
    // The key that adds coins exists only in a debug build.
#ifdef NDEBUG
    static constexpr bool kDebugKeys = false;
#else
    static constexpr bool kDebugKeys = true;
#endif
    // Keys of the menu's own labels beyond the shared arrays, in the order of `lang.extra_text`.
    static const std::vector<std::string>& kExtraKeys();

    engine::Ref<engine::GameObject> PanelGameMode, PanelChangeLevel, PanelSetting, PanelShop, PanelShopMechanism;
    engine::Ref<engine::GameObject> ButtonPlay, ButtonBuy;
    engine::Ref<engine::GameObject> ButtonChoosePurchase;
    engine::Ref<engine::GameObject> buttonFreeCoins, buttonTimerFreeCoins;
    engine::Ref<engine::GameObject> ButtonPurchaseMec;
    engine::Ref<engine::GameObject> PanelChangeLang;
    float scrollChangeLevel = 0, scrollModeGame = 0, scrollShop = 0, scrollShopMec = 0;
    float curCoins = 0;
    float timerFreeCoins = 0;
    std::vector<float> listScrollPosModeGame, listScrollPosChangeLevel, listScrollPosShop, listScrollPosShopMec;
    int tempIdChange = 0;
    int changeMode = 0, changeLevel = 0, changeShop = 0, changeShopMech = 0;
    int curLevel = 0;
    int tempCoins = 0;
    int tempTimerFreeCoins = 0;
    engine::Ref<engine::Text> textVersionGame, textCoins, TextAdsFree, textTimerFreeCoins;
    engine::Ref<engine::ScrollRect> scrollRectModeGame, scrollRectChangeLevel, scrollRectShop, scrollRectShopMech;
    engine::Ref<engine::Scrollbar> ScrollbarModeGame, ScrollbarChangeLevel, ScrollbarShop, ScrollbarShopMech;
    std::shared_ptr<engine::Sprite> spriteQuestion, spriteLock, spriteLockIconGrey, spriteNotConquered;
    engine::Ref<engine::AudioSource> musicFon, myAudio;
    engine::AudioClipPtr sndClick, sndNoMoney, sndAddMoney, sndBuy;
    engine::Ref<engine::Slider> SliderVolumeAudio, SliderVolumeMusic;
    engine::Ref<engine::Dropdown> DropdownQuality;
    std::vector<std::string> listQuality;
    engine::Ref<engine::Button> changeLang, panelChangeLangButton;
    engine::Ref<engine::Text> TextLanguageName, panelChangeLangTextLang, panelChangeLangTextLangName;
    std::vector<int> priceMech{100, 100, 150, 100, 100, 50, 50};
    Lang lang;
    // The menu scene's light and post-processing volume, for the quality settings.
    engine::Ref<engine::Light> dirLight;
    engine::Ref<engine::GameObject> PPVMobile;
    // Web address of the connectivity probe ("https://..."); empty (the default) sends nothing.
    std::string onlineProbeAddress;
    static constexpr float kProbeTimeout = 10.0f;  // s

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;

    // The menu of the current scene: the Menu on the main camera's object, or null.
    static Menu* Find();

    // Buttons.
    void StartGame();
    void OpenClosePanel(int _idButton);
    void ButtonBack();
    void UnlockLevel();
    void ButtonBuyMechanism();
    void AddFreeCoins();
    void ButtonCloseLangPanel();
    // The advertising service's reward for the menu placement; pays only for the request under way.
    void SuccessfullyShowAds();
    // Relabels the menu in the current language and rebuilds the level list.
    void ChangeLang();

    // The four snapping lists, every frame while their panels show.
    void ScrollModeGame();
    void ScrollChangeLevel();
    void ScrollShop();
    void ScrollShopMechanism();
    void TimerFreeCoins();
    void SetScroll();
    void LoadMissionCell();
    void CheckBuyUnlockLevel();
    void SetPriceMechanism();

    int GetCoin() const;
    void SetCoin(int coins);
    int GetPriceLevel() const { return changeLevel * kPriceLevelStep + kPriceLevelBase; }
    static float GetTimeLevel(int _idLevel);
    static void SetTimeLevel(int _idLevel);
    static int GetShowAdsDay();
    static void SetShowAdsDay(int value);
    float GetTimerFreeCoins() const { return timerFreeCoins; }
    int GetChangeShop() const { return changeShop; }
    bool GetRewardPending() const { return rewardPending_; }
    static std::string GetScreen(const std::string& _nameScreen);
    // The pictures level i's cell may show, best first: the player's own, then the shipped one (those that exist).
    static std::vector<std::string> LevelPictures(int i);
    // Width of a snapping row: its padding, its active cells and the spacing between them, so that snap
    // position i (i / (n - 1)) centres cell i in the view.
    static void RecalculateRectTransform(engine::RectTransform* rect);
    // Snap positions i / (n - 1) for a row of n cells.
    static std::vector<float> SnapPositions(int n);
    // "mm':'ss".
    static std::string FormatTime(float seconds);

    engine::Routine ChecAds();
    engine::Routine SendGetOnline(float timer);

    // The level cells built by LoadMissionCell, in level order.
    const std::vector<engine::Ref<engine::GameObject>>& levelCells() const { return levelCells_; }

private:
    struct ListScales {
        float dragged, settled, selected, other;
    };
    void RunList(engine::GameObject* panel, engine::ScrollRect* rect, engine::Scrollbar* bar,
                 const std::vector<float>& positions, float& snap, int& selection, engine::GameObject* button,
                 ListScales scales, void (Menu::*reaction)());
    // Machine i shows its preview ShopMechanism/saveIcon/M_<i + 1> once that picture exists, only while the
    // machine shop is open: the seven are some 1.8 MB decoded, more than the rest of the menu's pictures, and a
    // player who goes straight to a level never sees them. Closed, the cells get their own picture back.
    void ShowMechanismPreviews(bool show);
    void PlayClick();
    void Play(const engine::AudioClipPtr& clip);
    void NoMoney();
    static engine::RectTransform* ContentOf(engine::ScrollRect* rect);

    std::vector<engine::Ref<engine::GameObject>> levelCells_;
    // The machine cells' own pictures while the previews stand in for them; empty while the shop is closed.
    std::vector<std::shared_ptr<engine::Sprite>> machineCellPictures_;
    bool rewardPending_ = false;
};

void RegisterMenu();

}  // namespace game
