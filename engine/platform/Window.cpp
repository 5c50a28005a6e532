/*
 * Opens the SDL window with its GL context and translates platform events into Input calls.
 * Window::Open makes the new window reachable through Get and installs the text-input hook; the
 * destructor undoes both. PollEvents empties SDL's queue into HandleEvent, which converts
 * positions to drawable pixels with y counted upwards, using the Screen size and point scales that
 * RefreshSize maintains. WindowBackend owns a Window and ties it to the frame: events at the
 * start, presenting at the end, and the time step between frames.
 */
#include "engine/platform/Window.h"

#include <SDL.h>

#include <algorithm>

#if RIGSMITH_SANITIZE
#include <dlfcn.h>
#include <link.h>
#endif

#include "engine/core/Log.h"
#include "engine/platform/Input.h"

namespace engine {

namespace {
// Not an owner: Open sets it to the window it returns, and that window's destructor clears it.
Window* gWindow = nullptr;

// Scancodes name key positions, so the result does not depend on the keyboard layout. The three
// ranges rely on KeyCode listing A to Z, Alpha1 to Alpha9 and F1 to F12 without gaps: C is 2 past
// A in both enums. SDL puts 0 after 9, so it has a case of its own.
KeyCode FromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    case SDL_SCANCODE_0: return KeyCode::Alpha0;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return KeyCode::Escape;  // the phone's back button acts as Escape
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return KeyCode::Return;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_HOME: return KeyCode::Home;
    case SDL_SCANCODE_END: return KeyCode::End;
    case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
    case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
    }
}

// SDL counts left, middle, right, while Input gets 0 left, 1 right, 2 middle. Other buttons give
// -1, which HandleEvent drops.
int FromMouseButton(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}
}  // namespace

Window* Window::Get() { return gWindow; }

void KeepGlDriverLoaded() {
#if RIGSMITH_SANITIZE
    // The leak checker runs at exit, after SDL has closed its GL library and the GL library its driver. Memory the
    // driver holds in its globals would then read as leaked, from a module without a name that no suppression
    // can match. Every library loaded by now (the driver among them) stays to the end, so the checker scans its
    // globals and names its frames.
    // The names first: dlopen inside dl_iterate_phdr would wait on the loader's lock it holds.
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // Only entries with an absolute path can be reopened by name; the main program, for
            // one, is listed with an empty name.
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &paths);
    // RTLD_NOLOAD reopens only what is already loaded, and RTLD_NODELETE keeps it mapped after
    // later closes. The handles are dropped on purpose.
    for (const std::string& path : paths) dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings) {
    // Touches stay touches and the mouse stays the mouse; Input merges them into the pointer itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Keeps a fullscreen window from minimising when it loses focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("Window", std::string("no display: ") + SDL_GetError() +
                                 " (run with --headless, or set SDL_VIDEODRIVER=offscreen)");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;

    struct Attempt {
        int profile, major, minor;
        bool gles;
    };
    // Tried in order, so OpenGL ES is used only when no desktop 3.3 core window and context could
    // be made.
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    std::string lastError;
    for (const Attempt& a : attempts) {
        // Attributes from a failed attempt must not carry over. They are set before the window is
        // created, because SDL uses them to choose its pixel format.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      settings.width, settings.height, flags);
        if (!w->window_) {
            lastError = SDL_GetError();
            continue;
        }
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) {
            KeepGlDriverLoaded();
            w->gles_ = a.gles;
            break;
        }
        lastError = SDL_GetError();
        // The next attempt needs a window created under its own attributes, so this one cannot be
        // reused.
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
    }
    if (!w->context_) {
        Log::Error("Window", "could not open an OpenGL 3.3 or OpenGL ES 3.0 window: " + lastError);
        // At this point the object holds neither window nor context, so its destructor leaves the
        // subsystems alone and the call below balances the SDL_InitSubSystem above exactly once.
        w.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // The swap interval belongs to the current context, so this has to come before SetVSync.
    SDL_GL_MakeCurrent(w->window_, w->context_);
    w->SetVSync(settings.vsync);
    w->RefreshSize();
    gWindow = w.get();
    // The hook captures nothing, so it holds no pointer to this window.
    Input::onTextInputActiveChanged = [](bool on) {
        // Desktop keyboards type all the time; a phone shows its keyboard only for a focused text field.
        if (!SDL_HasScreenKeyboardSupport()) return;
        if (on) SDL_StartTextInput();
        else SDL_StopTextInput();
    };
    Log::Info("Window", std::string("opened ") + std::to_string(Screen::width) + "x" + std::to_string(Screen::height) +
                            (w->gles_ ? " (OpenGL ES 3.0)" : " (OpenGL 3.3 core)") +
                            (w->vsync_ ? ", vsync" : ", no vsync"));
    return w;
}

// Only the window that Get returns clears the shared pointer and hook, so destroying another one
// leaves them in place. The context goes before its window, and the subsystems go last.
Window::~Window() {
    if (gWindow == this) {
        gWindow = nullptr;
        Input::onTextInputActiveChanged = nullptr;
    }
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// vsync_ records what was achieved, not what was asked: it stays false when the driver refuses
// interval 1.
void Window::SetVSync(bool on) {
    vsync_ = on && SDL_GL_SetSwapInterval(1) == 0;
    if (!on) SDL_GL_SetSwapInterval(0);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    // Reads the size back at once, so Screen does not have to wait for the resize event.
    RefreshSize();
}

// Publishes the drawable size to Screen and derives the pixels per point: a window of 1280x720
// points with 2560x1440 pixels gives a scale of 2 on both axes. A minimised window keeps the last
// usable size and scales, and an unknown DPI leaves Screen::dpi as it was.
void Window::RefreshSize() {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (pw <= 0 || ph <= 0) return;  // minimised
    Screen::width = pw;
    Screen::height = ph;
    pointScaleX_ = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
    pointScaleY_ = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f;
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        Screen::dpi = ddpi;
}

// Maps SDL's finger ids to small stable indices. With fingers 0 and 1 down, lifting 0 frees its
// slot while the other keeps index 1, and the next touch gets 0. With `create` false an unknown
// finger gives -1 and changes nothing.
int Window::FingerIndex(long long sdlFinger, bool create) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == sdlFinger) return static_cast<int>(i);
    if (!create) return -1;
    // The lowest free index, so the first finger is 0 again once all have lifted.
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == -1) {
            fingers_[i] = sdlFinger;
            return static_cast<int>(i);
        }
    fingers_.push_back(sdlFinger);
    return static_cast<int>(fingers_.size() - 1);
}

void Window::HandleEvent(const SDL_Event& e) {
    // SDL reports the mouse in points from the top left. The scale makes pixels of them and the y
    // axis is flipped: at height 1440 and scale 2, y = 0 becomes 1439 and y = 719 becomes 1.
    auto mouse = [this](int x, int y) {
        return Vec2(static_cast<float>(x) * pointScaleX_,
                    static_cast<float>(Screen::height) - 1.0f - static_cast<float>(y) * pointScaleY_);
    };
    // Touch positions arrive as fractions of the window, so they need the Screen size and not the
    // point scale: on 1280x720, (0.25, 0) becomes (320, 720).
    auto finger = [](float x, float y) {
        return Vec2(x * static_cast<float>(Screen::width), (1.0f - y) * static_cast<float>(Screen::height));
    };
    switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
            RefreshSize();
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            Input::InjectReleaseAll();  // keys released while away would otherwise stay held
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        KeyCode k = FromScancode(e.key.keysym.scancode);
        // SDL's text events carry no control characters, so Backspace and Return are passed on as
        // text here, in addition to their key events below.
        if (down && k == KeyCode::Backspace) Input::InjectText("\b");  // repeats too: holding it keeps erasing
        if (down && k == KeyCode::Return && !e.key.repeat) Input::InjectText("\n");
        // Auto-repeats are dropped, so a held key reaches Input as one press.
        if (k != KeyCode::None && !e.key.repeat) Input::InjectKey(k, down);
        break;
    }
    case SDL_TEXTINPUT: Input::InjectText(e.text.text); break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) Input::InjectMouseMove(mouse(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = FromMouseButton(e.button.button);
        // Buttons without an index and clicks SDL made out of touches are ignored; the finger
        // events report those touches already.
        if (e.button.which == SDL_TOUCH_MOUSEID || b < 0) break;
        Input::InjectPointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up,
                             mouse(e.button.x, e.button.y), b);
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float notches = e.wheel.preciseY;
        // Falls back to the whole-step count when no fractional value is given.
        if (notches == 0.0f) notches = static_cast<float>(e.wheel.y);
        // A flipped device reports the opposite sign, so it is turned back to give Input one
        // convention.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        Input::InjectWheel(notches);
        break;
    }
    case SDL_FINGERDOWN: {
        int id = FingerIndex(static_cast<long long>(e.tfinger.fingerId), true);
        Input::InjectTouch(id, TouchAction::Down, finger(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_FINGERMOTION: {
        int id = FingerIndex(static_cast<long long>(e.tfinger.fingerId), false);
        // Motion of a finger whose press was not seen is dropped, as is its release below.
        if (id >= 0) Input::InjectTouch(id, TouchAction::Move, finger(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_FINGERUP: {
        int id = FingerIndex(static_cast<long long>(e.tfinger.fingerId), false);
        if (id < 0) break;
        Input::InjectTouch(id, TouchAction::Up, finger(e.tfinger.x, e.tfinger.y));
        // Freed only after the Up event, which must carry the same index as the finger's Down.
        fingers_[id] = -1;
        break;
    }
    default: break;
    }
}

// Empties the whole queue even when a quit event is in it. Nothing resets quit_, so each later
// call returns false too.
bool Window::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    return !quit_;
}

void Window::Present() {
    // The hooks come before the swap, because the back buffer's content is undefined afterwards.
    for (auto& hook : beforePresent) hook();
    SDL_GL_SwapWindow(window_);
}

void Window::SwapOnly() { SDL_GL_SwapWindow(window_); }

WindowBackend::WindowBackend(std::unique_ptr<Window> window, float fixedDt)
    : window_(std::move(window)), fixedDt_(fixedDt) {}

WindowBackend::~WindowBackend() = default;

void WindowBackend::BeginFrame() {
    // The result can be ignored, since QuitRequested reads the same flag.
    if (window_) window_->PollEvents();
}

void WindowBackend::EndFrame() {
    if (window_) window_->Present();
}

// A positive fixed step is returned without reading the clock. Otherwise the step is the time
// since the previous call, with 1/60 s for the first. The counters are subtracted as integers
// before the division, which keeps the precision: 16,000,000 ticks at 1,000,000,000 per second
// give 0.016 s.
float WindowBackend::NextFrameDt() {
    if (fixedDt_ > 0) return fixedDt_;
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = 1.0f / 60.0f;
    if (lastCounter_ != 0)
        dt = static_cast<float>(static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency()));
    lastCounter_ = now;
    // The lower bound keeps the step above zero even when two calls read the same counter value.
    return std::max(dt, 1e-4f);  // the runtime caps a long frame with Time::maximumDeltaTime
}

// Without a window this is false, as there is no flag to read.
bool WindowBackend::QuitRequested() const { return window_ && window_->quitRequested(); }

}  // namespace engine
