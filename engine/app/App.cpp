/*
 * Starts, steps and stops the program around a list of layers shared by the whole process. Layers
 * are registered before Init, which starts them in order, then opens the backend and loads the
 * first scene. Run repeats Frame until a quit or the frame limit, and Shutdown undoes the start in
 * reverse.
 */
#include "engine/app/App.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {
App* gCurrent = nullptr;
// A function-local static is built on first use, so layers can be registered from static
// initialisers in other source files.
std::vector<AppLayer>& Layers() {
    static std::vector<AppLayer> layers;
    return layers;
}
App::BackendFactory& WindowFactory() {
    static App::BackendFactory f;
    return f;
}
}  // namespace

App::App(AppOptions options) : options_(std::move(options)) { gCurrent = this; }

App::~App() {
    Shutdown();
    // A newer App may have taken the pointer over, and it must keep it.
    if (gCurrent == this) gCurrent = nullptr;
}

App* App::Current() { return gCurrent; }

void App::AddLayer(AppLayer layer) {
    // A layer added to a running app would never start, yet be shut down.
    RIGSMITH_ASSERT(!gCurrent || !gCurrent->initialised_, "App::AddLayer(\"" + layer.name + "\") after Init");
    auto& v = Layers();
    // A layer with a known name replaces the old one, so registering twice does not start it
    // twice.
    auto same = std::find_if(v.begin(), v.end(), [&](const AppLayer& l) { return l.name == layer.name; });
    if (same != v.end()) *same = std::move(layer);
    else v.push_back(std::move(layer));
    // Stable, so layers of equal order start in the order they were added.
    std::stable_sort(v.begin(), v.end(), [](const AppLayer& a, const AppLayer& b) { return a.order < b.order; });
}

void App::SetWindowBackendFactory(BackendFactory f) { WindowFactory() = std::move(f); }

bool App::Init() {
    if (initialised_) return true;
    // Set before the work, so that Shutdown also unwinds a start that stopped halfway.
    initialised_ = true;
    Time::Reset();
    Random::InitState(options_.seedGiven ? options_.seed : 12345);

    if (!options_.headless && WindowFactory()) backend_ = WindowFactory()(*this);
    if (!backend_) {
        if (!options_.headless) Log::Warning("App", "no window backend in this build; running headless");
        options_.headless = true;
        backend_ = std::make_unique<HeadlessBackend>(options_.frameDt);
    }
    // One thread unless asked: the packed joint rows make a machine of a few hundred blocks step faster on one
    // core than on two or four, which wait for each other at every batch phase; only a far bigger machine gains.
    Physics::SetThreadCount(options_.physicsThreads > 0 ? options_.physicsThreads : 1);
    for (const AppLayer& layer : Layers()) {
        if (layer.init && !layer.init(*this)) {
            Log::Error("App", "start-up stopped: the " + layer.name + " layer could not start");
            return false;
        }
        // Only layers that started are recorded; one whose init fails gets no shutdown call and
        // must clean up after itself.
        started_.push_back(layer);
    }
    if (!backend_->Init()) {
        Log::Error("App", "the display could not be opened");
        return false;
    }
    if (!options_.scene.empty() && !SceneManager::LoadSceneNow(options_.scene))
        Log::Warning("App", "starting with an empty scene");
    return true;
}

void App::Frame() {
    backend_->BeginFrame();
    Runtime::Get().Frame(backend_->NextFrameDt());
    backend_->EndFrame();
    ++framesRun_;
    for (auto& f : afterFrame) f(*this);
}

int App::Run() {
    if (!Init()) return 1;
    int limit = options_.frames;
    // A negative limit means no limit with a window but a single frame when headless; a limit of 0
    // runs none.
    if (limit < 0 && headless()) limit = 1;
    while (!quit_ && !backend_->QuitRequested() && (limit < 0 || framesRun_ < static_cast<uint64_t>(limit))) Frame();
    for (auto& f : atExit) f(*this);
    return 0;
}

void App::Shutdown() {
    if (!initialised_) return;
    initialised_ = false;
    // The runtime goes first, while the layers and the backend it may use still stand.
    Runtime::Get().Shutdown();
    for (auto it = started_.rbegin(); it != started_.rend(); ++it)
        if (it->shutdown) it->shutdown(*this);
    started_.clear();
    backend_.reset();
}

}  // namespace engine
