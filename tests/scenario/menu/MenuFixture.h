#pragma once
// The real "Menu" scene loaded headless through the game's start-up, on a copy of the resource folder that
// has at least a few level files (placeholders until the campaign's levels are there), driven through the
// scene's own buttons and lists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "game/menu/Menu.h"

namespace engine {
class Scrollbar;
class Text;
}  // namespace engine

class MenuScene : public ::testing::Test {
protected:
    static constexpr int kLevels = 6;  // levels the copied resource folder holds at least
    static int levelCount;             // levels it holds: kLevels, or up to the highest designed one

    static void SetUpTestSuite();
    static void TearDownTestSuite();  // the copied resource folder goes: every test process makes one
    // Starts the app on `scene` with the data folder `dataDir` ("" = a fresh one); `beforeFirstFrame` runs after
    // the scene was built and before its first frame (seeding the preference store as an earlier run would).
    void Start(const std::string& dataDir = "", std::function<void()> beforeFirstFrame = {},
               const std::string& scene = "Menu", int width = 1280, int height = 720);
    void TearDown() override;

    void Frames(int n = 1);
    void Seconds(float s);

    game::Menu* menu() const { return game::Menu::Find(); }
    // An object of the scene by its path of names from a root ("Canvas/PanelSetting/TextSound"), active or not.
    static engine::GameObject* At(const std::string& path);
    static engine::Text* TextAt(const std::string& path);
    // Presses the real Button at `path`; fails the test when it is not there.
    void Press(const std::string& path);
    // Picks cell i of a snapping list the way a drag does: the pointer held, the bar moved, released, settled.
    void Select(engine::Scrollbar* bar, int cell, int cells);

    static std::string resources;  // the copied resource folder
    std::string startMode;         // --mode of the next Start ("" = the stored choice)
    int startLevel = -1;           // --level of the next Start (-1 = the stored one)
    std::string dataDir;
    std::unique_ptr<engine::App> app;
};
