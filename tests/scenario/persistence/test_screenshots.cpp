// Preview pictures, headless: a save writes the machine's 200 x 200 picture and a campaign start the level's
// 450 x 300 one; each preview camera is switched off, without its target and back where it stood afterwards,
// also when the picture cannot be written; a second request before the rendering replaces the first.
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Camera.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "tests/scenario/persistence/PreviewFixture.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

struct MachinePreview : PreviewScene {
    void SetUp() override {
        StartMap("sandbox");
        ASSERT_NE(helper(), nullptr) << "the game scene has its preview camera";
        BuildMachine();
        OpenPanel();
    }
    Camera* cam() const { return helper()->screenCam.Get(); }
    // The null check on the camera comes first because the lines below dereference it. An ASSERT
    // here leaves only this function, so the calling test carries on after a failure. `helper()`
    // itself is not checked again: SetUp has done that.
    void ExpectIdle() const {
        ASSERT_NE(cam(), nullptr);
        EXPECT_FALSE(cam()->enabled());
        EXPECT_EQ(cam()->targetTexture, nullptr);
        EXPECT_FALSE(helper()->takeScreenOnNextFrame);
        EXPECT_EQ(helper()->nameCell, "");
    }
};

TEST_F(MachinePreview, ASaveWritesA200SquarePngUnderTheMachinesNameAndASecondSaveReplacesIt) {
    ExpectIdle();
    SaveAs("Car");
    const std::string path = SaveLoadData::GetFilepathScreen("Car");
    EXPECT_EQ(fs::path(path).parent_path().filename(), "SavedScreen");
    auto first = ReadPng(path);
    ASSERT_TRUE(first.has_value()) << path;
    EXPECT_EQ(first->width, 200);
    EXPECT_EQ(first->height, 200);
    ExpectIdle();

    // Text that is no PNG takes the first picture's place. Without it that picture would still be
    // readable, and neither check below could tell a new write from the old file. The temporary
    // stream closes at the end of the statement, so the bytes are out before the next save.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "old";
    SaveAs("Car");
    ASSERT_TRUE(panel().ConfirmationPanel->activeSelf());
    EXPECT_EQ(ReadPng(path), std::nullopt) << "no picture while the overwrite question is open";
    Press(PanelChild("ConfirmationPanel/Box/ButtonYes"));
    auto second = ReadPng(path);
    ASSERT_TRUE(second.has_value()) << "yes replaces the picture too";
    EXPECT_EQ(second->width, 200);
    ExpectIdle();
}

TEST_F(MachinePreview, AFailedWriteIsLoggedAndStillSwitchesTheCameraOff) {
    // A folder where the picture would go: the file cannot replace it.
    fs::create_directories(fs::path(SaveLoadData::GetFilepathScreen("Car")) / "inside");
    std::vector<std::string> errors;
    // The listener holds `errors` by reference, so it has to be removed before that vector goes
    // out of scope. The tag filter keeps errors of other parts out of the count.
    const int id = Log::AddListener([&](LogLevel level, const std::string& tag, const std::string& message) {
        if (level == LogLevel::Error && tag == "ScreenshotHelder") errors.push_back(message);
    });
    SaveAs("Car");
    Log::RemoveListener(id);
    EXPECT_TRUE(SaveLoadData::FileExists("Car")) << "the machine itself is saved";
    // Fatal on purpose: `errors[0]` is read next and must exist.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Car"), std::string::npos) << errors[0];
    ExpectIdle();
    // Another name has a free path, so this save shows that the failure left nothing stuck in the
    // helper.
    SaveAs("Bike");
    EXPECT_TRUE(ReadPng(SaveLoadData::GetFilepathScreen("Bike")).has_value()) << "the next picture is taken";
}

TEST_F(MachinePreview, ASecondRequestBeforeTheRenderingTakesOverTheFirst) {
    helper()->TakeScreenshot("First");
    // A shared copy, which adds one to the use count. Were the replaced target simply dropped, the
    // count would fall to 1, this copy alone; a second holder makes it 2.
    const auto pending = cam()->targetTexture;
    ASSERT_NE(pending, nullptr);
    helper()->TakeScreenshot("Second");
    EXPECT_NE(cam()->targetTexture, nullptr);
    EXPECT_GE(pending.use_count(), 2) << "the replaced target went back to the pool (or is in use again), not lost";
    EXPECT_EQ(helper()->nameCell, "Second");
    Frames(1);
    EXPECT_FALSE(fs::exists(SaveLoadData::GetFilepathScreen("First")));
    EXPECT_TRUE(ReadPng(SaveLoadData::GetFilepathScreen("Second")).has_value());
    ExpectIdle();
}

struct LevelPreview : PreviewScene {
    LevelScreen* screen() const {
        GameObject* go = GameObject::Find("LevelScreenCamera");
        return go ? go->GetComponent<LevelScreen>() : nullptr;
    }
    // The file name is the bare level number without an extension: level 3 gives a path ending in
    // "3".
    static std::string LevelFile(int i) {
        return (fs::path(DataFolder::Path()) / LevelScreen::kFolder / std::to_string(i)).string();
    }
};

TEST_F(LevelPreview, OpeningACampaignLevelWritesItsPictureAndPutsTheCameraBack) {
    StartMap("campaign", 3);
    LevelScreen* s = screen();
    ASSERT_NE(s, nullptr);
    // No frame is stepped here, so the picture has to be on disk by the time StartMap returns.
    auto picture = ReadPng(LevelFile(3));
    ASSERT_TRUE(picture.has_value()) << LevelFile(3);
    EXPECT_EQ(picture->width, 450);
    EXPECT_EQ(picture->height, 300);
    Camera* cam = s->cam.Get();
    ASSERT_NE(cam, nullptr);
    EXPECT_FALSE(cam->enabled());
    EXPECT_EQ(cam->targetTexture, nullptr);
    EXPECT_LT(Distance(s->transform()->localPosition(), s->startPos), 1e-4f);
    EXPECT_LT(Distance(s->transform()->localEulerAngles(), s->startRot), 1e-3f);
}

TEST_F(LevelPreview, TheSandboxWritesNone) {
    StartMap("sandbox");
    ASSERT_NE(screen(), nullptr);
    // Two more frames give a late request the chance to show itself before the folder is looked
    // for.
    Frames(2);
    EXPECT_FALSE(fs::exists(fs::path(DataFolder::Path()) / LevelScreen::kFolder));
    // A camera that is not set counts as switched off.
    EXPECT_FALSE(screen()->cam ? screen()->cam->enabled() : false);
}

TEST_F(LevelPreview, AFailedWriteStillPutsTheCameraBack) {
    // The level's picture is a folder in a data folder made beforehand: the file cannot replace it.
    StartMap("campaign", 0);
    const std::string path = LevelFile(0);
    // Any picture already written for level 0 has to go first, since a folder cannot be created
    // where a file stands. Removing a missing file is no error.
    fs::remove(path);
    fs::create_directories(fs::path(path) / "inside");
    LevelScreen* s = screen();
    ASSERT_NE(s, nullptr);
    // Read before the request, so the last check compares with where the camera stood just before
    // this picture.
    const Vec3 before = s->transform()->localPosition();
    std::vector<std::string> errors;
    const int id = Log::AddListener([&](LogLevel level, const std::string& tag, const std::string&) {
        if (level == LogLevel::Error && tag == "LevelScreen") errors.push_back(tag);
    });
    s->TakeScreenshot();
    // The request only switches the camera on; the failing write comes with the next frame. Seeing
    // it on here gives the later check for off its meaning, and the listener has to stay until
    // that frame is over.
    EXPECT_TRUE(s->cam->enabled());
    Frames(1);
    Log::RemoveListener(id);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(s->cam->enabled());
    EXPECT_EQ(s->cam->targetTexture, nullptr);
    EXPECT_LT(Distance(s->transform()->localPosition(), before), 1e-4f);
}

}  // namespace
