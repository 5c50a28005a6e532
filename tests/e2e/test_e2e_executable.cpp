// The rigsmith executable itself, in a window under Xvfb and headless: --script, --frames, --window,
// --dump-state and --screenshot together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/render/Png.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Executable : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at the same time apart;
    // tests within one process share the name, and TearDown empties it between them.
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("rigsmith_exe_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before Run starts the program. Neither W nor the pointer is ever released, which
        // leaves both held when the run ends.
        std::ofstream(dir_ / "input.jsonl") << R"({"frame":2,"pointer":"move","x":123,"y":45}
{"frame":3,"key":"W","state":"down"}
{"frame":4,"pointer":"down"}
)";
        // A resource folder of our own: the engine is under test here, not the game's content. Its one scene
        // is a camera clearing to a known colour.
        fs::create_directories(dir_ / "res" / "Scenes");
        std::ofstream(dir_ / "res" / "Scenes" / "Map.json") << R"({"name": "Map", "objects": [
  {"name": "Eye", "transform": {"position": [0, 1, -5]},
   "components": [{"type": "Camera", "clearColor": [0.2, 0.4, 0.6, 1]}]}]})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs ./rigsmith (the tests run in the executable's folder); returns the exit code, output in log_.
    int Run(const std::string& args) {
        // The shell's > truncates this file, so a second Run in the same test sees only its own
        // output.
        fs::path log = dir_ / "out.txt";
        // Single quotes keep paths with spaces whole, while args goes in bare so the shell splits
        // it into options. A path with a single quote in it would break the command.
        std::string cmd = "./rigsmith --data-dir '" + (dir_ / "data").string() + "' --resources '" + (dir_ / "res").string() +
                          "' " + args + " > '" + log.string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        log_ = ss.str();
        // system returns a wait status, not an exit code, hence the unpacking; -1 stands for a
        // shell that did not exit normally.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // With exceptions off, a missing or malformed dump comes back as a discarded value. Check
    // is_discarded before indexing into the result.
    json Dump() {
        std::ifstream in(dir_ / "state.json");
        return json::parse(in, nullptr, false);
    }
    // Six frames leave room after the script's last entry at frame 4. Tests append further options
    // to this string.
    std::string Common() {
        return "--scene Map --frames 6 --script '" + (dir_ / "input.jsonl").string() + "' --dump-state '" + (dir_ / "state.json").string() +
               "' --screenshot '" + (dir_ / "shot.png").string() + "'";
    }

    fs::path dir_;
    std::string log_;
};

// A missing file reads as zero bytes and gives nullopt, just as an empty one does.
std::optional<engine::PixelImage> ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return std::nullopt;
    return engine::Png::Decode(bytes.data(), bytes.size());
}

TEST_F(Executable, WindowedScriptedRunWritesDumpAndScreenshot) {
    ASSERT_EQ(Run("--window 320x240 " + Common()), 0) << log_;
    json d = Dump();
    ASSERT_FALSE(d.is_discarded()) << log_;
    EXPECT_EQ(d["frame"], 6);
    EXPECT_EQ(d["screen"], json::array({320, 240}));
    // The script's input reached the game's input state by the end of the run.
    EXPECT_EQ(d["input"]["mousePosition"], json::array({123.0, 45.0}));
    EXPECT_EQ(d["input"]["keysHeld"], json::array({"W"}));
    EXPECT_EQ(d["input"]["pointerHeld"], true);
    ASSERT_EQ(d["objects"].size(), 1u);
    EXPECT_EQ(d["objects"][0]["path"], "Eye");
    EXPECT_EQ(d["objects"][0]["components"][0]["type"], "Camera");

    auto shot = ReadPng(dir_ / "shot.png");
    ASSERT_TRUE(shot) << log_;
    EXPECT_EQ(shot->width, 320);
    EXPECT_EQ(shot->height, 240);
    // The scene's camera cleared the screen to (0.2, 0.4, 0.6): corners and centre.
    for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}}) {
        // The clear colour scaled to bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153. The
        // tolerance of 2 allows for rounding.
        const uint8_t* p = shot->PixelFromBottom(x, y);
        EXPECT_NEAR(p[0], 51, 2) << x << "," << y;
        EXPECT_NEAR(p[1], 102, 2) << x << "," << y;
        EXPECT_NEAR(p[2], 153, 2) << x << "," << y;
    }
}

TEST_F(Executable, ScreenshotAtAGivenFrameAndAMissedFrameIsReported) {
    ASSERT_EQ(Run("--window 200x150 " + Common() + " --screenshot-frame 2"), 0) << log_;
    auto shot = ReadPng(dir_ / "shot.png");
    ASSERT_TRUE(shot) << log_;
    EXPECT_EQ(shot->width, 200);
    EXPECT_EQ(shot->height, 150);
    // Without this the first run's picture would still be there and the check for a missing file
    // would fail.
    fs::remove(dir_ / "shot.png");
    // Frame 60 is never reached in a run of 6 frames. That is reported in the log, yet the exit
    // code stays 0.
    ASSERT_EQ(Run("--window 200x150 " + Common() + " --screenshot-frame 60"), 0) << log_;
    EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
    EXPECT_NE(log_.find("before frame 60"), std::string::npos) << log_;
}

TEST_F(Executable, HeadlessRunTakesTheScreenSizeAndExplainsTheMissingScreenshot) {
    // With no window, the size given by --window still becomes the screen size in the dump, and
    // scripted input still arrives.
    ASSERT_EQ(Run("--headless --window 640x360 " + Common()), 0) << log_;
    json d = Dump();
    ASSERT_FALSE(d.is_discarded()) << log_;
    EXPECT_EQ(d["screen"], json::array({640, 360}));
    EXPECT_EQ(d["input"]["keysHeld"], json::array({"W"}));
    EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
    EXPECT_NE(log_.find("headless run draws nothing"), std::string::npos) << log_;
}

TEST_F(Executable, AMissingScriptStopsTheRun) {
    EXPECT_NE(Run("--headless --frames 2 --script '" + (dir_ / "none.jsonl").string() + "'"), 0);
    // The message has to name the file, so that a user can tell which path was wrong.
    EXPECT_NE(log_.find("none.jsonl"), std::string::npos) << log_;
}

}  // namespace
