#pragma once
// A scene change that takes longer than a few frames shows the loading screen with its progress instead of
// the last frame frozen on the screen. Drawn only in a window with a GPU; headless runs only count.
#include <string>

namespace engine {

class LoadingScreen {
public:
    // A load is slower than this before the screen shows (about three frames at 60 Hz).
    static constexpr double kShowAfterSeconds = 0.05;
    // The screen is drawn again at most this often while the load goes on.
    static constexpr double kRedrawSeconds = 0.03;

    // Listens to scene loads from now on.
    static void Install();
    static void Uninstall();

    // What the last load showed: how many pictures were drawn and the last progress shown (tests, logs).
    static int framesShownLastLoad();
    static float lastProgressShown();
    // For tests without a window: count the pictures that would be drawn.
    static void SetDrawForTests(bool countWithoutWindow);
};

void RegisterLoadingScreenLayer();

}  // namespace engine
