#include "engine/platform/Window.h"

namespace engine {

std::unique_ptr<Backend> CreateWindowBackend(const WindowSettings& settings, float fixedDt) {
    // The window opens here, before the layers start, so the renderer finds its GL context at start-up.
    std::unique_ptr<Window> window = Window::Open(settings);
    return std::make_unique<WindowBackend>(std::move(window), fixedDt);
}

}  // namespace engine
