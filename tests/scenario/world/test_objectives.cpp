// Level files, objective points and the results panel in the "Map" scene, headless, with the real templates and
// buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/GameObject.h"
#include "game/world/LevelData.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/world/MissionChecker.h"
#include "game/world/TaskText.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::Vec3;

namespace {

// Returns the whole file as text. A file that cannot be opened gives an empty string, which the
// save test checks for before it parses the result.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Adds readers for what the player would see or own, and two ways of making progress: Drop leaves
// it to physics and the triggers, while Complete reports the events to the panel directly and so
// needs no machine.
class World : public LevelScene {
protected:
    int Coins() const { return PlayerPrefsSafe::GetInt(std::string(keys::plCoins)); }
    // The child index is the text's place in the panel: 1 holds the mission title, 2 the reward, 4
    // the best time. Reordering the panel's children breaks these tests.
    std::string PanelText(int child) const {
        return ui()->PanelCompleteLevel->transform()->GetChild(child)->gameObject()->GetComponent<engine::Text>()->text;
    }
    // Null when there is no such object or it has no Button, so that a test can assert on it
    // before pressing.
    static engine::Button* ButtonNamed(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        return go ? go->GetComponent<engine::Button>() : nullptr;
    }
    // The level's objects by name, for comparing before and after.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < levelParent()->childCount(); ++i) {
            GameObject* go = levelParent()->GetChild(i)->gameObject();
            // An object waiting to be destroyed can still hang under the level parent; counting it
            // would mix the replaced level with the new one.
            if (!go->IsMarkedForDestroy()) out.push_back(go->name);
        }
        return out;
    }
    // A loose box on `layer`, named `name`, dropped from above `at` so that it falls through what stands there.
    GameObject* Drop(const std::string& name, int layer, const Vec3& at) {
        GameObject* go = GameObject::Create(name);
        // The tests use layer 14 for ore and 9 for machine blocks; the objective points treat the
        // two differently.
        go->SetLayer(layer);
        go->transform()->SetPosition(at + Vec3(0, 3, 0));
        go->AddComponent<engine::BoxCollider>()->size = Vec3(0.8f);
        go->AddComponent<engine::Rigidbody>();
        return go;
    }
    // One completion of level 0 with the timer showing `seconds`, as the objective points would finish it.
    void Complete(float seconds) {
        // The win sets this flag, so it is cleared to let the same level be won several times in a
        // row without playing it again.
        building()->missionComplete = false;
        building()->timeMission = seconds;
        mission()->SetBeamCountCur(0);
        // The win comes when the count equals the total, so the count starts from 0 and exactly as
        // many events follow as the level asks for: with a total of 3, the third call opens the
        // panel.
        for (int i = 0; i < mission()->GetBeamCount(); ++i) ui()->SetBeem();
        ASSERT_TRUE(ResultsShown());
    }
};

}  // namespace

// Loading must be all or nothing: names, their order and the total are compared with those of
// level 0 after each refused file.
TEST_F(World, AFileThatCannotBePlacedLeavesTheMapAsItWas) {
    const std::string point = "[\"Point_move\"]";
    // Each file fails in its own way: 902 is not valid JSON, 903 lacks the checker's entries, 904
    // has a good object before an unknown one, so a half-placed level would show, 905 promises two
    // blocks but names one, and 906 has a word where a number belongs.
    WithLevels({
        {"Level_902", "{\"totalBlock\": 1, \"nameObj\": [\"Rock\"],"},  // cut short
        {"Level_903", LevelText(1, {{"Point_move", 0, 20}}, "")},     // no entry for the point's checker
        {"Level_904", LevelText(1, {{"Rock", 0, 20}, {"No_such_object", 0, 30}}, "")},
        {"Level_905", "{\"totalBlock\": 2, \"targetMission\": 1, \"nameObj\": [\"Rock\"]}"},
        {"Level_906", "{\"totalBlock\": \"two\"}"},
    });
    StartMap("campaign", 0);
    Frames(2);
    const std::vector<std::string> before = Names();
    ASSERT_FALSE(before.empty());
    const int total = mission()->GetBeamCount();
    // 25 is the only number here without a file written above. Level 0 stays placed throughout, so
    // every pass compares with the same state.
    for (int level : {25, 902, 903, 904, 905, 906}) {
        SCOPED_TRACE(level);
        // Made anew for each level, so the count below covers this load alone.
        engine::LogCapture log;
        mission()->LoadLevel(level);
        Frames(1);
        EXPECT_EQ(Names(), before);
        EXPECT_EQ(mission()->GetBeamCount(), total);
        EXPECT_EQ(log.Count(), 1u) << "one line says why";
    }
}

TEST_F(World, TheTypedNameLoadsOnlyLevelNames) {
    StartMap("campaign", 0);
    Frames(2);
    const std::vector<std::string> before = Names();
    // A path out of the folder, a name without its number, a path hidden behind a good beginning
    // and a wrong capital must all be refused, not only names whose file is absent.
    for (const char* name : {"../Blocks/Cabin", "Level_", "Level_3/../Level_1", "level_3", ""}) {
        engine::LogCapture log;
        mission()->SetNameLevel(name);
        // kTypedName makes LoadLevel use the name given to SetNameLevel instead of a number, so
        // the name has to be set first.
        mission()->LoadLevel(Mission::kTypedName);
        Frames(1);
        EXPECT_EQ(Names(), before) << name;
        EXPECT_EQ(log.Count(), 1u) << name;
    }
    // Loading accepts the name with its extension; saving refuses it, as the designer's save test
    // shows.
    mission()->SetNameLevel("Level_3.json");
    mission()->LoadLevel(Mission::kTypedName);
    Frames(1);
    EXPECT_EQ(static_cast<int>(Names().size()), mission()->dataSaveObj.totalBlock);
    EXPECT_EQ(mission()->dataSaveObj.nameObj, Names());
    EXPECT_EQ(mission()->GetBeamCount(), 2) << "level 3's two pieces of ore";
}

TEST_F(World, EmptyAndUnwinnableLevels) {
    // The first argument of LevelText is the target: 910 asks for two events and has no objects,
    // 911 asks for none and has a point that counts.
    WithLevels({{"Level_910", LevelText(2, {}, "")}, {"Level_911", LevelText(0, {{"Point_move", 0, 20}},
                                                                             ",\"useMission\":[true],\"idMissionPointer\":[0]")}});
    StartMap("campaign", 0);
    Frames(2);
    mission()->LoadLevel(910);
    Frames(1);
    // An empty list of objects is a valid level: it replaces level 0 instead of being refused like
    // a broken file.
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(mission()->GetBeamCount(), 2);
    EXPECT_EQ(ui()->TextNumTask->text, "0/2");

    // Starts after 910 has loaded, so the message looked for below can only come from 911.
    engine::LogCapture log;
    mission()->LoadLevel(911);
    Frames(1);
    EXPECT_EQ(Names().size(), 1u) << "placed, so it can be seen and fixed";
    EXPECT_TRUE(log.Contains("never be completed"));
    ui()->SetBeem();
    EXPECT_FALSE(ResultsShown()) << "a count of 1 never equals a total of 0";
}

TEST_F(World, EachComponentListKeepsItsOwnIndex) {
    // Checker, caption, checker, caption: the checkers take entries 0 and 1 of their lists, the captions 0 and 1
    // of theirs.
    WithLevels({{"Level_920", LevelText(1, {{"Point_move", 0, 20}, {"Task_text", 0, 22}, {"Drop_zone", 8, 20},
                                           {"Task_text", 8, 22}},
                                        ",\"useMission\":[true,false],\"idMissionPointer\":[0,2],\"idTask\":[4,2]")}});
    StartMap("campaign", 920);
    Frames(2);
    ASSERT_EQ(Names().size(), 4u);
    auto* point = LevelObject("Point_move")->GetComponent<MissionChecker>();
    auto* zone = LevelObject("Drop_zone")->GetComponent<MissionChecker>();
    // Drop_zone is the third object but the second checker. Read by object index it would look for
    // entry 2 in lists of two; by its own index it gets entry 1, which is false and 2, the
    // discharge point.
    EXPECT_TRUE(point->useMission);
    EXPECT_EQ(point->TypePoint, typePoint::PointMove);
    EXPECT_FALSE(zone->useMission);
    EXPECT_EQ(zone->TypePoint, typePoint::DischargePoint);
    // The captions count separately in the same way: entry 0 of idTask is 4, DriveThrough, and
    // entry 1 is 2, DeliverOre.
    EXPECT_EQ(LevelObject("Task_text", 0)->GetComponent<TaskText>()->typeTask, TypeTask::DriveThrough);
    EXPECT_EQ(LevelObject("Task_text", 1)->GetComponent<TaskText>()->typeTask, TypeTask::DeliverOre);
    EXPECT_EQ(mission()->listTaskText.size(), 2u);
    EXPECT_EQ(CaptionOf(LevelObject("Task_text", 1)), "Deliver the ore here");
    // Play hides the captions; leaving play shows them again.
    PressPlay();
    EXPECT_FALSE(LevelObject("Task_text")->activeSelf());
    PressSpace();
    EXPECT_TRUE(LevelObject("Task_text")->activeSelf());
}

TEST_F(World, ADesignersSaveWritesTheLevelBackUnderALevelNameOnly) {
    WithLevels({});
    StartMap("campaign", 3);
    Frames(2);
    // Must be set before the first save, so that the files land in the test's own folder, where
    // Level_3.json is read from as well.
    mission()->saveFolder = levelsDir;
    for (const char* bad : {"../Level_7", "Level_7.json", "Notes", ""}) {
        engine::LogCapture log;
        mission()->SetNameLevel(bad);
        mission()->SaveLevel();
        EXPECT_EQ(log.Count(), 1u) << bad;
    }
    // This is where "../Level_7" would have ended up if the name had been joined to the folder
    // unchecked.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(levelsDir).parent_path() / "Level_7.json"));
    mission()->SetNameLevel("Level_950");
    mission()->SaveLevel();
    const std::string saved = ReadFile(levelsDir + "/Level_950.json");
    ASSERT_FALSE(saved.empty());
    // The ordered variant keeps the keys as they stand in the file; plain nlohmann::json sorts
    // them, and the check of the first key would say nothing about the file.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(saved);
    const nlohmann::ordered_json original = nlohmann::ordered_json::parse(ReadFile(levelsDir + "/Level_3.json"));
    EXPECT_EQ(j["nameObj"], original["nameObj"]) << "placed objects carry their template names";
    EXPECT_EQ(j["targetMission"], 2) << "the total of counting objective objects stands in for an empty field";
    EXPECT_EQ(j["useMission"], original["useMission"]);
    EXPECT_EQ(j["idTask"], original["idTask"]);
    EXPECT_EQ(j.begin().key(), "totalBlock") << "the keys in file order";
    for (const auto& f : std::filesystem::directory_iterator(levelsDir))
        EXPECT_EQ(f.path().extension(), ".json") << "no temporary left behind: " << f.path();
    // And it loads back as the same level.
    mission()->LoadLevel(950);
    Frames(1);
    EXPECT_EQ(Names(), original["nameObj"].get<std::vector<std::string>>());
}

TEST_F(World, LeavingPlayPutsBackDeliveredOreAndTheObjectsTheRecordDoesNotKnowStay) {
    StartMap("campaign", 3);
    Frames(2);
    GameObject* ore = LevelObject("Iron_ore");
    GameObject* zone = LevelObject("Drop_zone");
    ASSERT_TRUE(ore && zone);
    const Vec3 start = ore->transform()->position();
    // Something a designer added: no entry in the record, so the reset leaves it where it is.
    GameObject* extra = GameObject::Create("Rock_added");
    // Under the level parent it belongs to the placed level, yet the record has no entry for it.
    extra->transform()->SetParent(levelParent(), false);
    extra->transform()->SetPosition(Vec3(30, 0, 30));

    // The second run shows that the reset is complete: ore put back without its collider or with a
    // frozen body could not be delivered again in the same way.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        PressPlay();
        // Set down just above the zone while playing, so the ore falls in by itself and no machine
        // is needed.
        ore->transform()->SetPosition(zone->transform()->position() + Vec3(0, 1.5f, 0));
        Seconds(1.0f);
        EXPECT_FALSE(ore->activeSelf()) << "the drop zone took it";
        EXPECT_EQ(mission()->GetBeamCountCur(), 1);
        PressSpace();
        Frames(1);
        EXPECT_TRUE(ore->activeSelf());
        EXPECT_TRUE(ore->GetComponent<engine::Collider>()->enabled());
        EXPECT_FALSE(ore->GetComponent<engine::Rigidbody>()->isKinematic);
        EXPECT_LT(engine::Distance(ore->transform()->position(), start), 1e-3f);
        EXPECT_EQ(mission()->GetBeamCountCur(), 0);
        EXPECT_EQ(ui()->TextNumTask->text, "0/2");
        EXPECT_EQ(extra->transform()->position(), Vec3(30, 0, 30));
    }
}

TEST_F(World, ObjectivePointsCountWhatTheirKindTakes) {
    // The target of 9 keeps the level from being won midway: the flag gives 1, the two deliveries
    // 2 and the reported events 4, which makes 7.
    WithLevels({{"Level_930", LevelText(9, {{"Point_move", 0, 20}, {"Drop_zone", 10, 20}, {"Point_move", -10, 20}},
                                        ",\"useMission\":[true,true,false],\"idMissionPointer\":[0,2,0]")}});
    StartMap("campaign", 930);
    Frames(2);
    PressPlay();
    GameObject* point = LevelObject("Point_move", 0);
    // The second Point_move in the file, whose useMission entry is false.
    GameObject* closed = LevelObject("Point_move", 1);
    GameObject* zone = LevelObject("Drop_zone");
    auto count = [&] { return mission()->GetBeamCountCur(); };
    const Vec3 p = point->transform()->position(), z = zone->transform()->position();

    // Ore on the flag, a machine block in the drop zone: nothing.
    Drop("Iron_ore", 14, p);
    Drop("Machine_block", 9, z);
    Seconds(1.5f);
    EXPECT_EQ(count(), 0);
    // Three machine blocks into the flag at once: one event, and its marker goes out.
    for (float dx : {-0.9f, 0.0f, 0.9f}) Drop("Machine_block", 9, p + Vec3(dx, 0, 0));
    // The boxes are 0.8 wide and 0.9 apart, so they start without touching and reach the flag
    // together.
    Seconds(1.5f);
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(point->GetComponent<engine::MeshRenderer>()->enabled());
    // The point that does not count: never counts, keeps its marker.
    Drop("Machine_block", 9, closed->transform()->position());
    Seconds(1.5f);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(closed->GetComponent<engine::MeshRenderer>()->enabled());
    // Only the exact names are delivered, each once.
    for (const char* name : {"iron_ore", "Iron_ore (1)", "Wood_ore", "swords"}) Drop(name, 14, z);
    // These fall on the same layer as real ore, so only the name can be what turns them away.
    Seconds(1.5f);
    EXPECT_EQ(count(), 1);
    GameObject* a = Drop("Iron_ore", 14, z + Vec3(-1, 0, 0));
    GameObject* b = Drop("wood_ore", 14, z + Vec3(1, 0, 0));
    Seconds(1.5f);
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());

    // The one entry point for the other kinds of event.
    point->GetComponent<MissionChecker>()->TypePoint = typePoint::Destroy;
    zone->GetComponent<MissionChecker>()->TypePoint = typePoint::Rotate;
    // A source and an event with the expected answer. A Destroy point takes destroyed, blown up
    // and pulled, but not rotated; a Rotate point takes rotated only. The last two rows are
    // refused because the point does not count and because the ore has no checker.
    struct Case {
        GameObject* source;
        ObjectiveEvent event;
        bool counts;
    };
    for (const Case& c : {Case{point, ObjectiveEvent::Destroyed, true}, Case{point, ObjectiveEvent::BlownUp, true},
                          Case{point, ObjectiveEvent::Pulled, true}, Case{point, ObjectiveEvent::Rotated, false},
                          Case{zone, ObjectiveEvent::Rotated, true}, Case{zone, ObjectiveEvent::Destroyed, false},
                          Case{closed, ObjectiveEvent::Destroyed, false}, Case{a, ObjectiveEvent::Destroyed, false}}) {
        const int before = count();
        // The return value and the counter must agree: true goes with exactly one more event,
        // false with none.
        EXPECT_EQ(MissionChecker::Report(c.source, c.event), c.counts);
        EXPECT_EQ(count(), before + (c.counts ? 1 : 0));
    }
}

TEST_F(World, TheCounterAndTheResultsPanel) {
    StartMap("campaign", 0);
    Frames(2);
    // Forced to 3 so that the fractions do not depend on level 0's own total; Complete reads the
    // same value further down.
    mission()->beamCountTotal = 3;
    ui()->SetBeem();
    EXPECT_NEAR(ui()->ProgresLevelFill->fillAmount, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(ui()->TextNumTask->text, "1/3");
    ui()->SetBeem();
    EXPECT_FALSE(ResultsShown());
    ui()->SetBeem();
    EXPECT_TRUE(ResultsShown());
    EXPECT_TRUE(building()->missionComplete) << "the timer stops";
    ui()->SetBeem();
    EXPECT_EQ(ui()->TextNumTask->text, "4/3") << "later events count on without a second win";
    EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::LvlComplete(0)), 1);

    // Completions in a row: reward, best time shown as it stood, the stored best.
    struct Row {
        float time;
        const char* reward;
        const char* best;
        float stored;
    };
    // Wipes what the win above stored, so that the first row is a first completion with no best
    // time.
    PlayerPrefsSafe::SetInt(keys::LvlComplete(0), 0);
    engine::PlayerPrefs::SetFloat(keys::TimeLvel(0), 0);
    const int coins0 = Coins();
    int paid = 0;
    // The reward drops by one with each earlier completion: 10, 9, 8. The panel shows the best
    // time from before the run: the third row still reads 01:15, from 75.4 s, although 60 s is
    // stored by then. The slower 80 s leaves the record alone.
    for (const Row& r : {Row{75.4f, "10", "Best time: --:--", 75.4f}, Row{80.0f, "9", "Best time: 01:15", 75.4f},
                         Row{60.0f, "8", "Best time: 01:15", 60.0f}}) {
        SCOPED_TRACE(r.time);
        Complete(r.time);
        // The title counts from 1 while the levels count from 0.
        EXPECT_EQ(PanelText(1), "Mission - 1");
        EXPECT_EQ(PanelText(2), r.reward);
        EXPECT_EQ(ui()->text2XCoins->text, std::to_string(2 * std::stoi(r.reward)));
        EXPECT_EQ(PanelText(4), r.best);
        EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(keys::TimeLvel(0)), r.stored);
        paid += std::stoi(r.reward);
        EXPECT_EQ(Coins(), coins0 + paid);
    }
    EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::LvlComplete(0)), 3);
    // The eleventh completion pays 1; a record of an hour less a second reads 59:59 and any run beats it.
    PlayerPrefsSafe::SetInt(keys::LvlComplete(0), 10);
    // Ten earlier completions would bring the reward down to 0, but it stops at 1. 3599 s is 59
    // minutes and 59 seconds.
    engine::PlayerPrefs::SetFloat(keys::TimeLvel(0), 3599);
    Complete(3598);
    EXPECT_EQ(PanelText(2), "1");
    EXPECT_EQ(PanelText(4), "Best time: 59:59");
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(keys::TimeLvel(0)), 3598);
    EXPECT_EQ(UIgame::BestTimeText(75.4f), "01:15");
}

TEST_F(World, DoubleCoinsPayOncePerVideoAskedFor) {
    StartMap("campaign", 0);
    Frames(2);
    const int coins0 = Coins();
    Complete(30);
    EXPECT_EQ(Coins(), coins0 + 10);
    ui()->SuccessfullyShowAds();
    EXPECT_EQ(Coins(), coins0 + 10) << "no video was asked for";
    engine::Button* doubleCoins = ui()->DoubleCoinsButton()->GetComponent<engine::Button>();
    ASSERT_NE(doubleCoins, nullptr);
    // Pressing is what asks for the video. It also hides the button, so a second one cannot be
    // requested for the same win.
    doubleCoins->Press();
    EXPECT_FALSE(ui()->DoubleCoinsButton()->activeSelf());
    ui()->SuccessfullyShowAds();
    ui()->SuccessfullyShowAds();
    // 10 for the win and 10 for the first callback; the second finds no request left to pay for.
    EXPECT_EQ(Coins(), coins0 + 20) << "the reward once, however often the service calls back";
}

TEST_F(World, TheNextLevelIsOfferedAfterAPauseButNotAfterTheLast) {
    StartMap("campaign", 0);
    Frames(2);
    // Play is entered first so that the later check for being back in the editor has something to
    // prove.
    PressPlay();
    Complete(20);
    engine::Button* next = ui()->ButtonNextLevel->GetComponent<engine::Button>();
    EXPECT_FALSE(ui()->ButtonNextLevel->activeSelf());
    // Just past the pause of about five seconds after which the button appears.
    Seconds(5.1f);
    ASSERT_TRUE(ui()->ButtonNextLevel->activeSelf());
    next->Press();
    Frames(2);
    EXPECT_EQ(PlayerPrefsSafe::GetInt(std::string(keys::mission)), 1);
    EXPECT_FALSE(building()->GetPlayGame()) << "back in the editor";
    EXPECT_EQ(mission()->dataSaveObj.nameObj, Names());
    EXPECT_EQ(mission()->GetBeamCount(), 3) << "level 1's three gates";

    // The last level has no level after it: no next button, and the index stays.
    // The campaign is the unbroken run of level files from Level_0.
    const int last = game::CampaignLevelCount() - 1;
    // The scene is closed by hand before another map starts in the same test; pointers taken from
    // the first one, such as next, must not be used after this.
    TearDown();
    StartMap("campaign", last);
    Frames(2);
    Complete(20);
    Seconds(5.1f);
    EXPECT_FALSE(ui()->ButtonNextLevel->activeSelf());
    // Called directly, since the hidden button cannot be pressed: NextLevel itself must refuse to
    // go past the end.
    ui()->NextLevel();
    EXPECT_EQ(PlayerPrefsSafe::GetInt(std::string(keys::mission)), last);
}

TEST_F(World, PauseAndTrainingPanels) {
    StartMap("campaign", 0);
    Frames(2);
    ASSERT_NE(ButtonNamed("ButtonPause"), nullptr);
    ButtonNamed("ButtonPause")->Press();
    EXPECT_TRUE(ui()->panelPaused->activeSelf());
    ButtonNamed("ButtonControl")->Press();
    GameObject* training = ui()->PanelTraining.Get();
    EXPECT_TRUE(training->activeSelf());
    // The pages are children 2 to 4 of the panel; the controls button opens page 1, which is child
    // 3, and the others stay hidden.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(training->transform()->GetChild(2 + page)->gameObject()->activeSelf(), page == 1) << page;
    EXPECT_NE(ui()->hintPages[1]->text.find("arrow"), std::string::npos) << "the page has its text";
    ButtonNamed("ButtonClose")->Press();
    EXPECT_FALSE(training->activeSelf());
    ButtonNamed("ButtonCancel")->Press();
    EXPECT_FALSE(ui()->panelPaused->activeSelf());
    // Level 3 opens the controls page a second after it starts.
    TearDown();
    StartMap("campaign", 3);
    // A little over the one-second delay, so the panel has had time to open by itself.
    Seconds(1.2f);
    EXPECT_TRUE(ui()->PanelTraining->activeSelf());
    EXPECT_TRUE(ui()->PanelTraining->transform()->GetChild(3)->gameObject()->activeSelf());
}
