#pragma once
// A hidden SDL window with a current GL context for the tests that draw for real. SDL's offscreen video driver
// gives a Mesa context without a display; RIGSMITH_TEST_VIDEODRIVER=x11 picks a display under xvfb-run.
#include <SDL2/SDL.h>

namespace testsupport {

class GlContext {
public:
    GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    ~GlContext() { Close(); }

    // Opens a desktop 3.3 core context, or an ES 3.0 one when `es`; `depthBits` 0 keeps the driver's depth
    // buffer. Call from a fixture's SetUp and return when HasFatalFailure() or IsSkipped(): a failing SDL or
    // window fails the test, a driver without that kind of context skips it.
    void Open(bool es, const char* title, int width, int height, int depthBits = 0);
    // Deletes the context and the window and shuts SDL down; call after the renderer has let go of GL.
    void Close();

    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }

private:
    bool sdl_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

}  // namespace testsupport
