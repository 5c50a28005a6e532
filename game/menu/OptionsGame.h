#pragma once
// The player's settings for the whole run of the app: created with the first menu (or game) scene, kept across
// scene changes, it binds the menu's settings controls to the preference store and applies the stored
// settings in every scene (volumes, graphics quality, language), and shows the frame rate in the game.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Dropdown;
class Light;
class Scene;
class Slider;
class Text;
}  // namespace engine

namespace game {

class OptionsGame : public engine::Component {
    RIGSMITH_COMPONENT(OptionsGame)
public:
    static inline engine::Ref<OptionsGame> optionsGame;

    static constexpr int kSolverIterations = 50;
    static constexpr float kLowResolutionDivisor = 1.5f;  // quality 0 draws at two thirds of the screen

    bool map = false;
    float deltaTime = 0;
    int screenX = 0, screenY = 0;
    engine::Ref<engine::Light> dirLight;
    engine::Ref<engine::GameObject> PPVMobile;
    engine::Ref<engine::AudioSource> musicFon;
    engine::Ref<engine::Slider> SliderVolumeAudio, SliderVolumeMusic;
    engine::Ref<engine::Dropdown> DropdownQuality;
    engine::Ref<engine::Text> TextLanguageName, TextLanguageNamePanelChangeLang;
    engine::Ref<engine::Text> textFPS;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // Run after each scene has loaded: 0 the menu, 1 the game.
    void SceneSetup(int sceneIndex);
    void LoadSettindMap();
    void LoadSetting();
    void SliderAudio(engine::Slider* slider);
    void SliderSound(engine::Slider* slider);
    void DropQuality(engine::Dropdown* dropdown);
    void ChangeLanguage();
    void ShowFPS();

    // One row of the quality table: render size, shadows, post-processing, engine quality level. Any other
    // value leaves the scene's graphics as they are.
    void ApplyQuality(int level);
    // The render size quality 0 uses for a screen of w x h: two thirds of each side, truncated.
    static void LowResolution(int w, int h, int& outW, int& outH);
    // Stored volumes are read clamped to 0..1.
    static float StoredVolume(const std::string& key);

private:
    void FirstStart();
    int sceneLoaded_ = 0;
    bool showLangPanel_ = false;  // first start: the menu's language panel opens when a menu is there
};

void RegisterOptionsGame();

}  // namespace game
