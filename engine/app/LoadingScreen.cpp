/*
 * Turns scene loading progress into an occasional redraw of the loading screen. SceneManager calls
 * OnProgress, which times the load, decides whether a picture is due, then draws and presents it
 * at once. One global State carries the timing and counts between calls, and the accessors read
 * the same State.
 */
#include "engine/app/LoadingScreen.h"

#include <chrono>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
using Clock = std::chrono::steady_clock;

struct State {
    Clock::time_point start, lastDraw;
    int shown = 0;
    // A new load resets start, shown and lastProgress only: lastDraw is not consulted while shown
    // is 0, and countWithoutWindow stays as the test set it.
    float lastProgress = 0;
    bool countWithoutWindow = false;
} gState;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void OnProgress(const std::string& name, float progress) {
    State& s = gState;
    // Progress of 0 or less marks the start of a load and restarts the clock.
    if (progress <= 0) {
        s.start = Clock::now();
        s.shown = 0;
        s.lastProgress = 0;
        return;
    }
    // For steps at 0.04, 0.06, 0.08 and 0.10 s, the first is too early, the second is shown, the
    // third comes only 0.02 s after it and is skipped, and the fourth is shown.
    if (Since(s.start) < LoadingScreen::kShowAfterSeconds) return;
    // The last step is always shown once the screen is up, so the bar never freezes short of full.
    if (s.shown > 0 && progress < 1 && Since(s.lastDraw) < LoadingScreen::kRedrawSeconds) return;
    Window* window = Window::Get();
    const bool draw = window && Renderer::Get().usingGL();
    if (!draw && !s.countWithoutWindow) return;
    if (draw) {
        Renderer::Get().DrawLoadingScreen(progress);
        window->SwapOnly();
    }
    if (s.shown == 0) Log::Info("LoadingScreen", "\"" + name + "\" takes a while; showing the loading screen");
    ++s.shown;
    s.lastProgress = progress;
    s.lastDraw = Clock::now();
}
}  // namespace

void LoadingScreen::Install() { SceneManager::SetProgressListener(OnProgress); }
void LoadingScreen::Uninstall() { SceneManager::SetProgressListener({}); }
int LoadingScreen::framesShownLastLoad() { return gState.shown; }
float LoadingScreen::lastProgressShown() { return gState.lastProgress; }
void LoadingScreen::SetDrawForTests(bool countWithoutWindow) { gState.countWithoutWindow = countWithoutWindow; }

void RegisterLoadingScreenLayer() {
    AppLayer layer;
    layer.name = "loading screen";
    layer.order = -10;  // after the window, before the first scene
    layer.init = [](App&) {
        LoadingScreen::Install();
        return true;
    };
    layer.shutdown = [](App&) { LoadingScreen::Uninstall(); };
    App::AddLayer(std::move(layer));
}

}  // namespace engine
