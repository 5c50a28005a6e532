/*
 * Open brings up SDL video, a hidden window and a GL context in that order, storing each handle at
 * once, so Close can undo a start that a failed assertion or a skip cut short.
 */
#include "GlContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/Window.h"

namespace testsupport {

void GlContext::Open(bool es, const char* title, int width, int height, int depthBits) {
    const char* driver = std::getenv("RIGSMITH_TEST_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", driver ? driver : "offscreen", 1);
    // Set before SDL_Init, so Close calls SDL_Quit even when the init fails.
    sdl_ = true;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    if (depthBits > 0) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window_) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) GTEST_SKIP() << "no " << (es ? "OpenGL ES 3.0" : "OpenGL 3.3") << " context: " << SDL_GetError();
    engine::KeepGlDriverLoaded();
}

void GlContext::Close() {
    // The context goes before its window; the cleared members let the destructor call Close again
    // without effect.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (sdl_) SDL_Quit();
    sdl_ = false;
}

}  // namespace testsupport
