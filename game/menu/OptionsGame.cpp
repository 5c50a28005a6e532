/*
 * Carries the player's volume and quality choices between the preference store, the running scene
 * and the menu's controls. Awake claims the shared slot and subscribes to scene loading;
 * SceneSetup then rebinds the references to the loaded scene, applies the stored values with
 * LoadSettindMap and puts them on the controls with LoadSetting. In the other direction, a
 * control's handler writes the preference and applies it straight away. Volumes are stored
 * inverted, as the amount taken off full volume: 0 is loudest and 1 is silent.
 */
#include "game/menu/OptionsGame.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/foundations/PrefKeys.h"
#include "game/foundations/SceneSlot.h"
#include "game/localization/Localization.h"
#include "game/menu/Menu.h"
#include "game/ui/UIgame.h"

namespace game {

using engine::PlayerPrefs;
using engine::Ref;

namespace {
const std::string kQuality(keys::valueQuality);
const std::string kVolumeAudio(keys::volumeAudio);
const std::string kVolumeMusic(keys::volumeMusic);

int SceneIndexOf(const engine::Scene& scene) { return scene.name == "Map" ? 1 : 0; }
}  // namespace

void OptionsGame::Reflect(engine::Reflector& r) {
    r("map", map)("dirLight", dirLight)("PPVMobile", PPVMobile)("musicFon", musicFon)("textFPS", textFPS);
}

// FirstStart runs before the slot is claimed, so an instance that the slot then refuses can still
// pass its first-start flag to the one already there. A refused instance returns before
// subscribing, so it never sets up a scene.
void OptionsGame::Awake() {
    engine::Physics::SetDefaultSolverIterations(kSolverIterations);
    FirstStart();
    if (!RegisterInSlot(optionsGame, this, SlotRule::KeepAcrossScenes)) return;
    screenX = engine::Screen::width;
    screenY = engine::Screen::height;
    Ref<OptionsGame> self(this);
    // The scene this one came with is set up once it has finished loading, like every later one.
    sceneLoaded_ = engine::SceneManager::AddSceneLoaded([self](engine::Scene& scene) {
        if (OptionsGame* o = self.Get()) o->SceneSetup(SceneIndexOf(scene));
    });
}

void OptionsGame::OnDestroy() {
    if (sceneLoaded_) engine::SceneManager::RemoveSceneLoaded(sceneLoaded_);
    sceneLoaded_ = 0;
    // The renderer outlives the app's run (tests start several in one process): it gets its own size back.
    if (optionsGame.Get() == this) engine::Renderer::Get().SetRenderResolution(0, 0);
    // Cleared last, since the test above compares the slot with this object.
    ClearSlot(optionsGame, this);
}

// Writes the defaults once per preference store: a non-zero value under the first-start key skips
// the whole method. That key is set after the defaults it vouches for.
void OptionsGame::FirstStart() {
    const std::string key(keys::firstStart);
    if (PlayerPrefs::GetInt(key, 0) != 0) return;
    PlayerPrefs::SetInt(std::string(keys::showAdsDay), Menu::kAdsPerDay);
    PlayerPrefs::SetInt(kQuality, 1);
    PlayerPrefs::SetInt(std::string(keys::RateUs), 2);
    PlayerPrefs::SetInt(key, 1);
    showLangPanel_ = true;
    // When another instance holds the slot, it is the one whose SceneSetup will run, so the flag
    // has to reach it.
    if (optionsGame && optionsGame.Get() != this) optionsGame->showLangPanel_ = true;
}

void OptionsGame::SceneSetup(int sceneIndex) {
    // References to the last scene's objects go first, so anything this scene lacks stays empty
    // and the steps below skip it.
    dirLight.Reset();
    PPVMobile.Reset();
    musicFon.Reset();
    textFPS.Reset();
    SliderVolumeAudio.Reset();
    SliderVolumeMusic.Reset();
    DropdownQuality.Reset();
    TextLanguageName.Reset();
    TextLanguageNamePanelChangeLang.Reset();
    map = sceneIndex == 1;
    if (map) {
        if (UIgame* ui = UIgame::scr.Get()) {
            textFPS = ui->textFPS;
            PPVMobile = ui->PPVMobile;
            dirLight = ui->dirLight;
            musicFon = ui->musicFon;
        }
    } else if (Menu* menu = Menu::Find()) {
        musicFon = menu->musicFon;
        SliderVolumeAudio = menu->SliderVolumeAudio;
        SliderVolumeMusic = menu->SliderVolumeMusic;
        DropdownQuality = menu->DropdownQuality;
        dirLight = menu->dirLight;
        PPVMobile = menu->PPVMobile;
        const Localization* loc = Localization::localization.Get();
        const std::string name = loc ? loc->GetNameLang() : std::string();
        TextLanguageName = menu->TextLanguageName;
        if (engine::Text* t = TextLanguageName.Get()) t->SetText(name);
        // The flag is used up by the first menu found. This has to happen before the activeSelf
        // test below, so a panel opened here gets its language label bound as well.
        if (showLangPanel_) {
            showLangPanel_ = false;
            if (engine::GameObject* panel = menu->PanelChangeLang.Get()) panel->SetActive(true);
        }
        Ref<OptionsGame> self(this);
        if (engine::GameObject* panel = menu->PanelChangeLang.Get(); panel && panel->activeSelf()) {
            TextLanguageNamePanelChangeLang = menu->panelChangeLangTextLangName;
            if (engine::Text* t = TextLanguageNamePanelChangeLang.Get()) t->SetText(name);
        }
        // The controls die with their scene, and their listeners with them.
        if (engine::Button* b = menu->panelChangeLangButton.Get())
            b->onClick.AddListener([self] { if (OptionsGame* o = self.Get()) o->ChangeLanguage(); });
        if (engine::Button* b = menu->changeLang.Get())
            b->onClick.AddListener([self] { if (OptionsGame* o = self.Get()) o->ChangeLanguage(); });
        // The handlers ignore the value passed by the event and read it from the control, reached
        // through a Ref that is tested before use.
        if (engine::Dropdown* d = DropdownQuality.Get()) {
            Ref<engine::Dropdown> dd(d);
            d->onValueChanged.AddListener([self, dd](int) { if (OptionsGame* o = self.Get()) o->DropQuality(dd.Get()); });
        }
        if (engine::Slider* s = SliderVolumeAudio.Get()) {
            Ref<engine::Slider> ss(s);
            s->onValueChanged.AddListener([self, ss](float) { if (OptionsGame* o = self.Get()) o->SliderAudio(ss.Get()); });
        }
        if (engine::Slider* s = SliderVolumeMusic.Get()) {
            Ref<engine::Slider> ss(s);
            s->onValueChanged.AddListener([self, ss](float) { if (OptionsGame* o = self.Get()) o->SliderSound(ss.Get()); });
        }
    }
    if (!dirLight) dirLight = engine::Light::Active();
    LoadSettindMap();
    LoadSetting();
}

float OptionsGame::StoredVolume(const std::string& key) {
    const float v = PlayerPrefs::GetFloat(key, 0.0f);
    // The finite test comes first because clamping does not remove a NaN. Such a value becomes 0,
    // which is full volume after the inversion; a stored 1.7 becomes 1, which is silence.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void OptionsGame::LoadSettindMap() {
    engine::AudioListener::volume = 1.0f - StoredVolume(kVolumeAudio);
    if (engine::AudioSource* m = musicFon.Get()) m->volume = 1.0f - StoredVolume(kVolumeMusic);
    engine::AudioSource::RefreshAll();
    ApplyQuality(PlayerPrefs::GetInt(kQuality, 0));
}

// Sets the controls without notifying: SceneSetup has already added the listeners, and a
// notification would make DropQuality play the click and the handlers write their preferences
// again.
void OptionsGame::LoadSetting() {
    if (engine::Slider* s = SliderVolumeAudio.Get()) s->SetValueWithoutNotify(StoredVolume(kVolumeAudio));
    if (engine::Slider* s = SliderVolumeMusic.Get()) s->SetValueWithoutNotify(StoredVolume(kVolumeMusic));
    if (engine::Dropdown* d = DropdownQuality.Get()) d->SetValueWithoutNotify(PlayerPrefs::GetInt(kQuality, 0));
}

// A slider at 0.25 stores 0.25 and sets the listener's volume to 0.75. With a null slider nothing
// is stored or changed.
void OptionsGame::SliderAudio(engine::Slider* slider) {
    if (!slider) return;
    const float v = std::clamp(slider->value(), 0.0f, 1.0f);
    PlayerPrefs::SetFloat(kVolumeAudio, v);
    engine::AudioListener::volume = 1.0f - v;
    engine::AudioSource::RefreshAll();
}

void OptionsGame::SliderSound(engine::Slider* slider) {
    if (!slider) return;
    const float v = std::clamp(slider->value(), 0.0f, 1.0f);
    // Stored even when no music source is bound; LoadSettindMap applies it in the next scene that
    // has one.
    PlayerPrefs::SetFloat(kVolumeMusic, v);
    if (engine::AudioSource* m = musicFon.Get()) {
        m->volume = 1.0f - v;
        m->RefreshVolumes();
    }
}

void OptionsGame::DropQuality(engine::Dropdown* dropdown) {
    if (!dropdown) return;
    if (Menu* menu = Menu::Find())
        if (engine::AudioSource* a = menu->myAudio.Get())
            if (menu->sndClick) a->PlayOneShot(menu->sndClick);
    PlayerPrefs::SetInt(kQuality, dropdown->value());
    // Shown at once, so the player sees what the choice costs; every later scene applies it on load too.
    ApplyQuality(dropdown->value());
}

void OptionsGame::ChangeLanguage() {
    Localization* loc = Localization::localization.Get();
    if (!loc) {
        engine::Log::Warning("OptionsGame", "no Localization in this scene; the language stays as it is");
        return;
    }
    loc->ChangeLang();
    const std::string name = loc->GetNameLang();
    if (engine::Text* t = TextLanguageName.Get()) t->SetText(name);
    if (engine::Text* t = TextLanguageNamePanelChangeLang.Get()) t->SetText(name);
    if (Menu* menu = Menu::Find()) {
        if (engine::AudioSource* a = menu->myAudio.Get())
            if (menu->sndClick) a->PlayOneShot(menu->sndClick);
        menu->ChangeLang();
    }
}

void OptionsGame::Update() { ShowFPS(); }

// Shows a smoothed rate: each frame moves the average a tenth of the way to the newest frame time.
// With an average of 0.02 s and a frame of 0.05 s it becomes 0.023 s, shown as 43 fps.
void OptionsGame::ShowFPS() {
    if (!map) return;
    deltaTime += (engine::Time::deltaTime - deltaTime) * 0.1f;
    if (engine::Text* t = textFPS.Get())
        if (deltaTime > 0) t->SetText(std::to_string(static_cast<int>(std::lround(1.0f / deltaTime))) + " fps");
}

void OptionsGame::LowResolution(int w, int h, int& outW, int& outH) {
    // 1920 x 1080 becomes 1280 x 720; a side of 1366 gives 910.67 and is cut to 910.
    outW = static_cast<int>(static_cast<float>(w) / kLowResolutionDivisor);
    outH = static_cast<int>(static_cast<float>(h) / kLowResolutionDivisor);
}

void OptionsGame::ApplyQuality(int level) {
    // An unknown level is refused before anything is touched, so a setting is not half applied.
    if (level < 0 || level > 2) return;
    // Level 0 has neither shadows nor post-processing, level 1 adds soft shadows, and level 2 adds
    // post-processing too.
    if (engine::GameObject* ppv = PPVMobile.Get()) ppv->SetActive(level == 2);
    if (engine::Light* l = dirLight.Get()) l->shadows = level == 0 ? engine::LightShadows::None : engine::LightShadows::Soft;
    if (engine::Camera* cam = engine::Camera::Main()) cam->allowPostProcessing = level == 2;
    // A desktop window keeps its mode: the picture is drawn smaller and scaled up instead.
    if (level == 0) {
        int w = 0, h = 0;
        LowResolution(screenX > 0 ? screenX : engine::Screen::width, screenY > 0 ? screenY : engine::Screen::height, w, h);
        engine::Renderer::Get().SetRenderResolution(w, h);
    } else {
        // Needed for levels 1 and 2 because a reduced size set by level 0 stays on the renderer
        // until it is replaced.
        engine::Renderer::Get().SetRenderResolution(0, 0);
    }
    engine::QualitySettings::SetQualityLevel(level);
}

void RegisterOptionsGame() { engine::ComponentRegistry::Register<OptionsGame>(); }

}  // namespace game
