// The main menu in the real "Menu" scene: the level list's locks and unlocking for coins, the machine shop,
// free coins with their daily allowance and single payment, the debug key, the connectivity probe and the way
// into the game.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Input.h"
#include "engine/platform/LocalTime.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/WebClient.h"
#include "engine/render/Png.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/Localization.h"
#include "game/services/Ads.h"
#include "tests/scenario/menu/MenuFixture.h"
#include "tests/support/LocalHttpsServer.h"

using namespace engine;
using game::Menu;
using game::PlayerPrefsSafe;

namespace {

void SetCoins(int n) { PlayerPrefsSafe::SetInt("plCoins", n); }
int Coins() { return PlayerPrefsSafe::GetInt("plCoins"); }
void SetTime(int level, float t) { PlayerPrefs::SetFloat(game::keys::TimeLvel(level), t); }
float Time(int level) { return PlayerPrefs::GetFloat(game::keys::TimeLvel(level)); }

// Holds the reward callbacks instead of showing a video, so a test decides when and how often they come.
struct HeldAds final : game::AdsProvider {
    std::vector<std::function<void(bool)>>* held;
    int* shown;
    HeldAds(std::vector<std::function<void(bool)>>* h, int* s) : held(h), shown(s) {}
    void ShowRewarded(game::TypeAds, std::function<void(bool)> done) override {
        ++*shown;
        held->push_back(std::move(done));
    }
};

struct Menus : MenuScene {
    void TearDown() override {
        game::Ads::SetProvider(nullptr);
        LocalTime::SetNowForTests(std::nullopt);
        MenuScene::TearDown();
    }
    // Home carousel -> the campaign's level list.
    void OpenLevels() {
        Select(menu()->ScrollbarModeGame.Get(), 0, 2);
        Press("Canvas/ButtonPlay");
        ASSERT_TRUE(menu()->PanelChangeLevel->activeSelf());
    }
    void PickLevel(int i) { Select(menu()->ScrollbarChangeLevel.Get(), i, static_cast<int>(menu()->levelCells().size())); }
    std::string Status(int level) {
        auto* t = menu()->levelCells().at(level)->transform()->GetChild(4)->GetChild(0)->gameObject()->GetComponent<Text>();
        return t ? t->text : "";
    }
    std::string Mission(int i) { return game::Localization::localization->text_mission.at(static_cast<size_t>(i)); }
    bool Shown(const std::string& path) { return At(path) && At(path)->activeInHierarchy(); }
};

}  // namespace

TEST_F(Menus, FreshLevelListOpensLevelZeroSellsLevelOneAndHidesTheRest) {
    Start();
    OpenLevels();
    ASSERT_EQ(menu()->levelCells().size(), static_cast<size_t>(levelCount));
    EXPECT_EQ(Status(0), Mission(3)) << "not conquered";
    EXPECT_EQ(Status(1), Mission(4)) << "locked";
    EXPECT_EQ(TextAt("Canvas/PanelChangeLevel/Content/Level_2/Title")->text, Mission(1) + " 3");

    PickLevel(1);
    EXPECT_EQ(menu()->changeLevel, 1);
    EXPECT_FALSE(Shown("Canvas/ButtonPlay"));
    EXPECT_TRUE(Shown("Canvas/ButtonBuy"));
    EXPECT_EQ(TextAt("Canvas/ButtonBuy/Price")->text, "100");

    PickLevel(2);
    EXPECT_FALSE(Shown("Canvas/ButtonPlay"));
    EXPECT_FALSE(Shown("Canvas/ButtonBuy")) << "only the level right after the last open one is for sale";

    // Play on a locked level does nothing.
    menu()->ButtonPlay->SetActive(true);
    Press("Canvas/ButtonPlay");
    EXPECT_FALSE(SceneManager::HasPendingLoad());
    EXPECT_EQ(SceneManager::GetActiveScene()->name, "Menu");
}

TEST_F(Menus, UnlockingLevelThreeAfterTwoCompletedOpensItAndSellsLevelFourNext) {
    Start("", [] {
        SetTime(0, 75);
        SetTime(1, 80);
        SetCoins(200);
    });
    OpenLevels();
    EXPECT_EQ(Status(0), Mission(2) + ": 01:15");
    PickLevel(3);
    ASSERT_TRUE(Shown("Canvas/ButtonBuy"));
    EXPECT_EQ(TextAt("Canvas/ButtonBuy/Price")->text, "120");
    Press("Canvas/ButtonBuy");
    EXPECT_EQ(Coins(), 80);
    EXPECT_EQ(Time(2), Menu::kUnlockedTime);
    EXPECT_EQ(Status(2), Mission(3));
    EXPECT_EQ(Status(3), Mission(3));
    EXPECT_TRUE(Shown("Canvas/ButtonPlay")) << "the bought level can be played at once";
    EXPECT_FALSE(Shown("Canvas/ButtonBuy"));
    PickLevel(4);
    EXPECT_TRUE(Shown("Canvas/ButtonBuy"));
    EXPECT_EQ(TextAt("Canvas/ButtonBuy/Price")->text, "130");

    // The coin counter glides to the stored value and lands on it exactly.
    EXPECT_NE(TextAt("Canvas/TopBar/TextCoins")->text, "");
    Frames(200);
    EXPECT_EQ(menu()->curCoins, 80.0f);
    EXPECT_EQ(TextAt("Canvas/TopBar/TextCoins")->text, "80");
}

TEST_F(Menus, UnlockRechecksTheLevelAndTheCoinsAtThePress) {
    Start("", [] { SetCoins(50); });
    OpenLevels();
    PickLevel(1);
    ASSERT_TRUE(Shown("Canvas/ButtonBuy"));
    // Too few coins: the no-money warning, nothing else.
    Press("Canvas/ButtonBuy");
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(Time(0), 0.0f);
    EXPECT_EQ(menu()->textCoins->gameObject()->GetComponent<Animator>()->currentState(), "NoMoney");

    // Level 0 got a real best time while the button still showed: pressing it changes nothing.
    SetCoins(500);
    SetTime(0, 42);
    Press("Canvas/ButtonBuy");
    EXPECT_EQ(Time(0), 42.0f) << "a real best time is never overwritten by 3599";
    EXPECT_EQ(Coins(), 500);
}

TEST_F(Menus, AMachineIsBoughtOnceForItsPrice) {
    Start("", [] { SetCoins(150); });
    Press("Canvas/TopBar/ButtonMachines");
    ASSERT_TRUE(menu()->PanelShopMechanism->activeSelf());
    ASSERT_TRUE(Shown("Canvas/PanelShopMechanism/ButtonPurchaseMec"));
    EXPECT_EQ(TextAt("Canvas/PanelShopMechanism/ButtonPurchaseMec/Price")->text, "100");
    Select(menu()->ScrollbarShopMech.Get(), 2, 7);
    EXPECT_EQ(TextAt("Canvas/PanelShopMechanism/ButtonPurchaseMec/Price")->text, "150");
    Select(menu()->ScrollbarShopMech.Get(), 0, 7);

    Press("Canvas/PanelShopMechanism/ButtonPurchaseMec");
    EXPECT_EQ(PlayerPrefsSafe::GetInt("buyMech_0"), 1);
    EXPECT_EQ(Coins(), 50);
    EXPECT_FALSE(Shown("Canvas/PanelShopMechanism/ButtonPurchaseMec")) << "owned";
    // Even a button left showing never charges twice.
    menu()->ButtonPurchaseMec->SetActive(true);
    Press("Canvas/PanelShopMechanism/ButtonPurchaseMec");
    EXPECT_EQ(Coins(), 50);

    // Not enough for the next one: nothing changes.
    Select(menu()->ScrollbarShopMech.Get(), 1, 7);
    Press("Canvas/PanelShopMechanism/ButtonPurchaseMec");
    EXPECT_EQ(PlayerPrefsSafe::GetInt("buyMech_1"), 0);
    EXPECT_EQ(Coins(), 50);
}

TEST_F(Menus, FreeCoinsPayOncePerWatchedVideoWithinTheDailyAllowance) {
    std::vector<std::function<void(bool)>> held;
    int shown = 0;
    game::Ads::SetProvider(std::make_unique<HeldAds>(&held, &shown));
    Start("", [] { SetCoins(10); });
    Seconds(2.5f);  // the allowance is read
    EXPECT_EQ(Menu::GetShowAdsDay(), 5);
    Press("Canvas/TopBar/ButtonCoins");
    // Anywhere but the free-coins cell the button asks for nothing.
    Press("Canvas/PanelShop/ButtonChoosePurchase");
    EXPECT_EQ(shown, 0);
    Select(menu()->ScrollbarShop.Get(), Menu::kFreeCoinsCell, 4);
    ASSERT_EQ(menu()->GetChangeShop(), Menu::kFreeCoinsCell);

    // A reward nobody asked for pays nothing.
    menu()->SuccessfullyShowAds();
    EXPECT_EQ(Coins(), 10);

    Press("Canvas/PanelShop/ButtonChoosePurchase");
    Press("Canvas/PanelShop/ButtonChoosePurchase");
    ASSERT_EQ(shown, 1) << "one video at a time";
    held[0](true);
    held[0](true);
    EXPECT_EQ(Coins(), 60) << "two callbacks pay once";
    EXPECT_EQ(Menu::GetShowAdsDay(), 4);
    EXPECT_EQ(menu()->GetTimerFreeCoins(), Menu::kFreeCoinsWait);
    EXPECT_TRUE(menu()->buttonTimerFreeCoins->activeSelf());
    Press("Canvas/PanelShop/ButtonChoosePurchase");
    EXPECT_EQ(shown, 1) << "the countdown runs";
    Seconds(1.5f);
    EXPECT_EQ(menu()->textTimerFreeCoins->text, "01:58");
    Seconds(119);
    EXPECT_TRUE(menu()->buttonFreeCoins->activeSelf());
    EXPECT_FALSE(menu()->buttonTimerFreeCoins->activeSelf());

    // The allowance runs out mid-video: the watched video pays and the count stays at 0.
    Press("Canvas/PanelShop/ButtonChoosePurchase");
    ASSERT_EQ(shown, 2);
    Menu::SetShowAdsDay(0);
    held[1](true);
    EXPECT_EQ(Coins(), 110);
    EXPECT_EQ(Menu::GetShowAdsDay(), 0) << "never negative";
    Seconds(121);
    Press("Canvas/PanelShop/ButtonChoosePurchase");
    EXPECT_EQ(shown, 2) << "none left today";
}

TEST_F(Menus, ANewDayRefillsTheAllowance) {
    LocalTime::SetNowForTests(LocalDateTime{2026, 12, 25, 9, 0, 0});
    Start("", [] {
        PlayerPrefs::SetInt("curDateAds", 24);
        Menu::SetShowAdsDay(0);
    });
    Seconds(2.5f);
    EXPECT_EQ(Menu::GetShowAdsDay(), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("curDateAds"), 25);
    EXPECT_EQ(menu()->TextAdsFree->text, "     5");

    // The same day again keeps what is left.
    Menu::SetShowAdsDay(2);
    Start(dataDir);
    Seconds(2.5f);
    EXPECT_EQ(Menu::GetShowAdsDay(), 2);
}

TEST_F(Menus, TheCoinsKeyWorksOnlyInADebugBuild) {
    Start("", [] { SetCoins(5); });
    Input::InjectKey(KeyCode::Q, true);
    Frames(1);
    Input::InjectKey(KeyCode::Q, false);
    Frames(1);
    EXPECT_EQ(Coins(), Menu::kDebugKeys ? 105 : 5);
}

// The connectivity probe goes through the web client to the local HTTPS server: nothing without an address or
// without the player's consent; with both, a failure is logged, stored and retried after 5, then 10 seconds; a
// success stores "net" = 1, shows the allowance label and ends the check.
TEST_F(Menus, TheConnectivityProbeNeedsAnAddressAndConsentAndBacksOff) {
    LocalHttpsServer server;
    ASSERT_TRUE(server.Start());
    WebClient::SetTestCaFile(server.caFile());
    server.SetRoutes({{"GET /ping", {{"status", 500}}}});
    // Game seconds at the headless 60 frames a second; `done` ends it early. Returns the game seconds run. While
    // a request is on its way game time stands still, so the figures do not depend on how fast the machine
    // answers (under load a handshake took longer than the second the first check is allowed).
    auto realSeconds = [&](double game, const std::function<bool()>& done = {}) {
        const auto wallUntil = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        int f = 0;
        while (f < game * 60 && std::chrono::steady_clock::now() < wallUntil && !(done && done())) {
            if (WebClient::Pending() > 0) {
                WebClient::DeliverCompleted();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            Frames(1);
            ++f;
        }
        return f / 60.0;
    };
    const uint64_t sent = WebClient::SentCount();
    Start("", [] { PlayerPrefs::SetInt("acceptedGDPR", 1); });
    realSeconds(8);
    EXPECT_EQ(WebClient::SentCount(), sent) << "no address";
    const std::string address = server.base() + "/ping";
    Start("", [&] { Menu::Find()->onlineProbeAddress = address; });
    realSeconds(8);
    EXPECT_TRUE(server.Requests().empty()) << "no consent yet";
    EXPECT_FALSE(PlayerPrefs::HasKey("net"));

    LogCapture log;
    Start("", [&] {
        PlayerPrefs::SetInt("acceptedGDPR", 1);
        Menu::Find()->onlineProbeAddress = address;
    });
    auto asked = [&](size_t n) { return [&server, n] { return server.Requests().size() >= n; }; };
    const double first = realSeconds(30, asked(1));
    EXPECT_LT(first, 1.0) << "the first check goes out at once";
    const double second = realSeconds(30, asked(2));
    EXPECT_GE(second, 5.0);
    EXPECT_LT(second, 6.0);
    EXPECT_EQ(PlayerPrefs::GetInt("net", 7), 0);
    EXPECT_TRUE(log.Contains("Ошибка авторизации: HTTP 500"));
    server.SetRoutes({{"GET /ping", {{"body", "pong"}}}});
    menu()->TextAdsFree->gameObject()->SetActive(false);
    const double third = realSeconds(30, [] { return PlayerPrefs::GetInt("net", 7) == 1; });
    EXPECT_GE(third, 10.0) << "the second failure doubles the wait";
    EXPECT_LT(third, 11.0);
    EXPECT_EQ(PlayerPrefs::GetInt("net", 7), 1);
    EXPECT_TRUE(menu()->TextAdsFree->gameObject()->activeSelf());
    realSeconds(30);
    EXPECT_EQ(server.Requests().size(), 3u) << "a success ends the check";
    app.reset();
    WebClient::SetTestCaFile("");
}

TEST_F(Menus, PlayStoresTheModeAndLevelAndLoadsTheGame) {
    Start("", [] { SetTime(0, 30); });
    OpenLevels();
    EXPECT_EQ(PlayerPrefsSafe::GetInt("modeGame", 7), 0);
    PickLevel(1);
    Press("Canvas/ButtonPlay");
    EXPECT_EQ(PlayerPrefsSafe::GetInt("mission", 7), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name, "Map");

    Start();
    Select(menu()->ScrollbarModeGame.Get(), 1, 2);
    EXPECT_EQ(menu()->changeMode, 1);
    Press("Canvas/ButtonPlay");
    EXPECT_EQ(PlayerPrefsSafe::GetInt("modeGame", 7), 1) << "sandbox goes straight into the game";
    EXPECT_EQ(SceneManager::GetActiveScene()->name, "Map");
}

TEST_F(Menus, PanelsOpenAloneAndBackReturnsToTheModes) {
    Start();
    Press("Canvas/TopBar/ButtonSettings");
    EXPECT_TRUE(Shown("Canvas/PanelSetting"));
    EXPECT_FALSE(Shown("Canvas/PanelGameMode"));
    EXPECT_FALSE(Shown("Canvas/ButtonPlay"));
    Press("Canvas/TopBar/ButtonCoins");
    EXPECT_TRUE(Shown("Canvas/PanelShop"));
    EXPECT_FALSE(Shown("Canvas/PanelSetting"));
    Press("Canvas/TopBar/ButtonBack");
    EXPECT_TRUE(Shown("Canvas/PanelGameMode"));
    EXPECT_TRUE(Shown("Canvas/ButtonPlay"));
    EXPECT_FALSE(Shown("Canvas/PanelShop"));
    // The phone's back button closes the first start's language panel first, then leaves the level list.
    OpenLevels();
    auto back = [&] {
        Input::InjectKey(KeyCode::Escape, true);
        Frames(1);
        Input::InjectKey(KeyCode::Escape, false);
        Frames(1);
    };
    ASSERT_TRUE(Shown("Canvas/PanelChangeLang"));
    back();
    EXPECT_FALSE(Shown("Canvas/PanelChangeLang"));
    EXPECT_TRUE(Shown("Canvas/PanelChangeLevel"));
    back();
    EXPECT_TRUE(Shown("Canvas/PanelGameMode"));
    EXPECT_FALSE(Shown("Canvas/PanelChangeLevel"));
    EXPECT_EQ(TextAt("Canvas/TextVersion")->text.rfind("v. ", 0), 0u);
    EXPECT_EQ(TextAt("Canvas/TextVersion")->text.substr(TextAt("Canvas/TextVersion")->text.size() - 2), ".0");
}

TEST(MenuHelpers, SnapPositionsAndTimes) {
    EXPECT_THAT(Menu::SnapPositions(5), ::testing::ElementsAre(0.0f, 0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_THAT(Menu::SnapPositions(1), ::testing::ElementsAre(0.0f)) << "one cell has nothing to divide";
    EXPECT_TRUE(Menu::SnapPositions(0).empty());
    EXPECT_EQ(Menu::FormatTime(75), "01:15");
    EXPECT_EQ(Menu::FormatTime(3725), "02:05");
    EXPECT_EQ(Menu::FormatTime(3599), "59:59");
}

TEST_F(Menus, ALevelWithABestTimeShowsItsPictureFromTheFirstBuild) {
    // A 90 x 60 picture where the level preview is kept.
    Start("", [] {
        SetTime(0, 50);
        const std::string dir = Menu::GetScreen("");
        std::filesystem::create_directories(dir);
        std::vector<uint8_t> px(90 * 60 * 4, 200);
        const std::vector<uint8_t> png = Png::Encode(px, 90, 60);
        std::ofstream(Menu::GetScreen("0"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    });
    auto picture = [&] {
        return menu()->levelCells().at(0)->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
    };
    ASSERT_NE(picture()->sprite(), nullptr);
    EXPECT_EQ(picture()->sprite()->width, 90);
    EXPECT_EQ(picture()->sprite()->pixelsPerUnit, 1000.0f);
    EXPECT_EQ(picture()->rectTransform()->sizeDelta(), Vec2(740, 490));
    EXPECT_FALSE(menu()->levelCells().at(0)->transform()->GetChild(1)->gameObject()->activeSelf()) << "no icon";
    // A rebuild (a language change) keeps the picture it has.
    const auto shown = picture()->sprite();
    menu()->ChangeLang();
    EXPECT_EQ(picture()->sprite(), shown);
}

// On a fresh data folder no level has its own picture yet: a completed level's cell shows the one shipped with
// the game, as the level tool rendered it, until the player's own is taken; an unreadable own one gives way too.
TEST_F(Menus, ACompletedLevelWithoutAReadablePictureOfItsOwnShowsTheShippedOne) {
    // Level 1's own picture was torn on the disk: it gives way to the shipped one as well.
    Start("", [] {
        SetTime(0, 50);
        SetTime(1, 40);
        std::filesystem::create_directories(Menu::GetScreen(""));
        std::ofstream(Menu::GetScreen("1"), std::ios::binary) << "\x89PNG\r\n";
    });
    ASSERT_FALSE(std::filesystem::exists(Menu::GetScreen("0"))) << "the data folder is fresh";
    const std::filesystem::path shipped =
        std::filesystem::path(resources) / Menu::kShippedLevelPictures / "Level_0.png";
    ASSERT_TRUE(std::filesystem::is_regular_file(shipped)) << "rigsmith_level_previews has made " << shipped;
    std::ifstream in(shipped, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto expected = Png::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(expected);
    Image* picture = menu()->levelCells().at(0)->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
    ASSERT_NE(picture->sprite(), nullptr);
    EXPECT_EQ(picture->sprite()->width, 450);
    EXPECT_EQ(picture->sprite()->height, 300);
    EXPECT_EQ(picture->sprite()->width, expected->width);
    EXPECT_EQ(picture->rectTransform()->sizeDelta(), Vec2(740, 490));
    // Not a flat picture: the level is in it.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < expected->rgba.size(); i += 4 * 97)
        colours.insert(expected->rgba[i] << 16 | expected->rgba[i + 1] << 8 | expected->rgba[i + 2]);
    EXPECT_GT(colours.size(), 50u);
    const auto torn = menu()->levelCells().at(1)->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
    ASSERT_NE(torn->sprite(), nullptr);
    EXPECT_EQ(torn->sprite()->width, 450) << "the shipped picture of level 1";
    // The open level after them keeps the not-conquered picture.
    EXPECT_EQ(menu()->levelCells().at(2)->transform()->GetChild(0)->gameObject()->GetComponent<Image>()->sprite(),
              menu()->spriteNotConquered);
}

// Every ready-made machine and every level ships its picture, and the picture shows something: a machine on a
// clear ground, a level in many colours. The pictures are drawn by build/bin/rigsmith_shop_previews and
// build/bin/rigsmith_level_previews; rerun them after adding a machine or a level.
TEST(ShippedPictures, EveryShopMachineAndEveryLevelHasOne) {
    namespace fs = std::filesystem;
    const fs::path res = RIGSMITH_RESOURCES_DIR;
    auto decode = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Png::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    struct Row {
        fs::path folder;    // the files that need a picture
        std::string prefix;  // of their names
        fs::path pictures;
        bool clearGround;
    };
    int checked = 0;
    for (const Row& r : {Row{res / "ShopMechanism/saveJson", "M_", res / "ShopMechanism/saveIcon", true},
                         Row{res / "Levels", "Level_", res / Menu::kShippedLevelPictures, false}}) {
        for (const auto& e : fs::directory_iterator(r.folder)) {
            const std::string stem = e.path().stem().string();
            if (e.path().extension() != ".json" || stem.rfind(r.prefix, 0) != 0) continue;
            SCOPED_TRACE(stem);
            const auto png = decode(r.pictures / (stem + ".png"));
            ASSERT_TRUE(png) << "no picture " << (r.pictures / (stem + ".png")) << ": run the picture tool";
            std::set<uint32_t> colours;
            int clear = 0;
            for (size_t i = 0; i < png->rgba.size(); i += 4) {
                const uint8_t* p = &png->rgba[i];
                if (p[3] == 0) ++clear;
                else colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
            const int pixels = png->width * png->height;
            if (r.clearGround) {
                EXPECT_GT(clear, pixels / 4) << "the machine stands on a clear ground";
                EXPECT_LT(clear, pixels * 9 / 10) << "and fills a good part of the picture";
            } else {
                EXPECT_EQ(png->width, 450);
                EXPECT_EQ(png->height, 300);
                EXPECT_EQ(clear, 0);
            }
            EXPECT_GT(colours.size(), 100u);
            ++checked;
        }
    }
    EXPECT_GE(checked, 7 + 12);
}

TEST_F(Menus, EveryLabelIsFilledInEveryLanguage) {
    Start();
    for (int lang = 0; lang < 5; ++lang) {
        SCOPED_TRACE(lang);
        PlayerPrefs::SetInt("gameLang", lang);
        Start(dataDir);
        const Menu::Lang& l = menu()->lang;
        std::vector<Ref<Text>> labels = {l.textBtnPlay, menu()->panelChangeLangTextLang};
        for (auto* list : {&l.info_pnl_game, &l.setting_text, &l.shop_text, &l.extra_text})
            labels.insert(labels.end(), list->begin(), list->end());
        EXPECT_EQ(labels.size(), 2u + 4 + 8 + 2 + Menu::kExtraKeys().size());
        for (const Ref<Text>& t : labels) {
            ASSERT_TRUE(t) << "a label reference of the scene is broken";
            EXPECT_FALSE(t->text.empty()) << t->gameObject()->name;
            EXPECT_EQ(t->text.find("No Text"), std::string::npos) << t->text;
        }
        EXPECT_EQ(menu()->DropdownQuality->options.size(), 3u);
    }
}
