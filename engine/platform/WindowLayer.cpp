#include "engine/core/Screen.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"

namespace engine {

std::unique_ptr<Backend> CreateWindowBackend(App& app) {
    const AppOptions& o = app.options();
    WindowSettings settings;
    settings.width = o.windowWidth;
    settings.height = o.windowHeight;
    // The window opens here, before the layers start, so the renderer finds its GL context at start-up. A
    // backend without a window fails its Init and the app stops with "the display could not be opened".
    std::unique_ptr<Window> window = Window::Open(settings);
    return std::make_unique<WindowBackend>(std::move(window), o.frameDtGiven ? o.frameDt : 0.0f);
}

void RegisterWindowLayer() {
    App::SetWindowBackendFactory(CreateWindowBackend);
    AppLayer layer;
    layer.name = "window";
    layer.order = -50;  // input and the screen size before any layer that lays out or renders
    layer.init = [](App& app) {
        Input::Reset();
        Input::Install();
        if (app.headless()) {
            Screen::width = app.options().windowWidth;
            Screen::height = app.options().windowHeight;
        }
        return true;
    };
    layer.shutdown = [](App&) { Input::Reset(); };
    App::AddLayer(std::move(layer));
}

}  // namespace engine
