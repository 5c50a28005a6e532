/*
 * Boots the game headless on a private copy of its resources and drives it by stepping frames and
 * pressing scene objects found by path. The copy and its level count are made once per suite and
 * shared by its tests, while the app belongs to a single test. Start must come before any helper
 * that runs frames or looks up objects, and it may be called again within a test to act as a
 * relaunch.
 */
#include "tests/scenario/menu/MenuFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Setup.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

using namespace engine;
namespace fs = std::filesystem;

std::string MenuScene::resources;
int MenuScene::levelCount = MenuScene::kLevels;

void MenuScene::SetUpTestSuite() {
    // The process id keeps test processes running side by side out of each other's folder; a
    // leftover under a reused id is cleared first.
    const fs::path dir = fs::temp_directory_path() / ("rigsmith_menu_res_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(RIGSMITH_RESOURCES_DIR, dir, fs::copy_options::recursive);
    fs::create_directories(dir / "Levels");
    // Only the levels the campaign lacks become placeholders; a designed level is never overwritten. The run is
    // closed up to the highest designed level, so the list's count and its level numbers agree.
    levelCount = kLevels;
    for (const auto& e : fs::directory_iterator(dir / "Levels")) {
        const std::string stem = e.path().stem().string();
        // The number begins after the 6 characters of "Level_", and the count is one more than the
        // highest index: Level_11 gives 12, while Level_3 leaves the minimum of 6.
        if (stem.rfind("Level_", 0) == 0) levelCount = std::max(levelCount, std::atoi(stem.c_str() + 6) + 1);
    }
    for (int i = 0; i < levelCount; ++i) {
        const fs::path level = dir / "Levels" / ("Level_" + std::to_string(i) + ".json");
        if (!fs::exists(level)) std::ofstream(level) << "{}\n";
    }
    resources = dir.string();
}

void MenuScene::TearDownTestSuite() {
    // With an error code a failed removal is ignored instead of throwing out of the teardown.
    std::error_code ec;
    if (!resources.empty()) fs::remove_all(resources, ec);
    resources.clear();
}

void MenuScene::Start(const std::string& data, std::function<void()> beforeFirstFrame, const std::string& scene,
                      int width, int height) {
    // A test may call Start twice, so the earlier app goes first, then the runtime and the static
    // time and input state it left behind.
    app.reset();
    Runtime::Get().Shutdown();
    Time::Reset();
    Input::Reset();
    // Registration is done once per process, however many tests start the app.
    static bool registered = false;
    if (!registered) {
        rigsmith::RegisterEverything();
        registered = true;
    }
    AppOptions o;
    o.headless = true;
    o.scene = scene;
    o.mode = startMode;
    o.level = startLevel;
    // The path is kept even for a temporary folder, so Start(dataDir) reopens what the previous
    // run stored.
    dataDir = data.empty() ? DataFolder::UseTemporary() : data;
    o.dataDir = dataDir;
    o.resourcesDir = resources;
    o.windowWidth = width;
    o.windowHeight = height;
    app = std::make_unique<App>(o);
    ASSERT_TRUE(app->Init());
    Screen::width = width;
    Screen::height = height;
    if (beforeFirstFrame) beforeFirstFrame();
    Frames(3);
}

void MenuScene::TearDown() {
    app.reset();
    Runtime::Get().Shutdown();
    Input::Reset();
}

void MenuScene::Frames(int n) {
    for (int i = 0; i < n; ++i) app->Frame();
}

void MenuScene::Seconds(float s) {
    // This is game time, so the wait does not depend on the machine's speed; it can overrun by
    // part of a frame.
    const double end = Time::time + s;
    while (Time::time < end) app->Frame();
}

GameObject* MenuScene::At(const std::string& path) {
    std::vector<std::string> names;
    size_t from = 0;
    for (size_t at; (at = path.find('/', from)) != std::string::npos; from = at + 1) names.push_back(path.substr(from, at - from));
    names.push_back(path.substr(from));
    auto search = [&](const std::vector<GameObject*>& roots) -> GameObject* {
        // A root with the right name but without the rest of the path does not end the search, as
        // another root may share its name. Below the root the first child of a given name is
        // taken, with no way back.
        for (GameObject* root : roots) {
            if (root->name != names[0]) continue;
            Transform* t = root->transform();
            for (size_t i = 1; t && i < names.size(); ++i) {
                Transform* next = nullptr;
                for (int c = 0; c < t->childCount() && !next; ++c)
                    if (t->GetChild(c)->gameObject()->name == names[i]) next = t->GetChild(c);
                t = next;
            }
            if (t) return t->gameObject();
        }
        return nullptr;
    };
    if (GameObject* g = search(Runtime::Get().activeScene().roots())) return g;
    return search(Runtime::Get().persistentScene().roots());
}

Text* MenuScene::TextAt(const std::string& path) {
    GameObject* go = At(path);
    return go ? go->GetComponent<Text>() : nullptr;
}

void MenuScene::Press(const std::string& path) {
    GameObject* go = At(path);
    ASSERT_NE(go, nullptr) << path;
    auto* b = go->GetComponent<Button>();
    ASSERT_NE(b, nullptr) << path << " has no Button";
    b->Press();
    Frames(2);
}

void MenuScene::Select(Scrollbar* bar, int cell, int cells) {
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(cells, 2);
    const Vec2 bare{4, 4};  // a corner with nothing under it
    Input::InjectPointer(PointerAction::Down, bare);
    Frames(1);
    // Cells are spread evenly over 0 to 1, so cell 1 of 5 is 0.25; a single cell would divide by
    // zero, hence the check above.
    bar->SetValue(static_cast<float>(cell) / static_cast<float>(cells - 1));
    Frames(2);
    Input::InjectPointer(PointerAction::Up, bare);
    Frames(40);
}
