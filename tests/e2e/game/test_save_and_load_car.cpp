// The game end to end, saving and loading: the rigsmith executable in a real window under Xvfb replays a player
// (save_and_load_car.jsonl) who builds the car of build_and_drive_car.jsonl, selects a wheel, rebinds its
// forward input to W through the settings panel, saves the car as "Car", clears the map, loads "Car" from the
// list and drives it with the up arrow and W. The loaded car must be the saved one (blocks within 1 mm and 1
// degree, the same settings records) and drive as far as the car of the first run within 5 %. The steps up to
// the load are checked on headless runs of the same input; the drive runs in the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "engine/math/Math.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int FrameNote(const std::string& script, const std::string& note) {
    std::smatch m;
    const std::string text = ReadText(script);
    if (!std::regex_search(text, m, std::regex(note + ": frame ([0-9]+)"))) return 0;
    return std::stoi(m[1]);
}

engine::Vec3 V(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }

struct GameRun {
    json dump;
    std::string log;
    std::string machineFile;  // SavedMashines/Car.json as the run left it; "" when there is none
    const json& Blocks() const { return dump["sections"]["machine"]["blocks"]; }
    const json& Settings() const { return dump["sections"]["machineSettings"]["blocks"]; }
};

class SaveAndLoadCar : public ::testing::Test {
protected:
    // Runs ./rigsmith (the tests run in the executable's folder) on `script` for `frames` frames, in a window or
    // headless (the same frames, only faster: the steps before the drive need no picture).
    GameRun Play(const std::string& script, int frames, const std::string& name, bool window = false) {
        const fs::path data = fs::path(::testing::TempDir()) / ("rigsmith_e2e_save_" + std::to_string(::getpid()));
        fs::remove_all(data);
        const fs::path out = fs::current_path() / "e2e_game";
        fs::create_directories(out);
        const fs::path dump = out / (name + ".json"), log = out / (name + ".log"), shot = out / (name + ".png");
        fs::remove(dump);
        std::string cmd = "./rigsmith";
        if (!window) cmd += " --headless";
        cmd += " --scene Map --mode sandbox --frame-dt 0.0333333 --window 1280x720 --frames " + std::to_string(frames);
        cmd += " --script '" + script + "' --data-dir '" + data.string() + "' --dump-state '" + dump.string() + "'";
        if (window) cmd += " --screenshot '" + shot.string() + "'";
        cmd += " > '" + log.string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        GameRun r;
        r.log = ReadText(log);
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << r.log;
        r.dump = json::parse(ReadText(dump), nullptr, false);
        EXPECT_FALSE(r.dump.is_discarded()) << r.log;
        if (fs::exists(data / "SavedMashines/Car.json")) r.machineFile = ReadText(data / "SavedMashines/Car.json");
        fs::remove_all(data);
        return r;
    }
    const std::string script_ = RIGSMITH_E2E_SAVE_SCRIPT;
};

TEST_F(SaveAndLoadCar, TheLoadedCarIsTheSavedOneAndDrivesAsFar) {
    const int rebound = FrameNote(script_, "rebound"), cleared = FrameNote(script_, "cleared"),
              loaded = FrameNote(script_, "loaded"), end = FrameNote(script_, "end");
    ASSERT_TRUE(rebound > 0 && cleared > rebound && loaded > cleared && end > loaded) << script_;

    // The car before saving: the front left wheel (block 5) answers W on its forward input now.
    const GameRun before = Play(script_, rebound, "save_rebound");
    ASSERT_EQ(before.Blocks().size(), 8u);
    ASSERT_EQ(before.Settings().size(), 8u);
    const json& wheel = before.Settings()[5];
    EXPECT_EQ(wheel["name"], "Motor_wheel");
    EXPECT_EQ(wheel["setting"]["ButtonInput_1"], 5) << "rebound to W through the panel";
    EXPECT_EQ(before.Settings()[4]["setting"]["ButtonInput_1"], 1) << "the other wheels keep the forward button";

    // Saved and cleared: only the cabin on the map, the car in its file.
    const GameRun empty = Play(script_, cleared, "save_cleared");
    ASSERT_EQ(empty.Blocks().size(), 1u);
    ASSERT_FALSE(empty.machineFile.empty()) << "Car.json written";
    EXPECT_EQ(empty.machineFile.rfind("{\"totalBlock\":8,\"nameBlock\":[\"Cabin\",", 0), 0u) << empty.machineFile;

    // Loaded back from the list: the same blocks in the same order and places, the same settings.
    const GameRun after = Play(script_, loaded, "save_loaded");
    ASSERT_EQ(after.Blocks().size(), before.Blocks().size());
    for (size_t i = 0; i < before.Blocks().size(); ++i) {
        const json& a = before.Blocks()[i];
        const json& b = after.Blocks()[i];
        SCOPED_TRACE(std::to_string(i) + " " + a["name"].get<std::string>());
        EXPECT_EQ(b["name"], a["name"]);
        EXPECT_LT(engine::Distance(V(a["position"]), V(b["position"])), 1e-3f);
        const engine::Quat qa = engine::Euler(V(a["rotation"])), qb = engine::Euler(V(b["rotation"]));
        EXPECT_GT(std::fabs(glm::dot(qa, qb)), std::cos(0.5f * engine::Mathf::Deg2Rad)) << "within 1 degree";
        EXPECT_EQ(after.Settings()[i], before.Settings()[i]);
    }

    // Driven with the up arrow and W, as far as the first run's car drove with the up arrow (within 5 %).
    const GameRun driven = Play(script_, end, "save_driving", true);
    ASSERT_TRUE(driven.dump["sections"]["machine"]["assembled"]);
    const GameRun first = Play(RIGSMITH_E2E_SCRIPT, FrameNote(RIGSMITH_E2E_SCRIPT, "end"), "save_first_car");
    const float d = V(driven.Blocks()[0]["position"]).z, d0 = V(first.Blocks()[0]["position"]).z;
    std::cout << "[ e2e ] the loaded car drove " << d << " m, the built one " << d0 << " m" << std::endl;
    RecordProperty("loaded_driven_m", std::to_string(d));
    EXPECT_GT(d0, 5.0f);
    EXPECT_NEAR(d, d0, 0.05f * d0);
}

}  // namespace
