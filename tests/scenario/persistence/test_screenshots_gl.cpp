// The machine preview drawn for real: SDL's offscreen video driver gives a Mesa context without a display. The
// picture a save writes must show the machine: it differs from a picture of the same view without the machine
// over a good part of its area (a flat clear colour, or a camera looking past the machine, fails).
#include <cstdlib>
#include <set>

#include "engine/render/Camera.h"
#include "tests/scenario/persistence/PreviewFixture.h"

using namespace engine;
using namespace game;

namespace {

struct MachinePreviewGl : PreviewScene {
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        headless = false;
        StartMap("sandbox");
        if (HasFatalFailure()) return;
        ASSERT_FALSE(app->headless()) << "a GL context through the offscreen driver";
        ASSERT_NE(helper(), nullptr);
    }
};

TEST_F(MachinePreviewGl, TheSavedPreviewShowsTheMachine) {
    BuildMachine();
    OpenPanel();
    SaveAs("Car");
    auto withMachine = ReadPng(SaveLoadData::GetFilepathScreen("Car"));
    ASSERT_TRUE(withMachine.has_value());
    ASSERT_EQ(withMachine->width, 200);
    ASSERT_EQ(withMachine->height, 200);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < withMachine->rgba.size(); i += 4)
        colours.insert(uint32_t(withMachine->rgba[i]) << 16 | uint32_t(withMachine->rgba[i + 1]) << 8 | withMachine->rgba[i + 2]);
    EXPECT_GT(colours.size(), 20u) << "a drawn picture, not one clear colour";

    // The same view with the machine hidden.
    for (auto& block : building()->listBlocks)
        if (block) block->gameObject()->SetActive(false);
    helper()->TakeScreenshot("Empty");
    Frames(1);
    auto without = ReadPng(SaveLoadData::GetFilepathScreen("Empty"));
    ASSERT_TRUE(without.has_value());
    ASSERT_EQ(without->rgba.size(), withMachine->rgba.size());
    int differ = 0, centre = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint8_t* a = withMachine->PixelFromBottom(x, y);
            const uint8_t* b = without->PixelFromBottom(x, y);
            const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            if (d > 30) {
                ++differ;
                if (x >= 70 && x < 130 && y >= 70 && y < 130) ++centre;
            }
        }
    EXPECT_GT(differ, 200 * 200 / 20) << "machine pixels cover at least a twentieth of the preview";
    EXPECT_GT(centre, 60 * 60 / 3) << "the camera looks at the machine: it fills the middle";
}

}  // namespace
