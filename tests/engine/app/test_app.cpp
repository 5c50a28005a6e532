/*
 * Checks how an App is configured and how it advances without a window. Options pass from the
 * command line into an AppOptions, which an App takes to decide how many frames to run and at what
 * step. Time is shared by the process, so the frame test reads its results there after Run. Layers
 * belong before Init, and the last test expects a late one to abort the process.
 */
#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/core/Assert.h"
#include "engine/core/Time.h"

using namespace engine;

TEST(CommandLine, ParsesOptionsAndRejectsBadOnes) {
    const char* ok[] = {"rigsmith", "--headless", "--frames", "10", "--window", "800x600", "--mode", "sandbox",
                        "--seed", "7", "--frame-dt", "0.02"};
    AppOptions o;
    // ParseCommandLine returns an empty optional on success and a value when it refuses the
    // arguments.
    EXPECT_FALSE(ParseCommandLine(12, ok, o).has_value());
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.windowWidth, 800);
    EXPECT_EQ(o.windowHeight, 600);
    EXPECT_EQ(o.mode, "sandbox");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_FLOAT_EQ(o.frameDt, 0.02f);

    // Numbers beyond a 32-bit int are refused, not cut down to one (2147483648 once ran 1 frame, 4294967296
    // became frame 0).
    const char* bad[][3] = {{"x", "--frames", "ten"},          {"x", "--window", "800"},
                            {"x", "--mode", "arcade"},         {"x", "--bogus", ""},
                            {"x", "--frame-dt", "0"},          {"x", "--frames", "2147483648"},
                            {"x", "--frames", "4294967297"},   {"x", "--frames", "-1"},
                            {"x", "--screenshot-frame", "4294967296"}, {"x", "--screenshot-frame", "99999999999999999999"},
                            {"x", "--level", "4294967296"},    {"x", "--script", ""}};
    for (auto& b : bad) {
        AppOptions p;
        // An empty third entry means the option is passed last with no value after it, as for
        // --script.
        int argc = b[2][0] ? 3 : 2;
        EXPECT_TRUE(ParseCommandLine(argc, b, p).has_value()) << b[1] << " " << b[2];
    }
    EXPECT_NE(HelpText().find("--dump-state"), std::string::npos);

    // 2147483647 is the largest 32-bit int and must still pass, one below the first refused
    // number.
    const char* largest[] = {"x", "--frames", "2147483647", "--screenshot-frame", "2147483647"};
    AppOptions big;
    EXPECT_FALSE(ParseCommandLine(5, largest, big).has_value());
    EXPECT_EQ(big.frames, 2147483647);
    EXPECT_EQ(big.screenshotFrame, 2147483647);
}

TEST(App, HeadlessRunsTheGivenFramesOnAFixedStep) {
    AppOptions o;
    o.headless = true;
    o.frames = 10;
    o.scene = "";
    App app(o);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.framesRun(), 10u);
    EXPECT_NEAR(Time::time, 10.0 / 60.0, 1e-6);
    EXPECT_EQ(Time::fixedStepCount, 8u);  // 0.1667 s of 0.02 s steps
}

// A layer added once the app runs would never start, yet be shut down: a mistake in the code.
TEST(App, AddingALayerToARunningAppStopsTheRun) {
#if !RIGSMITH_ASSERTS
    GTEST_SKIP() << "asserts are off in this build";
#endif
    // This style runs the test binary anew for the child process instead of continuing from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            AppOptions o;
            o.headless = true;
            o.scene = "";
            App app(o);
            app.Init();
            App::AddLayer({"late", {}, {}, 0});
        },
        "App::AddLayer\\(\"late\"\\) after Init");
}
