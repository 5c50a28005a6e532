// The state dump that scripted runs write for scenario checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/app/StateDump.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"

using namespace engine;

namespace {

// Gives the dump one plain value and two handles to write, one to an object and one to another
// component. The keys passed in Reflect are the names the tests look up under "fields". A number
// appears as itself, an object as "@" plus its path, and a component as that path plus a colon and
// its type name.
class Gauge final : public Component {
    RIGSMITH_COMPONENT(Gauge)
public:
    int level = 3;
    Ref<GameObject> target;
    Ref<Gauge> peer;
    void Reflect(Reflector& r) override { r("level", level)("target", target)("peer", peer); }
};

class StateDumpTest : public ::testing::Test {
protected:
    // Runtime, clock, input and sections are shared by the whole process. The frame number of 1
    // and the exact object counts below hold only from a clean start.
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Input::Reset();
        StateDump::ClearSections();
    }
    void TearDown() override {
        StateDump::ClearSections();
        Runtime::Get().Shutdown();
    }
};

TEST_F(StateDumpTest, ObjectsWithPathsPosesAndReflectedFields) {
    GameObject* root = GameObject::Create("Machine");
    // Wheel is created before Spare, which fixes their places in the dump at 1 and 2.
    GameObject* wheel = GameObject::Create("Wheel", root->transform());
    GameObject* hidden = GameObject::Create("Spare", root->transform());
    hidden->SetActive(false);
    wheel->SetLayer(9);
    wheel->transform()->SetLocalPosition({1, 2, 3});
    wheel->transform()->SetLocalEulerAngles({0, 90, 0});
    Gauge* g = wheel->AddComponent<Gauge>();
    g->level = 7;
    g->target = hidden;
    g->peer = root->AddComponent<Gauge>();
    // Input is injected before the frame runs, so that this single frame takes it in and the dump
    // shows it.
    Input::InjectKey(KeyCode::D, true);
    Input::InjectPointer(PointerAction::Move, {5, 6});
    Runtime::Get().Frame(1.0f / 60.0f);

    Json d = StateDump::Build();
    EXPECT_EQ(d["frame"], 1);
    EXPECT_EQ(d["input"]["keysHeld"], Json::array({"D"}));
    EXPECT_EQ(d["input"]["mousePosition"], Json::array({5.0, 6.0}));
    const Json& objs = d["objects"];
    ASSERT_EQ(objs.size(), 3u);  // depth first, children in order, inactive ones included
    EXPECT_EQ(objs[0]["path"], "Machine");
    EXPECT_EQ(objs[1]["path"], "Machine/Wheel");
    EXPECT_EQ(objs[2]["path"], "Machine/Spare");
    EXPECT_EQ(objs[2]["active"], false);
    EXPECT_EQ(objs[1]["layer"], 9);
    EXPECT_EQ(objs[1]["position"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_NEAR(objs[1]["rotation"][1].get<double>(), 90.0, 1e-3);
    const Json& c = objs[1]["components"][0];
    EXPECT_EQ(c["type"], "Gauge");
    EXPECT_EQ(c["enabled"], true);
    EXPECT_EQ(c["fields"]["level"], 7);
    EXPECT_EQ(c["fields"]["target"], "@Machine/Spare");
    EXPECT_EQ(c["fields"]["peer"], "@Machine:Gauge");

    // Spare came after Wheel, so Wheel keeps index 1 once Spare is gone. The field stays in the
    // dump as null instead of naming a dead path.
    Destroy(hidden);
    Runtime::Get().Frame(1.0f / 60.0f);
    EXPECT_TRUE(StateDump::Build()["objects"][1]["components"][0]["fields"]["target"].is_null());  // dead handle
}

TEST_F(StateDumpTest, SectionsAreAddedReplacedRemovedAndIsolated) {
    StateDump::AddSection("coins", [] { return Json(10); });
    StateDump::AddSection("coins", [] { return Json(25); });  // same name replaces
    StateDump::AddSection("level", [] { return Json{{"index", 3}}; });
    StateDump::AddSection("broken", []() -> Json { throw std::runtime_error("no machine"); });
    // Must exist before Build, which runs the section callbacks. The throwing one costs only its
    // own entry: its message is logged, its value is null, and the other sections are still
    // written.
    LogCapture log;
    Json d = StateDump::Build();
    EXPECT_EQ(d["sections"]["coins"], 25);
    EXPECT_EQ(d["sections"]["level"]["index"], 3);
    EXPECT_TRUE(d["sections"]["broken"].is_null());
    EXPECT_TRUE(log.Contains("no machine"));
    StateDump::RemoveSection("level");
    EXPECT_FALSE(StateDump::Build()["sections"].contains("level"));
}

TEST_F(StateDumpTest, WriteReplacesTheFileWhole) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(::testing::TempDir()) / "statedump_test" / "nested";
    // Removes the parent too, so Write has to make both folder levels.
    fs::remove_all(dir.parent_path());
    fs::path file = dir / "state.json";
    GameObject::Create("A");
    ASSERT_TRUE(StateDump::Write(file.string()));  // the folder is made
    std::ifstream in(file);
    // With exceptions off, a malformed file gives a discarded value, which the next line turns
    // into a plain test failure.
    Json d = Json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["objects"][0]["path"], "A");
    GameObject::Create("B");
    ASSERT_TRUE(StateDump::Write(file.string()));
    std::ifstream again(file);
    // Text appended to the first dump would be two JSON documents in a row, and this parse would
    // throw.
    EXPECT_EQ(Json::parse(again)["objects"].size(), 2u);
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary left behind
    fs::remove_all(dir.parent_path());
}

}  // namespace
