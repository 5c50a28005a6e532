// The machine file on its own: the name rule, the rounding of rotations, the document's exact layout, the
// lenient reader and the check a file passes before the machine on screen is given up for it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/persistence/MachineFile.h"
#include "game/persistence/SaveLoadData.h"

using namespace game;

namespace {

// Tests the machine file from its plain functions up to files on disk. Name rules and rounding
// come first, then writing and reading with ToJson and FromJson, then CheckMachine, which learns
// about templates through the Lookup callback. Reading and checking are separate steps: FromJson
// accepts lists of unequal length, and CheckMachine refuses them. Sample() supplies the sound
// machine that several tests start from or spoil. The last test uses the ReadyMade fixture to copy
// bought machines from a temporary resource folder into the data folder.
TEST(MachineNames, TheRuleTheReservedNamesAndTheReadyMadeNumbers) {
    struct Case {
        const char* name;
        bool filter, valid, reserved;
        // 0 stands for a name that is not a ready-made one, which is why the numbering starts at
        // 1.
        int readyMade;
    };
    // The number must be in plain form: M_07 and M_0 give 0, and so does M_99999999999, which does
    // not fit a 32-bit int. M_21 still has a number but is no longer reserved, as the reserved
    // range in this table ends at 20.
    const Case cases[] = {
        {"", true, false, false, 0},        // passes the filter, is never saved
        {"_a1", true, true, false, 0},      {"9x", true, true, false, 0},
        {"Car", true, true, false, 0},      {"a-b", false, false, false, 0},
        {"a b", false, false, false, 0},    {"Caf\xC3\xA9", false, false, false, 0},
        {"../x", false, false, false, 0},   {"M_\xEF\xBC\x93", false, false, false, 0},  // a fullwidth 3
        {"M_\xD9\xA3", false, false, false, 0},                                       // an Arabic-Indic 3
        {"M_7", true, true, true, 7},       {"M_20", true, true, true, 20},
        {"M_21", true, true, false, 21},    {"m_7", true, true, false, 0},
        {"M_07", true, true, false, 0},     {"M_0", true, true, false, 0},
        {"M_", true, true, false, 0},       {"M_1x", true, true, false, 0},
        {"M_99999999999", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MachineNames::FilterAccepts(c.name), c.filter);
        EXPECT_EQ(MachineNames::IsValid(c.name), c.valid);
        EXPECT_EQ(MachineNames::IsReserved(c.name), c.reserved);
        EXPECT_EQ(MachineNames::ReadyMadeNumber(c.name), c.readyMade);
    }
    // ReadyMadeName takes an index counted from 0, while the number in the name counts from 1, so
    // index 9 is M_10.
    EXPECT_EQ(MachineNames::ReadyMadeName(0), "M_1");
    EXPECT_EQ(MachineNames::ReadyMadeName(9), "M_10");
}

TEST(MachineFile, RotationsRoundToTwoDecimalsWithHalvesToEven) {
    // 0.125, 0.375 and 0.625 are exact in binary, so they are true halves: 12.5 goes to 12, 37.5
    // to 38 and 62.5 to 62. Rounding halves up would give 0.13 and 0.63. The -0.0 result compares
    // equal to 0.0, so its sign is not tested.
    const std::pair<float, float> cases[] = {{0.125f, 0.12f},     {0.375f, 0.38f},     {-0.125f, -0.12f},
                                             {0.7071068f, 0.71f}, {0.9238795f, 0.92f}, {0.3826834f, 0.38f},
                                             {1.0f, 1.0f},        {-0.0049f, -0.0f},   {0.625f, 0.62f}};
    for (auto [in, out] : cases) EXPECT_EQ(RoundRotation(in), out) << in;
}

// The smallest machine with both kinds of block: a core and one functional block. Its second
// rotation is already rounded, and 0.92² + 0.38² is 0.9908, so CheckMachine has to accept a
// quaternion that is not quite of unit length.
SaveArrVehicle Sample() {
    SaveArrVehicle m;
    m.totalBlock = 2;
    m.nameBlock = {"Cabin", "Motor_wheel"};
    m.pos = {{0, 0, 0}, {-0.5f, 0.25f, 1.1f}};
    m.rotX = {0, 0};
    m.rotY = {0, 0.92f};
    m.rotZ = {0, 0};
    m.rotW = {1, 0.38f};
    // reverse and blockSetting have one entry per functional block, not per block. Cabin has none,
    // so entry 0 belongs to Motor_wheel, which is block 1.
    m.reverse = {true};
    SaveLoadBlockSetting s;
    s.ButtonInput_1 = 1;
    s.ButtonInput_2 = 2;
    s.ButtonBool_1 = true;
    s.slider_1_value = 0.12f;
    m.blockSetting = {s};
    return m;
}

TEST(MachineFile, TheDocumentIsOneLineWithItsKeysInOrder) {
    const std::string text = Sample().ToJson();
    // Comparing the whole string fixes the key order, the missing whitespace and the number style:
    // whole floats keep a ".0", integers do not, and 1.1f is written as 1.1 without the digits of
    // its binary value.
    EXPECT_EQ(text,
              "{\"totalBlock\":2,\"nameBlock\":[\"Cabin\",\"Motor_wheel\"],"
              "\"pos\":[{\"x\":0.0,\"y\":0.0,\"z\":0.0},{\"x\":-0.5,\"y\":0.25,\"z\":1.1}],"
              "\"rotX\":[0.0,0.0],\"rotY\":[0.0,0.92],\"rotZ\":[0.0,0.0],\"rotW\":[1.0,0.38],\"reverse\":[true],"
              "\"blockSetting\":[{\"ButtonIdCell\":0,\"ButtonInput_1\":1,\"ButtonInput_2\":2,\"ButtonBool_1\":true,"
              "\"ButtonBool_2\":false,\"ButtonBool_3\":false,\"slider_1_value\":0.12,\"slider_2_value\":0.0,"
              "\"slider_3_value\":0.0}]}");
    // A machine without functional blocks still has both lists, empty.
    SaveArrVehicle plain;
    plain.totalBlock = 1;
    plain.nameBlock = {"Cabin"};
    plain.pos = {{0, 0, 0}};
    plain.rotX = plain.rotY = plain.rotZ = {0};
    plain.rotW = {1};
    EXPECT_NE(plain.ToJson().find("\"reverse\":[],\"blockSetting\":[]}"), std::string::npos);
}

TEST(MachineFile, WhatIsWrittenReadsBackTheSame) {
    SaveArrVehicle m = Sample();
    // A float can need nine significant digits to come back exactly. With six, 123456.79 would
    // return as 123457 and the comparison below would fail.
    m.pos[1] = {1.0f / 3.0f, 123456.79f, -7.1e-5f};  // floats without a short decimal form
    m.blockSetting[0].slider_3_value = 2.0f / 3.0f;
    const auto back = SaveArrVehicle::FromJson(m.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);
}

TEST(MachineFile, TheReaderTakesAnyNumberStyleAndAbsentKeys) {
    std::string error;
    // One document mixes the liberties the reader allows: keys in another order, an unknown key,
    // whole numbers for floats, 5.0 for an integer and an exponent. Absent coordinates become 0,
    // so {"y":2e0} reads as (0, 2, 0).
    auto m = SaveArrVehicle::FromJson(
        R"({"blockSetting":[{"slider_1_value":1,"ButtonInput_1":5.0}],"totalBlock":1.0,"pos":[{"y":2e0}],
            "rotW":[1],"extra":{"a":[1,2]}})",
        &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->totalBlock, 1);
    // totalBlock says 1 and there is no name, yet the reader accepts it; matching the counts is
    // left to CheckMachine.
    EXPECT_TRUE(m->nameBlock.empty());
    ASSERT_EQ(m->pos.size(), 1u);
    EXPECT_EQ(m->pos[0], engine::Vec3(0, 2, 0));
    ASSERT_EQ(m->blockSetting.size(), 1u);
    EXPECT_EQ(m->blockSetting[0].ButtonInput_1, 5);
    EXPECT_EQ(m->blockSetting[0].slider_1_value, 1.0f);
    EXPECT_FALSE(m->blockSetting[0].ButtonBool_1);
    EXPECT_TRUE(m->reverse.empty());
}

TEST(MachineFile, TheReaderRefusesWhatIsNoMachineDocument) {
    // These are wrong in type or range, not merely incomplete. 5.0 passes for an integer but 1.5
    // does not, 3000000000 exceeds the int limit of 2147483647, and 1 is not taken for true.
    const char* cases[] = {
        "",
        "{\"totalBlock\":2,\"nameBlock\":[\"Cabin\",\"Motor_wh",  // truncated
        "[1,2]",
        "{\"totalBlock\":1.5}",
        "{\"totalBlock\":3000000000}",
        "{\"nameBlock\":\"Cabin\"}",
        "{\"nameBlock\":[\"Cabin\",7]}",
        "{\"pos\":[[0,0,0]]}",
        "{\"pos\":[{\"x\":\"1\"}]}",
        "{\"rotX\":[null]}",
        "{\"reverse\":[1]}",
        "{\"blockSetting\":[{\"ButtonBool_1\":1}]}",
        "{\"blockSetting\":[{\"ButtonIdCell\":0.5}]}",
        "{\"blockSetting\":[7]}",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(SaveArrVehicle::FromJson(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Templates as the check sees them: Cabin and wheels and blocks exist, "Ground" exists but is no block.
BlockTemplateInfo Lookup(const std::string& name) {
    // In order, the flags say that the template exists, that it is a block, and that it needs an
    // entry in reverse and blockSetting.
    static const std::map<std::string, BlockTemplateInfo> known = {
        {"Cabin", {true, true, false}},
        {"Motor_wheel", {true, true, true}},
        {"Wooden_block", {true, true, false}},
        {"Ground", {true, false, false}},
    };
    auto it = known.find(name);
    // An unknown name yields the default info, which the check must report as a Block fault, as
    // with Rocket_car.
    return it == known.end() ? BlockTemplateInfo{} : it->second;
}

TEST(MachineFile, TheCheckRefusesEveryFileThatCannotBeRebuilt) {
    using K = MachineFault::Kind;
    // The untouched sample has to pass first; otherwise a case below could be refused for a fault
    // it did not introduce.
    EXPECT_FALSE(CheckMachine(Sample(), Lookup)) << "the sample is sound";
    struct Case {
        const char* what;
        std::function<void(SaveArrVehicle&)> spoil;
        K kind;
    };
    // NaN compares false with every number, so a test such as value > limit would not catch it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case spoils a fresh sample. The one with too many blocks leaves the lists at two
    // entries and still expects Number, so the block limit has to be tested before the list
    // lengths.
    const Case cases[] = {
        {"no block at all", [](SaveArrVehicle& m) { m = SaveArrVehicle{}; }, K::Lists},
        {"a short pos", [](SaveArrVehicle& m) { m.pos.pop_back(); }, K::Lists},
        {"a long nameBlock", [](SaveArrVehicle& m) { m.nameBlock.push_back("Wooden_block"); }, K::Lists},
        {"a short rotW", [](SaveArrVehicle& m) { m.rotW.pop_back(); }, K::Lists},
        {"reverse and blockSetting apart", [](SaveArrVehicle& m) { m.reverse.push_back(false); }, K::Lists},
        {"settings for a block that has none",
         [](SaveArrVehicle& m) { m.nameBlock[1] = "Wooden_block"; }, K::Lists},
        {"a functional block without settings",
         [](SaveArrVehicle& m) {
             // Both lists are emptied so that they still agree with each other; what remains wrong
             // is that Motor_wheel has no settings.
             m.reverse.clear();
             m.blockSetting.clear();
         },
         K::Lists},
        {"too many blocks", [](SaveArrVehicle& m) { m.totalBlock = MachineLimits::kMaxBlocks + 1; }, K::Number},
        {"a far position", [](SaveArrVehicle& m) { m.pos[1].x = 1e30f; }, K::Number},
        {"an endless position", [](SaveArrVehicle& m) { m.pos[0].y = -std::numeric_limits<float>::infinity(); },
         K::Number},
        {"a rotation of nothing",
         [](SaveArrVehicle& m) { m.rotX[1] = m.rotY[1] = m.rotZ[1] = m.rotW[1] = 0; }, K::Number},
        {"a rotation component of 3", [](SaveArrVehicle& m) { m.rotX[0] = 3; }, K::Number},
        {"control set 4", [](SaveArrVehicle& m) { m.blockSetting[0].ButtonIdCell = 4; }, K::Number},
        {"control set -1", [](SaveArrVehicle& m) { m.blockSetting[0].ButtonIdCell = -1; }, K::Number},
        {"button 9", [](SaveArrVehicle& m) { m.blockSetting[0].ButtonInput_2 = 9; }, K::Number},
        {"a slider of 1e7", [](SaveArrVehicle& m) { m.blockSetting[0].slider_2_value = 1e7f; }, K::Number},
        {"a slider of NaN", [nan](SaveArrVehicle& m) { m.blockSetting[0].slider_1_value = nan; }, K::Number},
        {"an unknown template", [](SaveArrVehicle& m) { m.nameBlock[1] = "Rocket_car"; }, K::Block},
        {"a template that is no block", [](SaveArrVehicle& m) { m.nameBlock[1] = "Ground"; }, K::Block},
        {"a path up", [](SaveArrVehicle& m) { m.nameBlock[1] = "../x"; }, K::Block},
        {"a path down", [](SaveArrVehicle& m) { m.nameBlock[1] = "Sub/Motor_wheel"; }, K::Block},
        {"a backslash", [](SaveArrVehicle& m) { m.nameBlock[1] = "..\\Motor_wheel"; }, K::Block},
        {"dots inside", [](SaveArrVehicle& m) { m.nameBlock[1] = "Motor..wheel"; }, K::Block},
        {"an empty name", [](SaveArrVehicle& m) { m.nameBlock[1] = ""; }, K::Block},
        {"a path for the core", [](SaveArrVehicle& m) { m.nameBlock[0] = "../../etc/passwd"; }, K::Block},
    };
    for (const Case& c : cases) {
        SaveArrVehicle m = Sample();
        c.spoil(m);
        const auto fault = CheckMachine(m, Lookup);
        // This must be an ASSERT, because the lines after it dereference fault.
        ASSERT_TRUE(fault) << c.what;
        EXPECT_EQ(fault->kind, c.kind) << c.what << ": " << fault->detail;
        EXPECT_FALSE(fault->detail.empty()) << c.what;
    }
    // The core's entry is never spawned: any plain name will do.
    SaveArrVehicle m = Sample();
    // Old_cabin is unknown to Lookup and still passes, while the path in the last case above is
    // refused in the same position. The core's name is checked for its form, not for its
    // existence.
    m.nameBlock[0] = "Old_cabin";
    EXPECT_FALSE(CheckMachine(m, Lookup));
}

TEST(MachineFile, TheFixtureIsASoundMachineFile) {
    std::ifstream in(RIGSMITH_PERSISTENCE_FIXTURES "/Car.json");
    std::stringstream ss;
    // If the fixture cannot be opened, nothing is copied and the text stays empty, which the
    // reader refuses, so the test fails at the ASSERT.
    ss << in.rdbuf();
    std::string error;
    const auto m = SaveArrVehicle::FromJson(ss.str(), &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->totalBlock, 4);
    EXPECT_EQ(m->reverse, (std::vector<bool>{true, false}));
    EXPECT_EQ(m->blockSetting[1].slider_3_value, 40.0f);
}

}  // namespace

// Bought ready-made machines are copied into the machine folder at start, found by their names.
namespace {
// Gives SaveLoadData two temporary sides: a resource folder standing in for the shop and a data
// folder for the player's machines. Shop writes to the first and Blocks reads from the second. The
// process id in the folder name keeps test processes running at the same time apart.
struct ReadyMade : ::testing::Test {
    void SetUp() override {
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        engine::DataFolder::UseTemporary();
        res = std::filesystem::path(::testing::TempDir()) / ("rigsmith_ready_made_" + std::to_string(::getpid()));
        std::filesystem::remove_all(res);
        std::filesystem::create_directories(res / "ShopMechanism/saveJson");
        engine::Resources::SetRoot(res.string());
    }
    void TearDown() override {
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        // The root is process-wide, so it goes back to the default before the folder it points to
        // is removed.
        engine::Resources::SetRoot(engine::Resources::DefaultRoot());
        std::filesystem::remove_all(res);
    }
    // Only the block count is set and the lists stay empty. The count serves as a mark that shows
    // which shop file a copy came from.
    void Shop(const std::string& name, int blocks) {
        SaveArrVehicle m;
        m.totalBlock = blocks;
        std::ofstream(res / "ShopMechanism/saveJson" / (name + ".json")) << m.ToJson();
    }
    // -1 means that no machine of that name could be loaded, so it cannot be mistaken for one of
    // the counts used here.
    static int Blocks(const std::string& name) {
        auto m = SaveLoadData::LoadArrData(name);
        return m ? m->totalBlock : -1;
    }
    std::filesystem::path res;
};
}  // namespace

TEST_F(ReadyMade, BoughtMachinesAreCopiedInByNameOnceTheirFileIsMissing) {
    // Three machines; byte order lists M_1, M_10, M_2, so position 1 is not machine 2.
    Shop("M_1", 11);
    Shop("M_2", 12);
    Shop("M_10", 20);
    // BuyMech counts from 0: these three calls buy M_1, M_2 and M_3. M_10 would be index 9 and is
    // not bought.
    PlayerPrefsSafe::SetInt(keys::BuyMech(0), 1);
    PlayerPrefsSafe::SetInt(keys::BuyMech(1), 1);
    PlayerPrefsSafe::SetInt(keys::BuyMech(2), 1);  // machine 3 has no resource
    SaveArrVehicle kept;
    // 99 differs from the 11 in the shop's M_1, so an overwritten file would show.
    kept.totalBlock = 99;
    ASSERT_TRUE(SaveLoadData::SaveArrData(kept, "M_1"));

    auto* data = engine::GameObject::Create("root")->AddComponent<SaveLoadData>();
    engine::LogCapture log;
    data->LoadPurchasedMechanisms();
    EXPECT_EQ(data->countShopMech, 10) << "the shop reaches its highest machine number, gaps and all";
    EXPECT_EQ(Blocks("M_1"), 99) << "an existing file is kept";
    // Picking the file by its position in the listing would take M_10 for index 1 and give 20
    // here.
    EXPECT_EQ(Blocks("M_2"), 12) << "machine 2 is M_2";
    EXPECT_FALSE(SaveLoadData::FileExists("M_10"));
    EXPECT_FALSE(SaveLoadData::FileExists("M_3"));
    EXPECT_TRUE(log.Contains("M_3")) << "the missing resource is named in the log";
    EXPECT_EQ(SaveLoadData::ListMachines(), (std::vector<std::string>{"M_1", "M_2"}));
}
