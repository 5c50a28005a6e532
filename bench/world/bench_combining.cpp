// Draw calls and frame time of each shipped campaign level, with its static objects drawn separately and
// combined, in one run: build/bin/bench_combining [frames]. It draws for real through SDL's offscreen driver
// (Mesa without a display) unless --headless is given, then only the draw calls mean anything.
// Goal: static objects at one draw call per material, the machine (the bare cabin here) under 20. Draw calls
// count every pass: the shadow pass, and the game screen's sprite batches ("screen").
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "game/construction/Building.h"
#include "game/world/MeshCombiner.h"
#include "game/world/Mission.h"

using namespace engine;

namespace {

struct Measure {
    int draws = 0;
    double ms = 0;  // mean frame time
};

Measure Run(App& app, int frames) {
    Measure m;
    app.Frame();  // uploads what changed
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) app.Frame();
    m.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    m.draws = Renderer::Get().drawCallsLastFrame;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 120;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless") headless = true;
        else if (a == "--help") {
            std::printf("usage: %s [--headless] [frames]\n"
                        "  draw calls and frame time of each shipped level, drawn separately and combined,\n"
                        "  over `frames` frames (default 120); --headless counts draw calls only\n",
                        argv[0]);
            return 0;
        } else if (a.find_first_not_of("0123456789") == std::string::npos && a.size() < 7 && std::atoi(a.c_str()) > 0)
            frames = std::atoi(a.c_str());
        else {
            std::fprintf(stderr, "usage: %s [--headless] [frames]\n", argv[0]);
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    rigsmith::RegisterEverything();

    std::vector<int> levels;
    for (auto& e : std::filesystem::directory_iterator(std::string(RIGSMITH_RESOURCES_DIR) + "/Levels")) {
        const std::string stem = e.path().stem().string();
        if (stem.rfind("Level_", 0) == 0) levels.push_back(std::atoi(stem.c_str() + 6));
    }
    std::sort(levels.begin(), levels.end());

    std::printf("%-6s %8s %10s %8s %10s %8s %8s %8s\n", "level", "draws", "ms/frame", "draws", "ms/frame", "groups",
                "machine", "screen");
    std::printf("%-6s %19s %19s\n", "", "separate", "combined");
    for (int level : levels) {
        Runtime::Get().Shutdown();
        Time::Reset();
        Input::Reset();
        AppOptions o;
        o.headless = headless;
        o.scene = "Map";
        o.mode = "campaign";
        o.level = level;
        o.dataDir = DataFolder::UseTemporary();
        o.resourcesDir = RIGSMITH_RESOURCES_DIR;
        auto app = std::make_unique<App>(o);
        if (!app->Init()) {
            std::fprintf(stderr, "level %d: the app did not start\n", level);
            return 1;
        }
        if (!app->headless()) SDL_GL_SetSwapInterval(0);  // time the drawing, not the display
        const double until = Time::time + 1.0;             // the level placed and combined
        while (Time::time < until) app->Frame();
        GameObject* root = GameObject::Find("GameRoot");
        game::Mission* mission = root ? root->GetComponent<game::Mission>() : nullptr;
        auto* combiner = mission && mission->parentObject
                             ? mission->parentObject->gameObject()->GetComponent<game::MeshCombiner>()
                             : nullptr;
        if (!combiner) {
            std::fprintf(stderr, "level %d: no mesh combiner on the level parent\n", level);
            return 1;
        }
        const Measure combined = Run(*app, frames);
        size_t groups = 0;
        for (auto& ref : combiner->listTempInst) groups += ref ? 1 : 0;
        // The machine's share: the same frame with the cabin hidden.
        int machine = -1;
        if (game::Building* b = game::Building::scr.Get(); b && !b->listBlocks.empty() && b->listBlocks[0]) {
            GameObject* core = b->listBlocks[0]->gameObject();
            core->SetActive(false);
            machine = combined.draws - Run(*app, 1).draws;
            core->SetActive(true);
        }
        // The game screen's share (labels, buttons, palette): the same frame with its canvas hidden.
        int screen = -1;
        if (GameObject* canvas = GameObject::Find("Canvas")) {
            canvas->SetActive(false);
            screen = combined.draws - Run(*app, 1).draws;
            canvas->SetActive(true);
        }
        combiner->DestroyCombined();
        const Measure separate = Run(*app, frames);
        std::printf("%-6d %8d %10.3f %8d %10.3f %8zu %8d %8d\n", level, separate.draws, separate.ms, combined.draws,
                    combined.ms, groups, machine, screen);
        std::string dir = o.dataDir;
        app.reset();
        Runtime::Get().Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return 0;
}
