/*
 * Describes the engine's modules to the app as layers: an entry pairs a start and a stop function
 * with an order number, and registering it starts no module. Settings come from app.options() and
 * app.headless(), read when a layer starts rather than when it is registered. The order numbers,
 * not the sequence of the calls, decide what starts first. Window creation takes a separate path,
 * through a factory that gets the same options. A start function reports failure by returning
 * false, and among the layers defined here only storage can do so.
 */
#include "engine/app/EngineSetup.h"

#include "engine/app/App.h"
#include "engine/app/LoadingScreen.h"
#include "engine/app/ScriptedRun.h"
#include "engine/app/StateDump.h"
#include "engine/audio/Audio.h"
#include "engine/core/Screen.h"
#include "engine/physics/PhysicsLayer.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/platform/StoreLink.h"
#include "engine/platform/WebClient.h"
#include "engine/platform/Window.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderLayer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiLayer.h"

namespace engine {

// Start-up order (lower first); exit runs backwards.
namespace order {
constexpr int kStorage = -100;  // the log file before anything logs
constexpr int kResources = -90;
constexpr int kWeb = -80;
constexpr int kWindow = -50;  // input and the screen size before any layer that lays out or renders
constexpr int kAudio = -40;
// The loading screen layer brings its own number, -10, which falls between kAudio and kPhysics;
// renumbering here must keep it after kWindow.
constexpr int kPhysics = 10;
constexpr int kRender = 40;
constexpr int kUi = 50;
}  // namespace order

void RegisterStorageLayer() {
    App::AddLayer({"storage", [](App& app) { return StartStorage(app.options().dataDir); }, [](App&) { StopStorage(); },
                   order::kStorage});
}

void RegisterResourcesLayer() {
    App::AddLayer({"resources",
                   [](App& app) {
                       StartResources(app.options().resourcesDir);
                       return true;
                   },
                   [](App&) { StopResources(); }, order::kResources});
}

void RegisterWebLayer() {
    App::AddLayer({"web",
                   [](App&) {
                       StartWeb();
                       return true;
                   },
                   [](App&) { StopWeb(); }, order::kWeb});
}

void RegisterWindowLayer() {
    App::SetWindowBackendFactory([](App& app) {
        const AppOptions& o = app.options();
        WindowSettings settings;
        settings.width = o.windowWidth;
        settings.height = o.windowHeight;
        // frameDt holds 1/60 even when no step was asked for, so the flag decides: without it the
        // backend gets 0, and with a given step of 0.02 it gets 0.02.
        return CreateWindowBackend(settings, o.frameDtGiven ? o.frameDt : 0.0f);
    });
    App::AddLayer({"window",
                   [](App& app) {
                       // Input is global state, so anything left from an earlier app in the same
                       // process is cleared before installing; the exit function clears it again.
                       Input::Reset();
                       Input::Install();
                       StoreLink::SetHeadless(app.headless());
                       // With no window to ask, the options supply the screen size, 1280x720
                       // unless changed; in a windowed run this layer leaves Screen alone.
                       if (app.headless()) {
                           Screen::width = app.options().windowWidth;
                           Screen::height = app.options().windowHeight;
                       }
                       return true;
                   },
                   [](App&) { Input::Reset(); }, order::kWindow});
}

void RegisterAudioLayer() {
    // Called outside the layer, so the component types are registered even before the audio start
    // function runs.
    RegisterAudioComponents();
    App::AddLayer({"audio",
                   [](App& app) {
                       StartAudio(app.headless());
                       return true;
                   },
                   [](App&) { StopAudio(); }, order::kAudio});
}

void RegisterPhysicsLayer() {
    RegisterPhysicsComponents();
    App::AddLayer({"physics",
                   [](App&) {
                       StartPhysics();
                       return true;
                   },
                   [](App&) { StopPhysics(); }, order::kPhysics});
}

void RegisterRenderLayer() {
    App::AddLayer({"render",
                   [](App& app) {
                       StartRender(app.headless());
                       // What the screen cameras drew at: the size asked for, and (with a GPU) the picture read
                       // back.
                       StateDump::AddSection("render", [] {
                           // Runs when a dump is built, not when the layer starts, so it reports
                           // the sizes of the latest frame.
                           Renderer& r = Renderer::Get();
                           Json j;
                           j["quality"] = QualitySettings::GetQualityLevel();
                           j["scene"] = {r.sceneWidthLastFrame, r.sceneHeightLastFrame};
                           // Without GL the sceneReadBack key is absent rather than null, so
                           // readers of the dump must treat it as optional.
                           if (r.usingGL()) {
                               const PixelImage img = r.ReadScenePixels();
                               j["sceneReadBack"] = {img.width, img.height};
                           }
                           return j;
                       });
                       return true;
                   },
                   [](App&) {
                       // The section calls into the renderer, so it has to go before the renderer
                       // stops.
                       StateDump::RemoveSection("render");
                       StopRender();
                   },
                   order::kRender});
}

void RegisterUiLayer() {
    App::AddLayer({"ui",
                   [](App& app) {
                       StartUi(app.headless());
                       return true;
                   },
                   [](App&) { StopUi(); }, order::kUi});
}

// The calls may stand in any order because the numbers differ: web is registered before resources,
// yet resources start first, as -90 is below -80.
void RegisterEngineLayers() {
    RegisterStorageLayer();
    RegisterWebLayer();
    RegisterPhysicsLayer();
    RegisterResourcesLayer();
    RegisterRenderLayer();
    RegisterWindowLayer();
    RegisterAudioLayer();
    RegisterUiLayer();
    RegisterScriptedRunLayer();
    RegisterLoadingScreenLayer();
}

}  // namespace engine
