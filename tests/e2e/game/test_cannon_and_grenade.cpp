// The weapons end to end: the rigsmith executable, in a real window under Xvfb, replays a player who drags a
// cannon and a grenade out of the weaponry tab onto the core, presses play and taps the fire key
// (cannon_and_grenade.jsonl). The run ends a fifth of a second later, with the ball in flight and the blast still
// burning; the screenshot is kept in the build tree (bin/e2e_game/weapons.png) for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "engine/math/Math.h"
#include "engine/render/Png.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

engine::Vec3 V(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const json* Find(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// Where the dumped main camera shows a world point, in pixels from the lower left.
std::optional<engine::Vec2> ScreenOf(const json& dump, const engine::Vec3& world) {
    const float w = dump["screen"][0], h = dump["screen"][1];
    for (const json& o : dump["objects"])
        for (const json& c : o["components"]) {
            if (c["type"] != "Camera" || !c["fields"].value("main", false)) continue;
            const engine::Vec3 v = engine::Inverse(engine::Euler(V(o["rotation"]))) * (world - V(o["position"]));
            if (v.z <= 0) return std::nullopt;
            const float t = std::tan(c["fields"]["fieldOfView"].get<float>() * engine::Mathf::Deg2Rad / 2);
            return engine::Vec2((v.x / (v.z * t * w / h) + 1) / 2 * w, (v.y / (v.z * t) + 1) / 2 * h);
        }
    return std::nullopt;
}

}  // namespace

TEST(CannonAndGrenade, TheShotFliesAndTheBlastShows) {
    const std::string script = RIGSMITH_E2E_WEAPONS_SCRIPT;
    const std::string text = ReadAll(script);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(--frame-dt ([0-9.]+) --window ([0-9]+)x([0-9]+))")));
    const std::string frameDt = m[1], window = std::string(m[2]) + "x" + std::string(m[3]);
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(end: frame ([0-9]+))")));
    const int frames = std::stoi(m[1]);

    const fs::path out = fs::current_path() / "e2e_game";
    fs::create_directories(out);
    const fs::path data = fs::path(::testing::TempDir()) / ("rigsmith_e2e_weapons_" + std::to_string(::getpid()));
    const fs::path shot = out / "weapons.png", dumpFile = out / "weapons.json", log = out / "weapons.log";
    fs::remove_all(data);
    fs::remove(shot);
    const std::string cmd = "./rigsmith --scene Map --mode sandbox --frame-dt " + frameDt + " --window " + window +
                            " --frames " + std::to_string(frames) + " --script '" + script + "' --data-dir '" +
                            data.string() + "' --screenshot '" + shot.string() + "' --dump-state '" +
                            dumpFile.string() + "' > '" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    fs::remove_all(data);
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadAll(log);
    const json dump = json::parse(ReadAll(dumpFile), nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << ReadAll(log);
    const std::string bytes = ReadAll(shot);
    auto img = engine::Png::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(img) << "no screenshot";

    // Both weapons were dragged on and the machine is in play.
    const json& machine = dump["sections"]["machine"];
    EXPECT_TRUE(machine["playGame"]);
    ASSERT_EQ(machine["blocks"].size(), 3u) << machine.dump(1);
    EXPECT_EQ(machine["blocks"][1]["name"], "Cannon");
    EXPECT_EQ(machine["blocks"][2]["name"], "Grenade");

    // A ball on its way, well ahead of the cannon it left.
    const engine::Vec3 cannon = V(machine["blocks"][1]["position"]);
    int balls = 0;
    for (const json& o : dump["objects"])
        if (o["path"] == "cannonball(Clone)" && o["activeInHierarchy"]) {
            ++balls;
            EXPECT_GT(engine::Distance(V(o["position"]), cannon), 3.0f);
        }
    EXPECT_GE(balls, 1);

    // The grenade's blast is shown, and the screen around it burns orange.
    const json* blast = Find(dump, "Grenade/Explosion");
    ASSERT_NE(blast, nullptr);
    EXPECT_TRUE((*blast)["activeInHierarchy"]);
    const auto at = ScreenOf(dump, V((*blast)["position"]));
    ASSERT_TRUE(at);
    int fiery = 0;
    for (int y = static_cast<int>(at->y) - 150; y <= static_cast<int>(at->y) + 150; ++y)
        for (int x = static_cast<int>(at->x) - 150; x <= static_cast<int>(at->x) + 150; ++x) {
            if (x < 0 || y < 0 || x >= img->width || y >= img->height) continue;
            const uint8_t* p = img->PixelFromBottom(x, y);
            if (p[0] > 200 && p[1] > 70 && p[1] < 190 && p[2] < 90) ++fiery;
        }
    EXPECT_GT(fiery, 1500) << "fire-coloured pixels around the blast";
}
