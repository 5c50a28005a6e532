#pragma once
// The "Map" scene loaded headless through the same start-up as the game, driven by injected pointer input.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/math/Math.h"
#include "game/construction/Building.h"
#include "game/construction/ConnectionPoints.h"
#include "game/ui/UIgame.h"

class MapScene : public ::testing::Test {
protected:
    // "campaign" | "sandbox"; level as --level; `lang` as the command line's --lang ("ja"), empty for the
    // stored language.
    void StartMap(const std::string& mode, int level = -1, const std::string& lang = "");
    void StartMap(const std::string& mode, const std::string& lang) { StartMap(mode, -1, lang); }
    void TearDown() override;
    float frameDt = 1.0f / 60.0f;  // the headless frame length of the next StartMap

    void Frames(int n = 1);
    void Seconds(float s);  // frames until at least s seconds of game time passed
    engine::Vec2 ScreenOf(const engine::Vec3& world) const;
    // A spot of the palette strip that nothing on the game screen takes (no cell, tab, button or scrolling):
    // where the drag out of the strip starts once creation is armed, whatever the palette shows.
    engine::Vec2 EmptyStripPoint() const;

    // As the palette and the player do: arm creation, press in the strip, drag onto `surface` (a world point on
    // the face of a placed block) and release. Returns the installed block, or null when it was refused.
    // `made` sees the new block as soon as it exists, before it is placed (to give it what its template lacks).
    game::ConnectionPoints* PlaceBlock(const std::string& name, const engine::Vec3& surface,
                                       const std::function<void(engine::GameObject*)>& made = {});
    // Taps a placed block to select it.
    void Tap(const engine::Vec3& world);
    void PressSpace();
    // Puts the main camera at `eye`, looking at `target` (the player orbits the camera the same way).
    void LookFrom(const engine::Vec3& eye, const engine::Vec3& target = {0, 0, 0});

    game::Building* building() const { return game::Building::scr.Get(); }
    game::UIgame* ui() const { return game::UIgame::scr.Get(); }
    game::ConnectionPoints* core() const { return building()->listBlocks.at(0).Get(); }

    std::unique_ptr<engine::App> app;
    std::string dataDir;  // a fresh temporary folder per test, removed again at tear-down
    std::string resourcesDir = RIGSMITH_RESOURCES_DIR;  // the resource folder the next StartMap uses
    bool headless = true;  // false: a real GL window (the tests set SDL's offscreen driver first)
    // The first level's tutorial takes the editor over; the tests of everything else switch it off before it
    // starts, so level 0 opens as it does once the tutorial is done.
    bool withTutorial = false;
    engine::Vec2 pointer{640, 400};

private:
    int skipTutorial_ = -1;  // the scene-loaded callback that switches the tutorial off
};
