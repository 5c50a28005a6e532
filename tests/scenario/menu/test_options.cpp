// The options in the real scenes: first-start defaults and the language panel, volumes clamped to 0..1, the
// quality rows applied in every scene (render size, shadows, post-processing), one OptionsGame for the whole
// run that binds each new menu again, and the language change relabelling the menu.
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationText.h"
#include "game/menu/OptionsGame.h"
#include "game/ui/UIgame.h"
#include "tests/scenario/menu/MenuFixture.h"

using namespace engine;
using game::OptionsGame;

namespace {
// Runs the menu and game scenes through the fixture's Start, Press and Frames, then compares what
// the player would see with what the preference store holds. A bare Start gives a first start;
// Start(dataDir) starts again on the folder the test has been using, so preferences written in
// between are what the second start reads. options() reads the OptionsGame handle afresh on each
// call, which lets a test compare the object before and after a scene change.
struct Options : MenuScene {
    OptionsGame* options() const { return OptionsGame::optionsGame.Get(); }
};
}  // namespace

TEST_F(Options, FirstStartStoresDefaultsAndAsksForTheLanguageOnce) {
    Start();
    EXPECT_EQ(PlayerPrefs::GetInt("firstStart"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("valueQuality"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("showAdsDay"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("RateUs"), 2);
    ASSERT_TRUE(menu()->PanelChangeLang->activeSelf());
    EXPECT_EQ(TextAt("Canvas/PanelChangeLang/Box/LanguageName")->text, "EN");
    // One press steps from EN to RU, which is stored as index 1.
    Press("Canvas/PanelChangeLang/Box/ButtonChange");
    EXPECT_EQ(PlayerPrefs::GetInt("gameLang"), 1);
    EXPECT_EQ(TextAt("Canvas/PanelChangeLang/Box/LanguageName")->text, "RU");
    // The expected label is looked up after the change, so it is the text of the language now
    // chosen.
    EXPECT_EQ(TextAt("Canvas/ButtonPlay/Label")->text, game::LocalizationText::GetText("mis_bnt_play"));
    Press("Canvas/PanelChangeLang/Box/ButtonOk");
    EXPECT_FALSE(menu()->PanelChangeLang->activeSelf());

    Start(dataDir);
    EXPECT_FALSE(menu()->PanelChangeLang->activeSelf()) << "later starts go straight to the menu";
    EXPECT_EQ(TextAt("Canvas/PanelSetting/TextLanguageName")->text, "RU");
}

TEST_F(Options, VolumesFollowTheSlidersAndStoredValuesAreClamped) {
    Start();
    Press("Canvas/TopBar/ButtonSettings");
    menu()->SliderVolumeAudio->SetValue(0.25f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volumeAudio"), 0.25f);
    // The slider runs against the loudness: the volume is 1 minus the slider, so 0.25 gives 0.75.
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.75f);
    menu()->SliderVolumeMusic->SetValue(1.0f);
    EXPECT_FLOAT_EQ(menu()->musicFon->volume, 0.0f) << "1 is silence";

    // Values out of range in the store (an older build, a hand-edited file) are read clamped.
    PlayerPrefs::SetFloat("volumeAudio", 7.5f);
    // The limits apply before the inversion: 7.5 becomes 1 and the sounds go to 0, while -3
    // becomes 0 and the music goes to 1.
    PlayerPrefs::SetFloat("volumeMusic", -3.0f);
    Start(dataDir);
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.0f);
    EXPECT_FLOAT_EQ(menu()->musicFon->volume, 1.0f);
    EXPECT_FLOAT_EQ(menu()->SliderVolumeAudio->value(), 1.0f);
}

TEST(OptionsTable, LowQualityIsTwoThirdsOfTheScreenTruncated) {
    struct Case {
        int w, h, ew, eh;
    };
    // 1921 * 2 / 3 is 1280.67 and must give 1280, where rounding to the nearest would give 1281;
    // 1280 * 2 / 3 is 853.33 and gives 853. The second case is a portrait screen, so neither side
    // may be taken for the longer one.
    for (Case c : {Case{1920, 1080, 1280, 720}, Case{1080, 1921, 720, 1280}, Case{1280, 720, 853, 480}}) {
        int w = 0, h = 0;
        OptionsGame::LowResolution(c.w, c.h, w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(Options, QualityRowsApplyInTheGameScene) {
    struct Row {
        int quality;
        int sceneW, sceneH;
        LightShadows shadows;
        bool effects;
    };
    // Rows 0 and 1 differ in render size and shadows, rows 1 and 2 in the effects alone.
    for (Row row : {Row{0, 1280, 720, LightShadows::None, false}, Row{1, 1920, 1080, LightShadows::Soft, false},
                    Row{2, 1920, 1080, LightShadows::Soft, true}}) {
        SCOPED_TRACE(row.quality);
        // This start makes the store the row is written into. The level must be set before the
        // next start, which opens the game scene on the same folder.
        Start();
        PlayerPrefs::SetInt("valueQuality", row.quality);
        Start(dataDir, {}, "Map", 1920, 1080);
        EXPECT_EQ(Renderer::Get().sceneWidthLastFrame, row.sceneW);
        EXPECT_EQ(Renderer::Get().sceneHeightLastFrame, row.sceneH);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), row.quality);
        game::UIgame* ui = game::UIgame::scr.Get();
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(ui->dirLight);
        EXPECT_EQ(ui->dirLight->shadows, row.shadows);
        ASSERT_TRUE(ui->PPVMobile);
        EXPECT_EQ(ui->PPVMobile->activeSelf(), row.effects);
        EXPECT_EQ(Camera::Main()->allowPostProcessing, row.effects);
        ASSERT_NE(ui->textFPS.Get(), nullptr);
        // Two seconds of frames at the rate the text is expected to show, which gives the counter
        // time to fill in.
        Frames(120);
        EXPECT_EQ(ui->textFPS->text, "60 fps");
    }
}

TEST_F(Options, OneOptionsForTheRunBindsEveryNewMenu) {
    Start();
    // Kept as a bare pointer to compare by identity later: equality after a scene load means the
    // object itself survived, not that a new one took its place.
    OptionsGame* first = options();
    ASSERT_NE(first, nullptr);
    Press("Canvas/PanelChangeLang/Box/ButtonOk");
    // Into the game: its own Options object gives way and takes nothing with it.
    Press("Canvas/ButtonPlay");  // campaign -> levels
    Press("Canvas/ButtonPlay");  // level 0
    ASSERT_EQ(SceneManager::GetActiveScene()->name, "Map");
    Frames(2);
    EXPECT_EQ(options(), first);
    EXPECT_TRUE(options()->map);
    int copies = 0;
    // Each comparison adds 0 or 1. Only the roots of the active scene are counted, so an object
    // kept outside that scene does not show up here.
    for (GameObject* root : SceneManager::GetActiveScene()->roots()) copies += root->name == "Options";
    EXPECT_EQ(copies, 0) << "the game scene's copy removed its object";
    EXPECT_NE(game::UIgame::scr.Get(), nullptr);

    // Back in a new menu the new sliders are bound; the quality choice shows at once.
    SceneManager::LoadScene("Menu");
    // The new menu needs a few frames to come up before its sliders and the options are looked at.
    Frames(3);
    EXPECT_EQ(options(), first);
    EXPECT_FALSE(options()->map);
    Press("Canvas/TopBar/ButtonSettings");
    menu()->SliderVolumeAudio->SetValue(0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.5f);
    menu()->DropdownQuality->SetValue(0);
    EXPECT_EQ(PlayerPrefs::GetInt("valueQuality"), 0);
    // The width reported is that of the last frame drawn, so one frame has to pass after the
    // choice. 853 is two thirds of 1280, cut down.
    Frames(1);
    EXPECT_EQ(Renderer::Get().sceneWidthLastFrame, 853);
    Press("Canvas/PanelSetting/ButtonChangeLang");
    EXPECT_EQ(game::Localization::localization->GetNameLang(), "RU");
    EXPECT_EQ(TextAt("Canvas/PanelSetting/TextLanguageName")->text, "RU");
    EXPECT_EQ(menu()->DropdownQuality->options.at(0).text, game::LocalizationText::GetText("set_text_low"));
    EXPECT_EQ(menu()->DropdownQuality->value(), 0) << "relabelling keeps the choice";
}

// In the real menu: the consent question comes up once the first-start language panel is closed, in the chosen
// language; declining closes it for good, and the settings' data-sharing button asks again.
TEST_F(Options, TheConsentQuestionFollowsTheLanguagePanelAndTheSettingsReopenIt) {
    Start();
    // This pointer belongs to the scene of this start, which is why it is looked up again after
    // the second one.
    GameObject* question = At("Canvas/Services/PanelConsent");
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(menu()->PanelChangeLang->activeSelf());
    EXPECT_FALSE(question->activeSelf()) << "the language comes first";
    Press("Canvas/PanelChangeLang/Box/ButtonChange");  // Russian
    Press("Canvas/PanelChangeLang/Box/ButtonOk");
    Frames(1);
    ASSERT_TRUE(question->activeSelf());
    EXPECT_EQ(TextAt("Canvas/Services/PanelConsent/Window/Title")->text, game::LocalizationText::GetText("consent_title"));
    EXPECT_EQ(game::LocalizationText::GetLanguage(), "RU");
    Press("Canvas/Services/PanelConsent/Window/ButtonDecline");
    EXPECT_FALSE(question->activeSelf());
    // A refusal is stored as 2 and an agreement as 1, so both count as an answer.
    EXPECT_EQ(PlayerPrefs::GetInt("acceptedGDPR"), 2);

    Start(dataDir);
    question = At("Canvas/Services/PanelConsent");
    // The question came up within one frame on the first start; two frames here give it the chance
    // to appear wrongly.
    Frames(2);
    EXPECT_FALSE(question->activeSelf()) << "asked once";
    Press("Canvas/TopBar/ButtonSettings");
    EXPECT_EQ(TextAt("Canvas/PanelSetting/ButtonConsent/Label")->text, game::LocalizationText::GetText("consent_settings"));
    Press("Canvas/PanelSetting/ButtonConsent");
    ASSERT_TRUE(question->activeSelf());
    Press("Canvas/Services/PanelConsent/Window/ButtonAgree");
    EXPECT_FALSE(question->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt("acceptedGDPR"), 1);
}
