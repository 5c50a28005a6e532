/*
 * Carries out the scripted-run options by hooking into the app at start. The input script is
 * loaded at once and then feeds itself, the screenshot waits in a beforePresent hook for its
 * frame, and the state dump is queued for exit. The hooks share one RunState, which tells the exit
 * hook whether a screenshot was attempted.
 */
#include "engine/app/ScriptedRun.h"

#include <memory>

#include "engine/app/App.h"
#include "engine/app/Screenshot.h"
#include "engine/app/ScriptPlayer.h"
#include "engine/app/StateDump.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"

namespace engine {

namespace {
struct RunState {
    std::unique_ptr<ScriptPlayer> script;
    bool shotTaken = false;
};
RunState& R() {
    static RunState r;
    return r;
}

void SetUpScreenshot(App& app) {
    const AppOptions& o = app.options();
    if (app.headless() || !Window::Get()) {
        Log::Warning("Screenshot", "a headless run draws nothing, so no screenshot can be written to " + o.screenshot);
        return;
    }
    std::string path = o.screenshot;
    int target = o.screenshotFrame;
    int frames = o.frames;
    if (target < 0 && frames < 0)
        Log::Info("Screenshot", "the screenshot is taken at the frame the window is closed");
    // Taken between drawing and presenting, while the drawn frame is still the one to read.
    Window::Get()->beforePresent.push_back([path, target, frames] {
        RunState& r = R();
        if (r.shotTaken) return;
        uint64_t f = Time::frameCount;
        // With 100 frames and no target, frame 100 is the last and gets the picture; a quit
        // request also makes the current frame the last. An explicit target ignores both.
        bool last = (frames >= 0 && f == static_cast<uint64_t>(frames)) || (Window::Get() && Window::Get()->quitRequested());
        if ((target >= 0 && f == static_cast<uint64_t>(target)) || (target < 0 && last)) {
            // Set before the capture, so a failed one is neither retried on later frames nor
            // reported again at exit.
            r.shotTaken = true;
            Screenshot::Capture(path);
        }
    });
    app.atExit.push_back([path, target](App&) {
        if (!R().shotTaken)
            Log::Warning("Screenshot", "the run ended at frame " + std::to_string(Time::frameCount) +
                                           (target >= 0 ? " before frame " + std::to_string(target) : std::string()) +
                                           "; no screenshot written to " + path);
    });
}
}  // namespace

void RegisterScriptedRunLayer() {
    AppLayer layer;
    layer.name = "scripted-run";
    layer.order = 100;  // after the layers whose state it records
    layer.init = [](App& app) {
        RunState& r = R();
        // The state is static, so a second app in the same process would otherwise inherit
        // shotTaken and never take its picture.
        r = RunState{};
        const AppOptions& o = app.options();
        if (!o.script.empty()) {
            r.script = std::make_unique<ScriptPlayer>();
            if (!r.script->Load(o.script)) return false;  // a run told to replay input must not run without it
        }
        if (!o.screenshot.empty()) SetUpScreenshot(app);
        if (!o.dumpState.empty()) {
            std::string path = o.dumpState;
            app.atExit.push_back([path](App&) { StateDump::Write(path); });
        }
        return true;
    };
    // Destroying the player also removes its feeder from Input. Exit runs backwards, so this
    // happens before the window layer resets Input.
    layer.shutdown = [](App&) { R().script.reset(); };
    App::AddLayer(std::move(layer));
}

}  // namespace engine
