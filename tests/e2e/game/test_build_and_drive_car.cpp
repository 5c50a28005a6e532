// The game end to end: the rigsmith executable, in a real window under Xvfb, replays a player who zooms in,
// drags blocks out of the palette into a car on the core (switching tabs, turning the camera to reach the far
// sides), presses the play button and holds the forward key (build_and_drive_car.jsonl). One run stops when the
// car is built, one after two seconds of driving; each is checked through its state dump and its screenshot.
//
// The screenshots are kept in the build tree (bin/e2e_game/) for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Png.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What the script says about itself: the frame step and window it was written for, the frame by which every block
// is placed and the frame the run ends (forward still held).
struct ScriptInfo {
    std::string path = RIGSMITH_E2E_SCRIPT;
    std::string frameDt;
    int width = 0, height = 0;
    int editorFrame = 0, endFrame = 0;
};

ScriptInfo ReadScript() {
    ScriptInfo s;
    std::ifstream in(s.path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"(--frame-dt ([0-9.]+) --window ([0-9]+)x([0-9]+))"))) {
        s.frameDt = m[1];
        s.width = std::stoi(m[2]);
        s.height = std::stoi(m[3]);
    }
    if (std::regex_search(text, m, std::regex(R"(editor: every block placed at frame ([0-9]+))")))
        s.editorFrame = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex(R"(end: frame ([0-9]+))"))) s.endFrame = std::stoi(m[1]);
    return s;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

engine::Vec3 V(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }

// One finished run: its dump and its screenshot.
struct GameRun {
    json dump;
    engine::PixelImage shot;
    std::string log;

    const json* Object(const std::string& path) const {
        for (const json& o : dump["objects"])
            if (o["path"] == path) return &o;
        return nullptr;
    }
    static const json* Component(const json& object, const std::string& type) {
        for (const json& c : object["components"])
            if (c["type"] == type) return &c;
        return nullptr;
    }
    const json& Machine() const { return dump["sections"]["machine"]; }
    int width() const { return dump["screen"][0]; }
    int height() const { return dump["screen"][1]; }

    // Screen rectangle of a UI object (x0, y0, x1, y1 from the lower left), from its dumped pivot position and size;
    // the canvas scales with the width from 1280.
    std::array<float, 4> Rect(const json& object) const {
        const json& rt = (*Component(object, "RectTransform"))["fields"];
        const float s = static_cast<float>(width()) / 1280.0f;
        const float w = rt["sizeDelta"][0].get<float>() * s, h = rt["sizeDelta"][1].get<float>() * s;
        const float x = object["position"][0].get<float>() - rt["pivot"][0].get<float>() * w;
        const float y = object["position"][1].get<float>() - rt["pivot"][1].get<float>() * h;
        return {x, y, x + w, y + h};
    }

    Rgb Pixel(int x, int y) const {
        const uint8_t* p = shot.PixelFromBottom(x, y);
        return {p[0], p[1], p[2]};
    }

    // Where the main camera of the dump shows a world point, in pixels from the lower left; nullopt behind it.
    std::optional<engine::Vec2> ScreenOf(const engine::Vec3& world) const {
        for (const json& o : dump["objects"]) {
            const json* cam = Component(o, "Camera");
            if (!cam || !(*cam)["fields"].value("main", false)) continue;
            const engine::Vec3 eye = V(o["position"]);
            const engine::Quat q = engine::Euler(V(o["rotation"]));
            const engine::Vec3 v = engine::Inverse(q) * (world - eye);
            if (v.z <= 0) return std::nullopt;
            const float t = std::tan((*cam)["fields"]["fieldOfView"].get<float>() * engine::Mathf::Deg2Rad / 2);
            const float ratio = static_cast<float>(width()) / static_cast<float>(height());
            return engine::Vec2((v.x / (v.z * t * ratio) + 1) / 2 * width(), (v.y / (v.z * t) + 1) / 2 * height());
        }
        return std::nullopt;
    }

    // Mean colour difference between the screen at a UI object's rectangle and a picture drawn there at its
    // native size (only its opaque pixels count).
    double DifferenceFromPicture(const json& object, const engine::PixelImage& picture) const {
        const auto r = Rect(object);
        double sum = 0;
        int n = 0;
        for (int row = 0; row < picture.height; ++row)
            for (int col = 0; col < picture.width; ++col) {
                const uint8_t* p = picture.rgba.data() + (static_cast<size_t>(row) * picture.width + col) * 4;
                if (p[3] != 255) continue;
                const Rgb s = Pixel(static_cast<int>(r[0]) + col, static_cast<int>(r[3]) - 1 - row);
                sum += std::abs(s.r - p[0]) + std::abs(s.g - p[1]) + std::abs(s.b - p[2]);
                ++n;
            }
        return n ? sum / n : 1e9;
    }
};

std::optional<engine::PixelImage> ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return std::nullopt;
    return engine::Png::Decode(bytes.data(), bytes.size());
}

// A UI image of colour c with alpha a drawn over anything: each channel within the span blending can reach.
bool CouldBeDrawnOver(const Rgb& px, const json& colour) {
    const float a = colour[3];
    const int c[3] = {px.r, px.g, px.b};
    for (int i = 0; i < 3; ++i) {
        const float lo = a * colour[i].get<float>() * 255, hi = lo + (1 - a) * 255;
        if (c[i] < lo - 3 || c[i] > hi + 3) return false;
    }
    return true;
}

// The cabin's roof: the red of its top face, lit or not.
bool RoofRed(const Rgb& c) { return c.r > 170 && c.g < 110 && c.b < 110; }

// The car as the script builds it: block names in placement order and where each one stands before play.
struct Expected {
    const char* name;
    engine::Vec3 position;
};
const Expected kCar[] = {
    {"Cabin", {0, 0, 0}},
    {"Small_wooden_block", {0, 0, -0.5f}},
    {"Steering_hinge", {0, 0, 0.5f}},
    {"Small_wooden_block", {0, 0, 1.0f}},
    {"Motor_wheel", {-0.5f, 0, -1.0f}},
    {"Motor_wheel", {-0.5f, 0, 1.5f}},
    {"Motor_wheel", {0.5f, 0, -1.0f}},
    {"Motor_wheel", {0.5f, 0, 1.5f}},
};
constexpr size_t kBlocks = sizeof(kCar) / sizeof(kCar[0]);

class BuildAndDriveCar : public ::testing::Test {
protected:
    void SetUp() override {
        script_ = ReadScript();
        ASSERT_TRUE(script_.width > 0 && script_.editorFrame > 0 && script_.endFrame > script_.editorFrame)
            << script_.path << " lacks its header or its frame notes";
        out_ = fs::current_path() / "e2e_game";
        fs::create_directories(out_);
    }

    // Runs ./rigsmith (the tests run in the executable's folder) on the script for `frames` frames; the dump and
    // the screenshot are of the last frame.
    GameRun Play(int frames, const std::string& name) {
        const fs::path data = fs::path(::testing::TempDir()) / ("rigsmith_e2e_game_" + std::to_string(::getpid()));
        fs::remove_all(data);
        const fs::path shot = out_ / (name + ".png"), dump = out_ / (name + ".json"), log = out_ / (name + ".log");
        fs::remove(shot);
        fs::remove(dump);
        const std::string cmd = "./rigsmith --scene Map --mode sandbox --frame-dt " + script_.frameDt + " --window " +
                                std::to_string(script_.width) + "x" + std::to_string(script_.height) +
                                " --frames " + std::to_string(frames) + " --script '" + script_.path +
                                "' --data-dir '" + data.string() + "' --screenshot '" + shot.string() +
                                "' --dump-state '" + dump.string() + "' > '" + log.string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        fs::remove_all(data);
        GameRun r;
        std::ifstream logIn(log);
        std::stringstream ss;
        ss << logIn.rdbuf();
        r.log = ss.str();
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << r.log;
        std::ifstream dumpIn(dump);
        r.dump = json::parse(dumpIn, nullptr, false);
        auto png = ReadPng(shot);
        EXPECT_TRUE(png) << "no screenshot " << shot << "\n" << r.log;
        if (png) r.shot = std::move(*png);
        return r;
    }

    static std::optional<engine::PixelImage> Picture(const std::string& sprite) {
        return ReadPng(fs::path("resources") / (sprite + ".png"));
    }

    ScriptInfo script_;
    fs::path out_;
};

TEST_F(BuildAndDriveCar, TheEditorHoldsTheCarDraggedOutOfThePalette) {
    const GameRun run = Play(script_.editorFrame, "editor");
    ASSERT_FALSE(run.dump.is_discarded()) << run.log;
    ASSERT_FALSE(run.shot.empty());
    ASSERT_EQ(run.shot.width, script_.width);
    ASSERT_EQ(run.dump["frame"], script_.editorFrame);

    // Every block was placed, in order, on the point it was dropped on; still the editor's kinematic blocks.
    const json& m = run.Machine();
    ASSERT_TRUE(m.is_object()) << "the dump has the machine section";
    EXPECT_FALSE(m["playGame"]);
    EXPECT_EQ(m["createNameBlock"], "") << "nothing left half-created";
    ASSERT_EQ(m["blocks"].size(), kBlocks) << m.dump(1);
    for (size_t i = 0; i < kBlocks; ++i) {
        const json& b = m["blocks"][i];
        SCOPED_TRACE(std::to_string(i) + " " + kCar[i].name);
        EXPECT_EQ(b["name"], kCar[i].name);
        EXPECT_LT(engine::Distance(V(b["position"]), kCar[i].position), 1e-3f);
        EXPECT_TRUE(b["kinematic"]);
        EXPECT_TRUE(b["joints"].empty());
    }

    // The palette strip at the bottom: the last tab chosen (locomotion) is marked and shows only its blocks, each
    // cell with its icon; between and after the cells the panel's own colour.
    const float strip = static_cast<float>(run.width()) / 8.0f;
    const std::string panel = "GameRoot/Canvas/GameScreen/PanelBlocks";
    const json* panelObj = run.Object(panel);
    ASSERT_NE(panelObj, nullptr);
    EXPECT_TRUE((*panelObj)["activeInHierarchy"]);
    const json& panelColour = (*run.Component(*panelObj, "Image"))["fields"]["color"];
    float lastCellRight = 0;
    int cells = 0;
    for (const json& o : run.dump["objects"]) {
        const json* bb = run.Component(o, "ButtonBlock");
        if (!bb) continue;
        const bool locomotion = (*bb)["fields"]["typeBlock"] == 1;
        EXPECT_EQ(o["activeInHierarchy"].get<bool>(), locomotion) << o["path"];
        if (!o["activeInHierarchy"]) continue;
        ++cells;
        const auto r = run.Rect(o);
        EXPECT_LE(r[3], strip + 1) << o["path"] << " lies in the strip";
        lastCellRight = std::max(lastCellRight, r[2]);
        // An icon: the middle of the cell is far from uniform.
        int lo = 255 * 3, hi = 0;
        for (int y = static_cast<int>(r[1] + 16); y < static_cast<int>(r[3] - 16); y += 2)
            for (int x = static_cast<int>(r[0] + 16); x < static_cast<int>(r[2] - 16); x += 2) {
                const Rgb c = run.Pixel(x, y);
                lo = std::min(lo, c.r + c.g + c.b);
                hi = std::max(hi, c.r + c.g + c.b);
            }
        EXPECT_GT(hi - lo, 150) << o["path"] << " shows an icon";
    }
    EXPECT_GE(cells, 4);
    const int rowY = static_cast<int>(strip * 0.4f);
    for (int x = static_cast<int>(lastCellRight) + 16; x < run.width() - 8; x += 48)
        EXPECT_TRUE(CouldBeDrawnOver(run.Pixel(x, rowY), panelColour))
            << "palette panel at " << x << "," << rowY << ": " << run.Pixel(x, rowY);
    const std::string tabs = panel + "/TypeBlocksContent";
    for (int t = 0; t < 2; ++t) {
        const json* tab = run.Object(tabs + "/Tab_" + std::to_string(t));
        ASSERT_NE(tab, nullptr);
        const json& img = *run.Component(*tab, "Image");
        EXPECT_EQ(img["enabled"].get<bool>(), t == 1) << "tab " << t;
        const auto r = run.Rect(*tab);
        const Rgb c = run.Pixel(static_cast<int>(r[0] + 6), static_cast<int>((r[1] + r[3]) / 2));
        // The highlight is yellow over the dark tab bar; a plain tab is the bar.
        EXPECT_EQ(c.r > c.b + 60, t == 1) << "tab " << t << " " << c;
    }

    // The move stick stays above the strip in the editor, so the palette's first cells are not under it.
    const json* stick = run.Object("GameRoot/Canvas/ControlInput/MoveJoystick");
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE((*stick)["activeInHierarchy"]);
    EXPECT_GE(run.Rect(*stick)[1], strip);

    // The play button shows its play picture.
    const json* play = run.Object("GameRoot/Canvas/ButtonPlay");
    ASSERT_NE(play, nullptr);
    auto playPic = Picture("Sprites/UI/Play"), stopPic = Picture("Sprites/UI/Stop");
    ASSERT_TRUE(playPic && stopPic);
    EXPECT_LT(run.DifferenceFromPicture(*play, *playPic), 40);
    EXPECT_GT(run.DifferenceFromPicture(*play, *stopPic), 150);

    // The car stands on its start: the cabin's red roof where the camera shows the core's top.
    const auto roof = run.ScreenOf(V(m["blocks"][0]["position"]) + engine::Vec3(0, 0.5f, 0));
    ASSERT_TRUE(roof);
    const Rgb c = run.Pixel(static_cast<int>(roof->x), static_cast<int>(roof->y));
    EXPECT_TRUE(RoofRed(c)) << "roof at " << roof->x << "," << roof->y << ": " << c;
    std::cout << "[ e2e ] editor screenshot " << (out_ / "editor.png").string() << std::endl;
}

TEST_F(BuildAndDriveCar, PlayedTheCarDrivesForwardWhileTheForwardKeyIsHeld) {
    const GameRun run = Play(script_.endFrame, "driving");
    ASSERT_FALSE(run.dump.is_discarded()) << run.log;
    ASSERT_FALSE(run.shot.empty());
    ASSERT_EQ(run.dump["frame"], script_.endFrame);
    const json& m = run.Machine();
    ASSERT_TRUE(m.is_object());
    EXPECT_TRUE(m["playGame"]);
    EXPECT_TRUE(m["assembled"]);
    EXPECT_EQ(run.dump["input"]["keysHeld"], json::array({"UpArrow"}));
    ASSERT_EQ(m["blocks"].size(), kBlocks);

    // Assembled: every block is dynamic; each wheel hangs on a hinge from the small block it was put on, the
    // steering hinge on a hinge from the core, and nothing broke off.
    const engine::Vec3 core = V(m["blocks"][0]["centre"]);
    for (size_t i = 0; i < kBlocks; ++i) {
        const json& b = m["blocks"][i];
        SCOPED_TRACE(std::to_string(i) + " " + kCar[i].name);
        EXPECT_EQ(b["name"], kCar[i].name);
        EXPECT_TRUE(b["active"]);
        EXPECT_FALSE(b["kinematic"]);
        EXPECT_LT(engine::Distance(V(b["centre"]), core), 3.0f) << "still with the car";
        std::set<std::pair<std::string, int>> joints;
        for (const json& j : b["joints"]) {
            EXPECT_TRUE(j["active"]);
            joints.insert({j["kind"].get<std::string>(), j["to"].get<int>()});
        }
        if (kCar[i].name == std::string("Motor_wheel")) {
            const int frame = kCar[i].position.z < 0 ? 1 : 3;
            EXPECT_EQ(joints, (std::set<std::pair<std::string, int>>{{"hinge", frame}}));
        }
        if (kCar[i].name == std::string("Steering_hinge")) {
            EXPECT_EQ(joints, (std::set<std::pair<std::string, int>>{{"hinge", 0}}));
        }
    }

    // Forward is +z, where the core faces. Two seconds of the forward key move the car at least 5 m from where
    // it was built, roughly straight and upright.
    const engine::Vec3 start = kCar[0].position;
    const engine::Vec3 p = V(m["blocks"][0]["position"]);
    const engine::Vec3 r = V(m["blocks"][0]["rotation"]);
    const float driven = p.z - start.z;
    std::cout << "[ e2e ] driven " << driven << " m along +z, " << p.x - start.x << " m sideways, heading "
              << engine::Mathf::DeltaAngle(0, r.y) << " deg" << std::endl;
    RecordProperty("driven_m", std::to_string(driven));
    EXPECT_GT(driven, 5.0f);
    EXPECT_LT(std::fabs(p.x - start.x), 0.1f * driven) << "roughly straight";
    EXPECT_LT(std::fabs(engine::Mathf::DeltaAngle(0, r.y)), 10.0f);
    EXPECT_LT(std::fabs(engine::Mathf::DeltaAngle(0, r.x)), 15.0f);
    EXPECT_LT(std::fabs(engine::Mathf::DeltaAngle(0, r.z)), 15.0f);

    // The screen of play: palette and move stick gone, the control buttons shown, the play button showing stop.
    for (const char* path : {"GameRoot/Canvas/GameScreen/PanelBlocks", "GameRoot/Canvas/ControlInput/MoveJoystick"}) {
        const json* o = run.Object(path);
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE((*o)["activeInHierarchy"]) << path;
    }
    const json* forward = run.Object("GameRoot/Canvas/ControlInput/ControlButtons/ButtonForward");
    ASSERT_NE(forward, nullptr);
    EXPECT_TRUE((*forward)["activeInHierarchy"]);
    const json* play = run.Object("GameRoot/Canvas/ButtonPlay");
    ASSERT_NE(play, nullptr);
    auto playPic = Picture("Sprites/UI/Play"), stopPic = Picture("Sprites/UI/Stop");
    ASSERT_TRUE(playPic && stopPic);
    // Still under the pointer that pressed it, so tinted a little.
    EXPECT_LT(run.DifferenceFromPicture(*play, *stopPic), 40);
    EXPECT_GT(run.DifferenceFromPicture(*play, *playPic), 150);

    // In the picture: the palette's colour is gone from the bottom of the screen, the cabin's roof is where the
    // camera that follows the car shows it, and the spot the car was built on is bare ground now.
    const float strip = static_cast<float>(run.width()) / 8.0f;
    const json& panelColour = (*run.Component(*run.Object("GameRoot/Canvas/GameScreen/PanelBlocks"), "Image"))["fields"]["color"];
    int panelLike = 0, samples = 0;
    for (int x = 300; x < run.width() - 400; x += 40, ++samples)
        panelLike += CouldBeDrawnOver(run.Pixel(x, static_cast<int>(strip * 0.4f)), panelColour);
    EXPECT_LT(panelLike, samples / 3) << "the bottom of the screen still looks like the palette";
    const auto roof = run.ScreenOf(V(m["blocks"][0]["position"]) + engine::Vec3(0, 0.5f, 0));
    ASSERT_TRUE(roof);
    const Rgb c = run.Pixel(static_cast<int>(roof->x), static_cast<int>(roof->y));
    EXPECT_TRUE(RoofRed(c)) << "roof at " << roof->x << "," << roof->y << ": " << c;
    const auto left = run.ScreenOf(start + engine::Vec3(0, -0.5f, 0));  // the ground under the start
    ASSERT_TRUE(left && left->x >= 0 && left->x < run.width() && left->y >= strip && left->y < run.height())
        << "the start is in view";
    const Rgb g = run.Pixel(static_cast<int>(left->x), static_cast<int>(left->y));
    EXPECT_FALSE(RoofRed(g)) << g;
    EXPECT_GT(g.r + g.g + g.b, 240) << "sand, not a tyre: " << g;
    EXPECT_GT(g.r, g.b + 30) << "sand: " << g;
    std::cout << "[ e2e ] driving screenshot " << (out_ / "driving.png").string() << std::endl;
}

}  // namespace
