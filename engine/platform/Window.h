#pragma once
// The game's window: SDL2 with an OpenGL context (3.3 core; OpenGL ES 3.0 where desktop GL is missing), vsync,
// resizable. Its platform events become Input events; its drawable size is engine::Screen.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Screen.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowSettings {
    std::string title = "Rigsmith";
    int width = 1280, height = 720;  // points; the drawable size may be larger on high-density screens
    bool vsync = true;
    bool resizable = true;
};

class Window {
public:
    // The open window, or null (headless, or before it opened).
    static Window* Get();
    // Opens the window and its GL context; null with one log line when there is no display.
    static std::unique_ptr<Window> Open(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }
    bool isGLES() const { return gles_; }  // the context is OpenGL ES 3.0 rather than desktop 3.3 core
    int width() const { return Screen::width; }  // drawable pixels
    int height() const { return Screen::height; }
    bool vsync() const { return vsync_; }
    void SetVSync(bool on);
    void SetTitle(const std::string& title);
    void SetSize(int width, int height);  // points

    // Turns every pending platform event into Input events; returns false once the player asked to quit.
    bool PollEvents();
    // One platform event (tests push synthetic ones through SDL as well).
    void HandleEvent(const SDL_Event& e);
    bool quitRequested() const { return quit_; }

    // Runs the hooks that want the finished frame (screenshots), then presents it.
    void Present();
    std::vector<std::function<void()>> beforePresent;
    // Shows what was drawn without the hooks: pictures between frames, such as the loading screen.
    void SwapOnly();

private:
    Window() = default;
    void RefreshSize();
    int FingerIndex(long long sdlFinger, bool create);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    bool vsync_ = false;
    bool quit_ = false;
    float pointScaleX_ = 1, pointScaleY_ = 1;  // drawable pixels per window point
    std::vector<long long> fingers_;           // SDL finger ids by our finger index; -1 = free slot
};

// The sanitizer build keeps every library the first GL context loaded (Mesa's driver, SDL's GL and X11
// libraries) to the end of the process, where the leak checker runs; other builds do nothing. For code that makes
// a context without a Window.
void KeepGlDriverLoaded();

// The windowed backend of the App: real time between frames (or the fixed step of --frame-dt), platform
// events polled at the start of each frame, the frame presented at its end.
class WindowBackend final : public Backend {
public:
    explicit WindowBackend(std::unique_ptr<Window> window, float fixedDt);
    ~WindowBackend() override;
    bool Init() override { return window_ != nullptr; }
    void BeginFrame() override;
    void EndFrame() override;
    float NextFrameDt() override;
    bool QuitRequested() const override;
    bool IsHeadless() const override { return false; }

private:
    std::unique_ptr<Window> window_;
    float fixedDt_;  // <= 0: real time
    unsigned long long lastCounter_ = 0;
};

// Opens the window and makes its backend (the app's window factory). `fixedDt` <= 0: real time between frames.
// A backend without a window fails its Init.
std::unique_ptr<Backend> CreateWindowBackend(const WindowSettings& settings, float fixedDt);

}  // namespace engine
