#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct AppOptions {
    std::string scene = "Menu";    // the first scene
    std::string mode;              // "campaign" | "sandbox" | "" (stored preference)
    int level = -1;                // campaign level index, -1 = stored preference
    std::string dataDir;           // "" = the per-user data folder
    std::string resourcesDir;      // "" = resources/ beside the executable
    bool headless = false;
    int frames = -1;               // -1 = until the window closes (headless: 1 frame unless given)
    float frameDt = 1.0f / 60.0f;  // fixed frame step (headless always; window when given)
    bool frameDtGiven = false;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string script;
    std::string screenshot;
    int screenshotFrame = -1;  // -1 = the last frame
    std::string dumpState;
    int windowWidth = 1280, windowHeight = 720;
    std::string lang;
    int physicsThreads = 0;  // 0 = one (App::Init)
    bool help = false;
};

// Reads the command line; on a bad option returns the reason and leaves `out` partly filled.
std::optional<std::string> ParseCommandLine(int argc, const char* const* argv, AppOptions& out);
std::string HelpText();

}  // namespace engine
