// Level 3 as the player first sees it, in a real window: the level file placed, the hint page the level opens
// closed with its button, and the caption over the cart bay readable in the picture. The screenshot is kept in the
// build tree (bin/e2e_world/level3.png) for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/render/Png.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const json* Object(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const json* Field(const json* object, const std::string& type, const std::string& field) {
    if (!object) return nullptr;
    for (const json& c : (*object)["components"])
        if (c["type"] == type && c["fields"].contains(field)) return &c["fields"][field];
    return nullptr;
}

}  // namespace

TEST(LevelScreenshot, Level3ShowsItsCaptionOverTheBay) {
    const fs::path out = fs::current_path() / "e2e_world";
    fs::create_directories(out);
    const fs::path data = fs::path(::testing::TempDir()) / ("rigsmith_e2e_world_" + std::to_string(::getpid()));
    fs::remove_all(data);
    const fs::path shot = out / "level3.png", dump = out / "level3.json", log = out / "level3.log";
    fs::remove(shot);
    fs::remove(dump);
    const std::string cmd = "./rigsmith --scene Map --mode campaign --level 3 --lang en --frame-dt 0.0166667 "
                            "--window 1280x720 --frames 90 --script '" RIGSMITH_E2E_SCRIPT "' --data-dir '" +
                            data.string() + "' --screenshot '" + shot.string() + "' --dump-state '" + dump.string() +
                            "' > '" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    fs::remove_all(data);
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << Read(log);

    const json d = json::parse(Read(dump), nullptr, false);
    ASSERT_FALSE(d.is_discarded()) << Read(log);
    const json* caption = Field(Object(d, "Level/Task_text/Caption"), "TextMesh", "text");
    ASSERT_NE(caption, nullptr) << "level 3 places its caption";
    EXPECT_EQ(*caption, "Deliver the ore here");
    ASSERT_NE(Object(d, "Level/Drop_zone"), nullptr);
    const json* training = Object(d, "GameRoot/Canvas/PanelTraining");
    ASSERT_NE(training, nullptr);
    EXPECT_FALSE((*training)["active"].get<bool>()) << "the hint page was closed by its button";

    const auto png = engine::Png::Decode(reinterpret_cast<const uint8_t*>(Read(shot).data()), Read(shot).size());
    ASSERT_TRUE(png) << "no screenshot " << shot;
    ASSERT_EQ(png->width, 1280);
    // The caption stands over the bay, straight ahead of the start view near the top of the screen: its yellow
    // letters fill part of that band, and nothing else there is that colour.
    int lettered = 0;
    for (int y = 40; y < 95; ++y)
        for (int x = 480; x < 800; ++x) {
            const uint8_t* p = png->rgba.data() + (static_cast<size_t>(y) * png->width + x) * 4;
            // The caption colour (245, 204, 46); the brass cart and the orange pad stay below these.
            if (p[0] > 210 && p[1] > 180 && p[2] < 100) ++lettered;
        }
    std::cout << "[ e2e world ] caption pixels in the band over the bay: " << lettered << std::endl;
    EXPECT_GT(lettered, 300);
}
