// The real window under Xvfb: scripted and platform input reach a component on the frames they belong to.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/app/EngineSetup.h"
#include "engine/app/ScriptedRun.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Writes down what it polls, frame by frame, the way the game's components read input.
class InputProbe final : public Component {
    RIGSMITH_COMPONENT(InputProbe)
public:
    // The scene creates the probe, so the test has no handle on it; Awake leaves one here. It owns
    // nothing and is read while the App is still in scope.
    static inline InputProbe* last = nullptr;
    // Each list holds frame numbers, not counts. An event seen one frame late, or reported on two
    // frames, therefore changes the list and fails the comparison.
    std::vector<uint64_t> pointerDowns, pointerUps, wDowns, wUps, spaceDowns, wheelFrames, textFrames, touchBegins,
        touchEnds;
    std::vector<Vec2> pointerDownAt;
    std::vector<Vec2> touchMoves;
    std::string text;
    float wheel = 0;
    void Awake() override { last = this; }
    void Update() override {
        // The script counts in the same frames: an entry for frame 3 is expected to be seen here
        // when frameCount is 3.
        uint64_t f = Time::frameCount;
        if (Input::pointerDown()) {
            pointerDowns.push_back(f);
            pointerDownAt.push_back(Input::pointerPosition());
        }
        if (Input::pointerUp()) pointerUps.push_back(f);
        if (Input::GetKeyDown(KeyCode::W)) wDowns.push_back(f);
        if (Input::GetKeyUp(KeyCode::W)) wUps.push_back(f);
        if (Input::GetKeyDown(KeyCode::Space)) spaceDowns.push_back(f);
        if (Input::mouseScrollDelta() != 0) {
            wheelFrames.push_back(f);
            wheel += Input::mouseScrollDelta();
        }
        if (!Input::inputString().empty()) {
            textFrames.push_back(f);
            text += Input::inputString();
        }
        // Touches are walked one by one, so two fingers beginning on the same frame would add that
        // frame twice.
        for (const Touch& t : Input::touches()) {
            if (t.phase == TouchPhase::Began) touchBegins.push_back(f);
            if (t.phase == TouchPhase::Moved) touchMoves.push_back(t.deltaPosition);
            if (t.phase == TouchPhase::Ended) touchEnds.push_back(f);
        }
    }
};

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Runtime and Time are shared by the whole process. Clearing them first keeps objects and
        // frame counts of an earlier test out of this one, which matters because the tests compare
        // exact frame numbers.
        Runtime::Get().Shutdown();
        Time::Reset();
        dir_ = fs::path(::testing::TempDir()) / ("rigsmith_e2e_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // Layers are registered before a test builds its App, since App::AddLayer is refused once
        // an App has been initialised.
        RegisterEngineLayers();
        RegisterScriptedRunLayer();
        // Only the recipe is stored under the name here; Options asks for the scene by that same
        // name.
        SceneManager::Register("InputProbe", [] { GameObject::Create("Probe")->AddComponent<InputProbe>(); });
        InputProbe::last = nullptr;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The step is fixed at 1/60 s, so the run does not depend on how fast the machine draws. The
    // tests pass 12 for a run that ends by itself, or -1 when they step the frames by hand.
    AppOptions Options(int frames) {
        AppOptions o;
        o.scene = "InputProbe";
        o.frames = frames;
        o.frameDt = 1.0f / 60.0f;
        o.frameDtGiven = true;
        o.windowWidth = 320;
        o.windowHeight = 240;
        // Data goes below dir_, so TearDown removes it with the rest.
        o.dataDir = (dir_ / "data").string();
        return o;
    }
    fs::path dir_;
};

TEST_F(WindowRun, ScriptedInputReachesAComponentOnItsFrames) {
    fs::path script = dir_ / "input.jsonl";
    std::ofstream(script) << R"({"frame":3,"pointer":"down","x":100,"y":50}
{"frame":4,"key":"W","state":"down"}
{"frame":5,"pointer":"up"}
{"frame":6,"wheel":1}
{"frame":7,"key":"W","state":"up"}
{"frame":7,"key":"Space","state":"tap"}
{"frame":8,"text":"ok"}
{"frame":9,"touch":"down","id":0,"x":10,"y":10}
{"frame":10,"touch":"move","id":0,"x":30,"y":15}
{"frame":11,"touch":"up","id":0,"x":30,"y":15}
)";
    // The script's last entry is on frame 11, so 12 frames cover it.
    AppOptions o = Options(12);
    o.script = script.string();
    o.dumpState = (dir_ / "state.json").string();
    {
        // The inner scope destroys the App before the dump is read back below.
        App app(o);
        ASSERT_TRUE(app.Init());
        ASSERT_FALSE(app.headless()) << "no window under Xvfb";
        ASSERT_TRUE(Window::Get());
        EXPECT_EQ(Screen::width, 320);
        EXPECT_EQ(Screen::height, 240);
        ASSERT_EQ(app.Run(), 0);
        InputProbe* p = InputProbe::last;
        ASSERT_TRUE(p);
        using F = std::vector<uint64_t>;
        EXPECT_EQ(p->pointerDowns, (F{3, 9}));  // the mouse, then the finger on the idle pointer
        ASSERT_EQ(p->pointerDownAt.size(), 2u);
        EXPECT_EQ(p->pointerDownAt[0], Vec2(100, 50));
        EXPECT_EQ(p->pointerDownAt[1], Vec2(10, 10));
        // Frame 5 is the mouse button and frame 11 the finger, matching the two presses.
        EXPECT_EQ(p->pointerUps, (F{5, 11}));
        EXPECT_EQ(p->wDowns, F{4});
        EXPECT_EQ(p->wUps, F{7});
        // The tap shares frame 7 with the release of W, so two key changes on one frame must both
        // get through.
        EXPECT_EQ(p->spaceDowns, F{7});
        EXPECT_EQ(p->wheelFrames, F{6});
        // One wheel notch in the script counts as 0.1 in mouseScrollDelta.
        EXPECT_FLOAT_EQ(p->wheel, 0.1f);
        EXPECT_EQ(p->textFrames, F{8});
        EXPECT_EQ(p->text, "ok");
        EXPECT_EQ(p->touchBegins, F{9});
        EXPECT_EQ(p->touchEnds, F{11});
        // The touch is lifted at the point it had moved to, so the lift adds no second move.
        ASSERT_EQ(p->touchMoves.size(), 1u);
        // The delta runs from the previous position: (30, 15) - (10, 10) = (20, 5).
        EXPECT_EQ(p->touchMoves[0], Vec2(20, 5));
    }
    // The state dump was written at exit and names the probe.
    std::ifstream in(o.dumpState);
    ASSERT_TRUE(in.good());
    nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    EXPECT_EQ(dump["frame"], 12);
    EXPECT_EQ(dump["scene"], "InputProbe");
    ASSERT_EQ(dump["objects"].size(), 1u);
    EXPECT_EQ(dump["objects"][0]["path"], "Probe");
    EXPECT_EQ(dump["objects"][0]["components"][0]["type"], "InputProbe");
}

TEST_F(WindowRun, PlatformEventsBecomeInputInTheNextFrame) {
    App app(Options(-1));
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(Window::Get());
    // One frame runs before anything is pushed, so the events below fall between two frames.
    app.Frame();
    // SDL_PushEvent copies the event into the queue and returns 1 when it was added, so the same
    // variable can be filled again for the next one.
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    Uint32 wid = SDL_GetWindowID(Window::Get()->sdlWindow());

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = wid;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 10;
    e.button.y = 20;  // from the top in the window
    push(e);
    // SDL_Event is a union. Without clearing it, bytes of the last event would show up as fields
    // of the next.
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = wid;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    push(e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = wid;
    e.wheel.y = 1;
    e.wheel.preciseY = 1.0f;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
    e = {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = wid;
    // The text lives in a fixed array inside the event; snprintf keeps within it and ends it with
    // a zero.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "z");
    push(e);
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    // SDL gives finger positions as fractions of the window, with y from the top, unlike the pixel
    // coordinates of the mouse event.
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    push(e);

    // All five events were queued together, and this single frame has to deliver every one of
    // them.
    app.Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_EQ(Input::mousePosition(), Vec2(10, 240 - 1 - 20));  // flipped to the bottom-left origin
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta(), 0.1f);
    EXPECT_EQ(Input::inputString(), "z");
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // platform finger ids become small indices
    // x is 0.5 * 320 = 160; y is flipped, (1 - 0.25) * 240 = 180.
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(160, 180));

    // No new event arrives before this frame, so the press is over as an edge while the key still
    // counts as held.
    app.Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    EXPECT_TRUE(Input::GetKey(KeyCode::W));

    // Losing focus releases what was held, so no key sticks.
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = wid;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    app.Frame();
    // No key-up event was pushed: the release comes from the loss of focus alone.
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FALSE(Input::GetMouseButton(0));

    Window::Get()->SetSize(400, 300);
    // No frame runs in between, so SetSize itself has to update Screen.
    EXPECT_EQ(Screen::width, 400);
    EXPECT_EQ(Screen::height, 300);

    e = {};
    e.type = SDL_QUIT;
    push(e);
    app.Frame();
    // The quit event only raises a request that can be read after the frame; Frame still returns
    // to the caller.
    EXPECT_TRUE(app.backend().QuitRequested());
}

}  // namespace
