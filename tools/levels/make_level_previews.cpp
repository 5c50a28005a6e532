// rigsmith_level_previews: opens every campaign level of the resource folder (Levels/Level_<n>) in the game scene,
// as the game does, and photographs it from the scene's own level camera into Sprites/LevelPreviews/Level_<n>.png:
// the picture the menu's level cell shows until the player's own is taken. Runs without a display (SDL's
// offscreen video driver); rerun it whenever a level is added or changed.
//
//   rigsmith_level_previews [--resources DIR] [--out DIR] [--level N]
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/menu/Menu.h"
#include "game/persistence/ScreenshotHelder.h"
#include "tools/studio/Studio.h"

using namespace engine;

namespace {

constexpr const char* kTool = "rigsmith_level_previews";
constexpr const char* kPrefix = "Level_";

// The n of "Level_<n>", or -1 for any other name.
int LevelNumber(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0 || name.size() == std::string(kPrefix).size()) return -1;
    const std::string digits = name.substr(std::string(kPrefix).size());
    int n = -1;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size() && n >= 0 ? n : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string resources, out;
    int only = -1;
    const char* usage = "usage: rigsmith_level_previews [--resources DIR] [--out DIR] [--level N]\n"
                        "Renders the menu picture of every campaign level (or of level N only), 450 x 300,\n"
                        "into Sprites/LevelPreviews/Level_<n>.png of the resource folder (default: the source\n"
                        "tree's) or DIR.\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--resources" && i + 1 < argc) {
            resources = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--level" && i + 1 < argc) {
            if (!tools::ParseWhole(kTool, "--level", argv[++i], 0, 9999, only)) return 2;
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n%s", kTool, a.c_str(), usage);
            return 2;
        }
    }
    AppOptions o;
    o.scene = "";  // each level's game scene is opened below
    o.mode = "campaign";
    o.resourcesDir = resources;
    tools::Studio studio(kTool, o, game::LevelScreen::kWidth, game::LevelScreen::kHeight, {}, false);
    if (!studio.Init()) return 1;
    if (out.empty()) out = Resources::Root() + "/" + game::Menu::kShippedLevelPictures;
    std::filesystem::create_directories(out);

    std::vector<int> levels;
    for (const std::string& name : Resources::List("Levels")) {
        const int n = LevelNumber(name);
        if (n < 0) Log::Warning("LevelPreviews", name + " is not named as a level (Level_0, Level_1 ...); skipped");
        else if (only < 0 || n == only) levels.push_back(n);
    }
    if (only >= 0 && levels.empty()) {
        std::fprintf(stderr, "%s: there is no Levels/Level_%d in %s\n", kTool, only, Resources::Root().c_str());
        return 1;
    }
    int written = 0;
    for (int n : levels) {
        game::PlayerPrefsSafe::SetInt(std::string(game::keys::modeGame), 0);
        game::PlayerPrefsSafe::SetInt(std::string(game::keys::mission), n);
        if (!SceneManager::LoadSceneNow("Map")) {
            Log::Error("LevelPreviews", "the game scene Scenes/Map does not open; no level can be photographed");
            return 1;
        }
        // Woken, the level placed, the scene's own first picture taken and its camera switched off again.
        for (int f = 0; f < 6; ++f) studio.app().Frame();
        GameObject* camGo = GameObject::Find("LevelScreenCamera");
        Camera* cam = camGo ? camGo->GetComponent<Camera>() : nullptr;
        if (!cam) {
            Log::Error("LevelPreviews", "Scenes/Map has no LevelScreenCamera with a Camera; put one back");
            return 1;
        }
        const PixelImage img = studio.ShootWith(*cam);
        const std::string file = out + "/" + kPrefix + std::to_string(n) + ".png";
        if (!studio.Write(img, file)) return 1;
        std::printf("%s\n", file.c_str());
        ++written;
    }
    std::printf("%d level previews\n", written);
    return written > 0 ? 0 : 1;
}
