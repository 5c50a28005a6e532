// The menu end to end: the rigsmith executable in a real window under Xvfb, from a fresh data folder.
// A first run shows the language panel and closes it; with coins granted through the preference store a second
// run buys the first ready-made machine, unlocks level 1 and starts level 0, landing in the game scene; a third
// switches the menu to Japanese and its screenshot shows the Japanese labels. Quality 0 on a 1920 x 1080 window
// draws the game at 1280 x 720, read back from the GPU.
//
// The menu runs in a 1280 x 720 window (the software renderer draws it twice as fast as 1920 x 1080); its canvas,
// laid out for 1920 x 1080 (Scenes/Menu.json), is scaled by 2/3 there, and so are the clicks, given below in
// canvas units from the bottom-left corner. The screenshots stay in the build tree (bin/e2e_menu/) for a person
// to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Png.h"
#include "game/foundations/PlayerPrefsSafe.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int Px(int canvasUnits) { return canvasUnits * 2 / 3; }
// Centres of the menu's controls in canvas units.
struct P {
    int x, y;
};
constexpr P kLangOk{1140, 370}, kMachines{1560, 1010}, kSettings{1840, 1010}, kBack{80, 1010};
constexpr P kBottomButton{960, 115};  // play, unlock, buy: one place at the bottom
constexpr P kChangeLang{1360, 295};
constexpr P kConsentDecline{710, 290};  // the consent question that follows the language panel
constexpr int kListY = 550, kCellStep = 860;  // the level list's row, one cell and its spacing

class Script {
public:
    void Click(int frame, P p) {
        Line(frame, "down", Px(p.x), Px(p.y));
        Line(frame + 1, "up", Px(p.x), Px(p.y));
    }
    // A drag of the level list by `dx`, held still at the end so it lets go without a fling.
    void Drag(int frame, int fromX, int dx) {
        Line(frame, "down", Px(fromX), Px(kListY));
        for (int i = 1; i <= 20; ++i) Line(frame + i, "move", Px(fromX + dx * i / 20), Px(kListY));
        Line(frame + 45, "up", Px(fromX + dx), Px(kListY));
    }
    void Write(const fs::path& file) const { std::ofstream(file) << text_.str(); }

private:
    void Line(int frame, const char* what, int x, int y) {
        text_ << R"({"frame":)" << frame << R"(,"pointer":")" << what << R"(","x":)" << x << R"(,"y":)" << y << "}\n";
    }
    std::stringstream text_;
};

std::optional<engine::PixelImage> ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return std::nullopt;
    return engine::Png::Decode(bytes.data(), bytes.size());
}

const json* Object(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

std::string TextOf(const json& dump, const std::string& path) {
    const json* o = Object(dump, path);
    if (!o) return "(no " + path + ")";
    for (const json& c : (*o)["components"])
        if (c["type"] == "Text") return c["fields"]["text"].get<std::string>();
    return "(no text at " + path + ")";
}

// The text of `key` in `lang` straight from the shipped resource.
std::string Shipped(const fs::path& resources, const std::string& key, const std::string& lang) {
    std::ifstream in(resources / "Language" / "LocalizationText.xml");
    std::stringstream ss;
    ss << in.rdbuf();
    std::smatch m;
    const std::string s = ss.str();
    if (!std::regex_search(s, m, std::regex("name=\"" + key + "\">[\\s\\S]*?<" + lang + ">([^<]*)</" + lang + ">")))
        return "";
    return m[1];
}

class MenuE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::current_path() / "e2e_menu" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        data_ = dir_ / "data";
        // The shipped resources, with placeholder levels while the campaign has fewer than two.
        res_ = dir_ / "resources";
        fs::copy(fs::current_path() / "resources", res_, fs::copy_options::recursive);
        fs::create_directories(res_ / "Levels");
        int levels = 0;
        for (auto& e : fs::directory_iterator(res_ / "Levels")) levels += e.is_regular_file();
        for (int i = levels; i < 3; ++i) std::ofstream(res_ / "Levels" / ("Level_" + std::to_string(i) + ".json")) << "{}\n";
    }

    // Runs the game in its window for `frames` frames with `script`; the state dump is returned.
    json Run(const std::string& name, int frames, const Script& script, const std::string& extra = "",
             int shotFrame = -1, int w = kW, int h = kH) {
        const fs::path input = dir_ / (name + ".jsonl"), dump = dir_ / (name + ".json"), log = dir_ / (name + ".log");
        script.Write(input);
        std::ostringstream cmd;
        cmd << "./rigsmith --data-dir '" << data_.string() << "' --resources '" << res_.string() << "' --window " << w
            << "x" << h << " --frame-dt 0.0166667 --frames " << frames << " --script '" << input.string()
            << "' --dump-state '" << dump.string() << "' --screenshot '" << (dir_ / (name + ".png")).string() << "'"
            << (shotFrame > 0 ? " --screenshot-frame " + std::to_string(shotFrame) : "") << " " << extra << " > '"
            << log.string() << "' 2>&1";
        const int rc = std::system(cmd.str().c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd.str();
        std::ifstream in(dump);
        return json::parse(in, nullptr, false);
    }

    // Opens the data folder's preference store between runs, as the game would find it.
    template <class F>
    void WithPrefs(F f) {
        ASSERT_TRUE(engine::PlayerPrefs::Open((data_ / engine::PlayerPrefs::kFileName).string()));
        f();
        engine::PlayerPrefs::Close();
    }

    fs::path dir_, data_, res_;
};

}  // namespace

TEST_F(MenuE2E, LanguagePanelShopUnlockGameAndJapanese) {
    // A fresh start: the language panel over the menu, closed with OK.
    // Then the question whether the game may talk to its maker's server, declined.
    Script first;
    first.Click(45, kLangOk);
    first.Click(52, kConsentDecline);
    json a = Run("1_first_start", 60, first, "", 40);
    ASSERT_FALSE(a.is_discarded());
    EXPECT_EQ(a["scene"], "Menu");
    ASSERT_NE(Object(a, "Canvas/PanelChangeLang"), nullptr);
    EXPECT_EQ((*Object(a, "Canvas/PanelChangeLang"))["active"], false) << "closed by its OK button";
    ASSERT_NE(Object(a, "Canvas/Services/PanelConsent"), nullptr);
    EXPECT_EQ((*Object(a, "Canvas/Services/PanelConsent"))["active"], false) << "answered";
    WithPrefs([] { EXPECT_EQ(engine::PlayerPrefs::GetInt("acceptedGDPR"), 2) << "declined"; });
    auto shot = ReadPng(dir_ / "1_first_start.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, kW);
    // The panel dims the menu: the frame before the click is darker at the sides than the menu alone.
    const uint8_t* side = shot->PixelFromBottom(Px(200), Px(540));
    EXPECT_LT(side[0] + side[1] + side[2], 3 * 160);
    const uint8_t* ok = shot->PixelFromBottom(Px(kLangOk.x - 100), Px(kLangOk.y));
    EXPECT_GT(ok[1], ok[0] + 60) << "the panel's green OK button is on the screen";

    // Coins from the store; and the low quality from here on, which the software renderer draws fastest.
    WithPrefs([] {
        game::PlayerPrefsSafe::SetInt("plCoins", 300);
        engine::PlayerPrefs::SetInt("valueQuality", 0);
    });

    // The shop, the level list and the game.
    Script shop;
    shop.Click(10, kMachines);
    shop.Click(20, kBottomButton);  // buy machine 1 for 100
    shop.Click(30, kBack);
    shop.Click(40, kBottomButton);  // play: the campaign's levels
    shop.Drag(50, 1400, -kCellStep);  // to level 1
    shop.Click(130, kBottomButton);   // unlock it for 100
    shop.Drag(140, 540, kCellStep);   // back to level 0
    shop.Click(220, kBottomButton);   // play level 0
    json b = Run("2_shop_and_play", 260, shop);
    ASSERT_FALSE(b.is_discarded());
    EXPECT_EQ(b["scene"], "Map") << "the game scene loaded";
    WithPrefs([] {
        EXPECT_EQ(game::PlayerPrefsSafe::GetInt("buyMech_0"), 1);
        EXPECT_EQ(engine::PlayerPrefs::GetFloat("timeLvel0"), 3599.0f) << "level 1 unlocked";
        EXPECT_EQ(game::PlayerPrefsSafe::GetInt("plCoins"), 100);
        EXPECT_EQ(game::PlayerPrefsSafe::GetInt("modeGame", 7), 0);
        EXPECT_EQ(game::PlayerPrefsSafe::GetInt("mission", 7), 0);
    });

    // Back on the menu, three presses of the settings' language button: EN, RU, PT, JA.
    Script english;
    english.Click(10, kSettings);
    Run("3_english", 40, english);
    Script japanese;
    japanese.Click(10, kSettings);
    for (int i = 0; i < 3; ++i) japanese.Click(20 + 10 * i, kChangeLang);
    json c = Run("4_japanese", 70, japanese);
    ASSERT_FALSE(c.is_discarded());
    EXPECT_EQ(c["scene"], "Menu");
    EXPECT_EQ(TextOf(c, "Canvas/PanelSetting/TextLanguageName"), "JA");
    EXPECT_EQ(TextOf(c, "Canvas/ButtonPlay/Label"), Shipped(res_, "mis_bnt_play", "JA"));
    EXPECT_EQ(TextOf(c, "Canvas/PanelSetting/TextAudio"), Shipped(res_, "set_text_audio", "JA"));
    EXPECT_FALSE(Shipped(res_, "set_text_audio", "JA").empty());
    // The screenshot shows them: the settings panel's heading is drawn differently from the English one.
    auto en = ReadPng(dir_ / "3_english.png"), ja = ReadPng(dir_ / "4_japanese.png");
    ASSERT_TRUE(en && ja);
    int differing = 0, inked = 0;
    for (int y = Px(800); y < Px(870); ++y)
        for (int x = Px(560); x < Px(1360); ++x) {
            const uint8_t *p = en->PixelFromBottom(x, y), *q = ja->PixelFromBottom(x, y);
            differing += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) > 60;
            inked += q[0] > 200 && q[1] > 150 && q[2] < 120;  // the gold of the heading
        }
    EXPECT_GT(differing, 100);
    EXPECT_GT(inked, 100) << "the Japanese heading is drawn, not left out";
}

TEST_F(MenuE2E, LowQualityDrawsTheGameAtTwoThirdsOfTheWindow) {
    Run("0_first", 3, Script());
    WithPrefs([] { engine::PlayerPrefs::SetInt("valueQuality", 0); });
    json d = Run("5_low_quality", 10, Script(), "--scene Map", -1, 1920, 1080);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["scene"], "Map");
    EXPECT_EQ(d["screen"], json::array({1920, 1080}));
    EXPECT_EQ(d["sections"]["render"]["scene"], json::array({1280, 720}));
    EXPECT_EQ(d["sections"]["render"]["sceneReadBack"], json::array({1280, 720})) << "the GPU's own picture";
    auto shot = ReadPng(dir_ / "5_low_quality.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 1920) << "scaled up to the whole window";
}
