#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"
#include "engine/core/Backend.h"

namespace engine {

class App;

// A module set up at start and torn down at exit, lowest order first. The modules know nothing of the app: the
// app's set-up (EngineSetup.cpp) wraps each module's start and stop functions in a layer.
struct AppLayer {
    std::string name;
    std::function<bool(App&)> init;     // false stops the start-up
    std::function<void(App&)> shutdown;
    int order = 0;                      // lower first
};

class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App* Current();
    static void AddLayer(AppLayer layer);  // before Init
    using BackendFactory = std::function<std::unique_ptr<Backend>(App&)>;
    static void SetWindowBackendFactory(BackendFactory f);

    bool Init();      // layers, backend, the first scene
    void Frame();     // one frame
    int Run();        // frames until done; exit code
    void Quit() { quit_ = true; }
    void Shutdown();

    const AppOptions& options() const { return options_; }
    AppOptions& mutableOptions() { return options_; }
    Backend& backend() { return *backend_; }
    bool headless() const { return backend_ ? backend_->IsHeadless() : options_.headless; }
    uint64_t framesRun() const { return framesRun_; }

    // Called after every frame (scripted runs, screenshots); and at exit (state dumps).
    std::vector<std::function<void(App&)>> afterFrame;
    std::vector<std::function<void(App&)>> atExit;

private:
    AppOptions options_;
    std::unique_ptr<Backend> backend_;
    std::vector<AppLayer> started_;
    uint64_t framesRun_ = 0;
    bool quit_ = false;
    bool initialised_ = false;
};

}  // namespace engine
