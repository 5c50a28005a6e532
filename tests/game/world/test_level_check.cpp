#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/core/Runtime.h"
#include "engine/platform/DataFolder.h"
#include "game/world/LevelCheck.h"

using game::DataSave;
using engine::Vec3;

namespace {

class LevelCheck : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) rigsmith::RegisterEverything();
        registered = true;
        engine::AppOptions o;
        o.headless = true;
        o.scene = "";
        o.resourcesDir = RIGSMITH_RESOURCES_DIR;
        o.dataDir = engine::DataFolder::UseTemporary();
        app = std::make_unique<engine::App>(o);
        ASSERT_TRUE(app->Init());
    }
    void TearDown() override {
        app.reset();
        engine::Runtime::Get().Shutdown();
    }
    static void Add(DataSave& d, const std::string& name, const Vec3& pos) {
        d.nameObj.push_back(name);
        d.pos.push_back(pos);
        d.rot.push_back(Vec3(0));
        d.scale.push_back(Vec3(1));
        ++d.totalBlock;
    }
    std::unique_ptr<engine::App> app;
};

}  // namespace

TEST_F(LevelCheck, AWinnableLevelOnTheGroundPassesAndEachFaultIsNamed) {
    // A flag on a ground tile, a drop zone with two pieces of ore: 1 + 2 events.
    auto good = [] {
        DataSave d;
        d.targetMission = 3;
        Add(d, "Ground_tile", {0, -1.01f, 60});
        Add(d, "Point_move", {0, -0.5f, 50});
        Add(d, "Drop_zone", {10, -0.5f, 20});
        Add(d, "Iron_ore", {10, 0, 10});
        Add(d, "wood_ore", {12, 0, 10});
        d.useMission = {true, true};
        d.idMissionPointer = {0, 2};
        return d;
    };
    const game::LevelSummary ok = game::CheckLevelForRelease(good());
    EXPECT_TRUE(ok.problems.empty()) << ok.problems.front();
    EXPECT_EQ(ok.countable, 3);

    struct Case {
        const char* what;
        void (*spoil)(DataSave&);
        const char* says;
    };
    const Case cases[] = {
        {"no events needed", [](DataSave& d) { d.targetMission = 0; }, "never be completed"},
        {"more than the objects give", [](DataSave& d) { d.targetMission = 4; }, "give 3"},
        {"the drop zone does not count", [](DataSave& d) { d.useMission[1] = false; }, "give 1"},
        {"flag over nothing", [](DataSave& d) { d.pos[1] = {100, -0.5f, 50}; }, "no ground"},
        {"flag off the map", [](DataSave& d) { d.pos[1] = {2500, -0.5f, 50}; }, "outside the map"},
        {"short list", [](DataSave& d) { d.idMissionPointer.pop_back(); }, "idMissionPointer"},
        {"unknown template", [](DataSave& d) { d.nameObj[0] = "Ground_tiles"; }, "missing"},
    };
    for (const Case& c : cases) {
        DataSave d = good();
        c.spoil(d);
        const game::LevelSummary s = game::CheckLevelForRelease(d);
        ASSERT_FALSE(s.problems.empty()) << c.what;
        EXPECT_NE(s.problems.front().find(c.says), std::string::npos) << c.what << ": " << s.problems.front();
    }
}

// The sword in its stone is a deliverable: its blade, pulled out, counts in a drop zone like a piece of ore.
TEST_F(LevelCheck, ASwordInItsStoneCountsAsOneDelivery) {
    DataSave d;
    d.targetMission = 1;
    Add(d, "Ground_tile", {0, -1.01f, 10});
    Add(d, "Sword_in_stone", {0, -0.51f, 10});
    Add(d, "Drop_zone", {6, -0.51f, 10});
    d.useMission = {true};
    d.idMissionPointer = {2};
    d.dontDestroyWall = {false};
    const game::LevelSummary s = game::CheckLevelForRelease(d);
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
    EXPECT_EQ(s.deliverables, 1);
    EXPECT_EQ(s.countable, 1);
}

// A number beyond what a float holds once read as infinity: the level then wrote it out as null and the file
// no longer read. Such a number is refused with the list it stands in; every level that reads writes back whole.
TEST(LevelFile, NumbersBeyondAFloatAreRefusedAndEveryLevelReadWritesBack) {
    struct Case {
        const char* text;
        const char* list;  // named in the reason; empty: the text reads
    } cases[] = {
        {R"({"totalBlock":1,"pos":[{"x":1e39,"y":0,"z":0}]})", "pos"},
        {R"({"totalBlock":1,"scale":[{"x":1,"y":-1e300,"z":1}]})", "scale"},
        {R"({"radiusFly":[3.5, 1e40]})", "radiusFly"},
        {R"({"totalBlock":1,"pos":[{"x":3.4e38,"y":-3.4e38,"z":1e-45}],"radiusFly":[0.25]})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto level = DataSave::FromText(c.text, &error);
        if (*c.list) {
            EXPECT_FALSE(level);
            EXPECT_NE(error.find(c.list), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(level) << error;
        const std::string once = level->ToJson().dump();
        const auto back = DataSave::FromText(once, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->ToJson().dump(), once);
    }
}
