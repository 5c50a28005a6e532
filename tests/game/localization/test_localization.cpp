// The text table and the per-scene label arrays, against small resource folders made for each case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "engine/resources/Resources.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationText.h"

using game::Localization;
using game::LocalizationText;

namespace {

// Checks how label texts are looked up by key and language, and how the scene component turns them
// into arrays and switches language. A lookup goes from the resource folder through a static text
// table, which is loaded on first need, while the component picks the language from the stored
// `gameLang` index and fills its arrays from that table. Table, preferences, resource root and the
// component's static slot outlast a single case, so each case starts by resetting them. The root
// of the fixture folders comes from a build-time macro.
const std::string kFixtures = RIGSMITH_L10N_FIXTURES;

// Starts each case with no stored language, an untouched text table and the "good" folder. A case
// that needs other resources switches the folder itself.
struct LocalizationTest : ::testing::Test {
    // Old components go first, then what they could have read or changed: preferences and table.
    // Setting the root here also undoes a folder chosen by the previous case, since TearDown
    // leaves the root alone.
    void SetUp() override {
        engine::Runtime::Get().Shutdown();
        engine::Time::Reset();
        engine::PlayerPrefs::DeleteAll();
        LocalizationText::Reset();
        UseResources("good");
    }
    void TearDown() override {
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        LocalizationText::Reset();
    }
    static void UseResources(const std::string& folder) { engine::Resources::SetRoot(kFixtures + "/" + folder); }
    static void Frame() { engine::Runtime::Get().Frame(1.0f / 60.0f); }

    // A component is woken when its construction ends, so `menu` is set first as a scene file would set it.
    static Localization* Spawn(bool menu, const std::string& name = "Localization") {
        engine::Runtime::ConstructionScope scope;
        auto* go = engine::GameObject::Create(name);
        auto* l = go->AddComponent<Localization>();
        l->menu = menu;
        return l;
    }
};

// Builds the text expected for a key without an entry in that language, such as "missing_key[EN]
// No Text defined". It shows the key, so a case can also tell which key was asked for.
std::string Undefined(const std::string& key, const std::string& code) {
    return key + "[" + code + "] No Text defined";
}

// Separates the kinds of failure: an empty entry, a missing one and a duplicated key each give a
// text of their own. A key that exists only in English is undefined in RU and FR; there is no
// falling back to another language.
TEST_F(LocalizationTest, LookupsFollowTheResourceRules) {
    struct Case {
        const char* code;
        const char* key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"EN", "greeting", "Hello"},
        {"EN", "empty_text", "No Text for empty_text found"},
        {"EN", "missing_key", Undefined("missing_key", "EN")},
        {"EN", "twice", "twice has been found multiple times in the XML allowed only once!"},
        {"EN", "two_children", "one"},
        {"EN", "lowercase", Undefined("lowercase", "EN")},
        {"EN", "prefixed", "with prefix"},
        {"EN", "markup", "Fish & <chips>"},
        {"EN", "not_an_entry", Undefined("not_an_entry", "EN")},
        {"EN", "outside", Undefined("outside", "EN")},
        {"RU", "greeting", "Привет"},
        {"RU", "empty_text", "No Text for empty_text found"},
        {"RU", "missing_key", "missing_key[RU] No Text defined"},
        {"RU", "twice", "twice has been found multiple times in the XML allowed only once!"},
        {"RU", "only_en", Undefined("only_en", "RU")},
        {"JA", "greeting", "こんにちは"},
        {"FR", "only_en", Undefined("only_en", "FR")},
    };
    for (const Case& c : cases) {
        LocalizationText::SetLanguage(c.code);
        EXPECT_EQ(LocalizationText::GetText(c.key), c.expected) << c.code << " " << c.key;
    }
}

// LoadCount shows when the resource is really read: 0 until the first lookup, 1 for any number of
// lookups in EN, 2 after the change to PT.
TEST_F(LocalizationTest, SettingTheSameCodeDoesNotReload) {
    EXPECT_EQ(LocalizationText::GetLanguage(), "EN");
    LocalizationText::SetLanguage("EN");
    EXPECT_EQ(LocalizationText::LoadCount(), 0) << "nothing is read before the first lookup";
    EXPECT_EQ(LocalizationText::GetText("greeting"), "Hello");
    EXPECT_EQ(LocalizationText::GetText("mis_bnt_play"), "Play");
    EXPECT_EQ(LocalizationText::LoadCount(), 1) << "lookups share one load";
    LocalizationText::SetLanguage("EN");
    EXPECT_EQ(LocalizationText::LoadCount(), 1);

    LocalizationText::SetLanguage("PT");
    EXPECT_EQ(LocalizationText::LoadCount(), 2) << "a new language reloads at once";
    LocalizationText::SetLanguage("PT");
    EXPECT_EQ(LocalizationText::GetText("greeting"), "Olá");
    EXPECT_EQ(LocalizationText::LoadCount(), 2);
}

// An empty table is treated as not loaded, so each lookup tries again. That costs a read each
// time, but it is also what lets the table recover without a reset.
TEST_F(LocalizationTest, LanguageWithoutEntriesReloadsOnEveryLookup) {
    engine::LogCapture log;
    LocalizationText::SetLanguage("DE");
    // Taken after SetLanguage, which has already done a load of its own, so the difference of 2
    // belongs to the two lookups alone.
    int loads = LocalizationText::LoadCount();
    EXPECT_EQ(LocalizationText::GetText("greeting"), Undefined("greeting", "DE"));
    EXPECT_EQ(LocalizationText::GetText("greeting"), Undefined("greeting", "DE"));
    EXPECT_EQ(LocalizationText::LoadCount(), loads + 2);
    EXPECT_TRUE(LocalizationText::GetContent().empty());
    EXPECT_EQ(log.Count(), 1u) << "one line, not one per lookup";

    LocalizationText::SetLanguage("EN");
    EXPECT_EQ(LocalizationText::GetText("greeting"), "Hello");
}

TEST_F(LocalizationTest, BrokenOrMissingResourceLogsOnceAndFallsBack) {
    for (const char* folder : {"broken", "empty"}) {
        SCOPED_TRACE(folder);
        // Brings the table back to its starting state for each folder, so that the second folder
        // must produce a log line of its own.
        LocalizationText::Reset();
        UseResources(folder);
        engine::LogCapture log;
        std::string text;
        EXPECT_NO_THROW(text = LocalizationText::GetText("greeting"));
        EXPECT_EQ(text, Undefined("greeting", "EN"));
        // Twenty more lookups against the same bad resource must not add a line, or a scene full
        // of labels would flood the log.
        for (int i = 0; i < 20; ++i) LocalizationText::GetText("mis_bnt_play");
        EXPECT_EQ(log.Count(), 1u);
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines()[0].message.find("Language/LocalizationText.xml"), std::string::npos)
            << "the line names the file: " << log.lines()[0].message;

        // A whole scene still gets labels, and the table recovers once the resource is good again.
        Localization* l = Spawn(false);
        ASSERT_EQ(l->text_exit.size(), 4u);
        EXPECT_EQ(l->text_exit[0], Undefined("set_text_quit_game", "EN"));
        // Only the root changes here; the table is still empty, so the next lookup reads the good
        // file without Reset.
        UseResources("good");
        EXPECT_EQ(LocalizationText::GetText("greeting"), "Hello");
        // Frees the component's slot; otherwise the Localization spawned for the next folder would
        // be refused and its arrays would stay empty.
        engine::Runtime::Get().Shutdown();
    }
}

// Since a missing entry shows its key, an array position can be tied to a key without depending on
// any translation. Callers use these arrays by index, so size and order are both fixed here.
TEST_F(LocalizationTest, EachSceneGetsItsArraysInSizeAndKeyOrder) {
    UseResources("empty");  // every entry then shows its own key
    engine::LogCapture quiet;
    Localization* menu = Spawn(true);
    EXPECT_EQ(menu->text_info_pnl_game.size(), 4u);
    EXPECT_EQ(menu->text_mission.size(), 5u);
    EXPECT_EQ(menu->text_setting.size(), 11u);
    EXPECT_EQ(menu->text_shop.size(), 2u);
    // The arrays of the other scene kind stay empty: `menu` decides which group is built.
    EXPECT_TRUE(menu->text_exit.empty());
    EXPECT_TRUE(menu->text_edit_block.empty());
    EXPECT_TRUE(menu->text_set_block_info.empty());
    EXPECT_EQ(menu->text_info_pnl_game[0], Undefined("campaing_info", "EN"));
    EXPECT_EQ(menu->text_mission[0], Undefined("mis_bnt_play", "EN"));
    EXPECT_EQ(menu->text_mission[4], Undefined("mis_info_blocked", "EN"));
    EXPECT_EQ(menu->text_setting[5], Undefined("set_text_high", "EN"));
    EXPECT_EQ(menu->text_setting[7], Undefined("set_text_low", "EN"));
    EXPECT_EQ(menu->text_setting[10], Undefined("set_text_change", "EN"));
    EXPECT_EQ(menu->text_shop[1], Undefined("shop_free", "EN"));

    // The menu component has to go first, because a second one in the same scene would be refused
    // and build nothing.
    engine::Runtime::Get().Shutdown();
    Localization* game = Spawn(false);
    // Pointers to the arrays paired with the sizes expected, so that one loop covers all eight.
    const std::vector<std::pair<const std::vector<std::string>*, size_t>> sizes = {
        {&game->text_exit, 4},     {&game->text_save_load, 6},       {&game->text_training, 3},
        {&game->text_task, 8},     {&game->text_level_completed, 5}, {&game->text_tutorial, 12},
        {&game->text_rate_us, 3},  {&game->text_edit_block, 35},
    };
    for (auto [array, size] : sizes) EXPECT_EQ(array->size(), size);
    EXPECT_TRUE(game->text_mission.empty());
    EXPECT_EQ(game->text_save_load[3], game->text_exit[3]) << "both panels share the cancel text";
    EXPECT_EQ(game->text_save_load[4], Undefined("text_delete", "EN"));
    EXPECT_EQ(game->text_save_load[5], Undefined("text_rewrite", "EN"));
    EXPECT_EQ(game->text_task[0], Undefined("text_destroy", "EN"));
    EXPECT_EQ(game->text_task[6], Undefined("text_task_pull", "EN"));
    EXPECT_EQ(game->text_task[7], Undefined("text_task_birds", "EN"));
    EXPECT_EQ(game->text_level_completed[4], Undefined("text_best_time", "EN"));
    EXPECT_EQ(game->text_tutorial[0], Undefined("text_tutorial_step", "EN"));
    EXPECT_EQ(game->text_tutorial[11], Undefined("text_tutorial_start_game", "EN"));
    EXPECT_EQ(game->text_edit_block[2], Undefined("text_autobracke", "EN"));
    EXPECT_EQ(game->text_edit_block[23], Undefined("text_undermine", "EN"));
    EXPECT_EQ(game->text_edit_block[34], Undefined("text_turn_max", "EN"));
    // A single string, not an array, in spite of sitting among them, so the comparison is with the
    // whole text.
    EXPECT_EQ(game->text_set_block_info, Undefined("text_set_block_info", "EN"));
}

// The languages run EN, RU, PT, JA, FR with indices 0 to 4, and the fifth change wraps from 4 to
// 0.
TEST_F(LocalizationTest, FiveChangesReturnToTheStart) {
    Localization* l = Spawn(true);
    ASSERT_EQ(Localization::localization, l);
    EXPECT_EQ(l->GetIDLang(), 0);
    EXPECT_EQ(l->GetNameLang(), "EN");
    EXPECT_EQ(l->text_mission[0], "Play");

    // Starts at 1 because the component is already at 0 when the first change is made.
    const std::vector<std::pair<int, std::string>> steps = {
        {1, "Играть"}, {2, "Jogar"}, {3, "プレイ"}, {4, "Jouer"}, {0, "Play"}};
    for (auto& [id, play] : steps) {
        l->ChangeLang();
        // The index is stored on each change, so the next start finds it; the default of -1 would
        // reveal that nothing was written.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("gameLang", -1), id);
        EXPECT_EQ(l->GetIDLang(), id);
        EXPECT_EQ(l->GetNameLang(), l->langs[id]);
        EXPECT_EQ(LocalizationText::GetLanguage(), l->langs[id]);
        EXPECT_EQ(l->text_mission[0], play) << "relabelled at once";
    }
}

// Stored values 3 and 4 are used as they are, while 5 and -1 lie outside the five languages and
// count as 0.
TEST_F(LocalizationTest, StartsInTheStoredLanguage) {
    struct Case {
        int stored;
        int id;
        const char* code;
    };
    for (Case c : {Case{3, 3, "JA"}, Case{4, 4, "FR"}, Case{5, 0, "EN"}, Case{-1, 0, "EN"}}) {
        SCOPED_TRACE(c.stored);
        engine::PlayerPrefs::SetInt("gameLang", c.stored);
        Localization* l = Spawn(true);
        EXPECT_EQ(l->GetIDLang(), c.id);
        EXPECT_EQ(l->GetNameLang(), c.code);
        EXPECT_EQ(LocalizationText::GetLanguage(), c.code);
        l->ChangeLang();
        // The next index comes from the corrected value, not the stored one: a stored 5 starts as
        // 0 and then writes 1, and a stored 4 wraps to 0.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("gameLang"), (c.id + 1) % 5);
        engine::Runtime::Get().Shutdown();
    }
}

// The rows run in order on the same preferences. Codes match in either letter case, and a refused
// one leaves the earlier value: "de" keeps the 3 from "ja", and the empty code keeps the 4 from
// "FR".
TEST_F(LocalizationTest, CommandLineCodeIsStoredAsItsIndex) {
    struct Case {
        const char* code;
        bool ok;
        int stored;
    };
    for (Case c : {Case{"en", true, 0}, Case{"ja", true, 3}, Case{"de", false, 3}, Case{"FR", true, 4},
                   Case{"", false, 4}}) {
        EXPECT_EQ(Localization::StoreLangCode(c.code), c.ok) << c.code;
        EXPECT_EQ(engine::PlayerPrefs::GetInt("gameLang", -1), c.stored) << c.code;
    }
    EXPECT_EQ(Spawn(true)->GetNameLang(), "FR");
}

// Within one scene the first component keeps the slot. The second has an object to itself, so that
// object goes with it.
TEST_F(LocalizationTest, SecondComponentDestroysItsOwnObject) {
    Localization* first = Spawn(true, "First");
    engine::Ref<engine::GameObject> firstObject(first->gameObject());

    // Index 2 is PT. The refused second must ignore it, so the language is still EN below, while
    // the third, which is accepted, reads it and starts in PT.
    engine::PlayerPrefs::SetInt("gameLang", 2);  // the second must not switch the language
    Localization* second;
    // The reference reads as null once its object is destroyed, so it can be tested after the
    // frame, when a plain pointer could no longer be used.
    engine::Ref<engine::GameObject> secondObject;
    {
        engine::Runtime::ConstructionScope scope;
        auto* go = engine::GameObject::Create("Second");
        secondObject = go;
        // With `menu` false an accepted component would fill `text_exit`, so finding it empty
        // shows that the refusal came before the arrays were built.
        go->AddComponent<Localization>()->menu = false;
        second = go->GetComponent<Localization>();
    }
    EXPECT_EQ(Localization::localization, first);
    EXPECT_TRUE(second->text_exit.empty()) << "a refused instance builds nothing";
    EXPECT_EQ(LocalizationText::GetLanguage(), "EN");
    // Destruction is carried out by the frame; until then the refused object still exists and
    // `second` can be read.
    Frame();
    EXPECT_TRUE(secondObject == nullptr) << "the whole scene object goes";
    EXPECT_TRUE(firstObject != nullptr);
    EXPECT_EQ(Localization::localization, first);

    // Once the holder is gone the slot reads empty and the next one takes it.
    engine::Destroy(firstObject);
    Frame();
    EXPECT_TRUE(Localization::localization == nullptr);
    Localization* third = Spawn(false, "Third");
    EXPECT_EQ(Localization::localization, third);
    EXPECT_EQ(LocalizationText::GetLanguage(), "PT");
}

// A second Localization never takes more than itself: sharing an object (here with a light, as the game root
// once held it) it goes alone; one kept from an earlier scene gives way to the new scene's own.
TEST_F(LocalizationTest, ASecondOrSurvivingComponentRemovesOnlyItself) {
    Localization* first = Spawn(true, "First");
    engine::Ref<engine::GameObject> shared;
    engine::Ref<Localization> second;
    {
        engine::Runtime::ConstructionScope scope;
        auto* go = engine::GameObject::Create("GameRoot");
        // Either the light or the child would be lost if the whole object were destroyed, so both
        // are checked after the frame.
        go->AddComponent<engine::Light>();
        engine::GameObject::Create("Child", go->transform());
        shared = go;
        second = go->AddComponent<Localization>();
    }
    Frame();
    EXPECT_TRUE(shared != nullptr) << "the object and what else it carries stay";
    EXPECT_NE(shared->GetComponent<engine::Light>(), nullptr);
    EXPECT_EQ(shared->transform()->childCount(), 1);
    EXPECT_TRUE(second == nullptr);
    EXPECT_EQ(Localization::localization, first);

    // The first one survives into a new scene on an object kept across scenes, beside another component.
    first->gameObject()->AddComponent<engine::Light>();
    engine::Ref<engine::GameObject> kept(first->gameObject());
    engine::DontDestroyOnLoad(first->gameObject());
    // The new scene starts while the kept component still holds the slot, which is the state the
    // next Spawn has to resolve.
    engine::Runtime::Get().ResetScene("Map");
    Localization* game = Spawn(false, "Localization");
    Frame();
    EXPECT_EQ(Localization::localization, game) << "the new scene's own takes the slot";
    EXPECT_FALSE(game->text_exit.empty());
    // An ASSERT, because the lines after it follow the reference and would crash on a destroyed
    // object.
    ASSERT_TRUE(kept != nullptr) << "the kept object stays";
    EXPECT_EQ(kept->GetComponent<Localization>(), nullptr);
    EXPECT_NE(kept->GetComponent<engine::Light>(), nullptr);
}

}  // namespace

TEST_F(LocalizationTest, DeeplyNestedTextIsCutWithOneLineAndNoRecursion) {
    // A resource of our own in a fresh folder: one entry nested 1000 deep, one 200 000 deep (a recursive walk
    // overflows the stack there), and a plain one after them.
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs going on at the same time from writing to
    // the same file.
    const fs::path root = fs::path(::testing::TempDir()) / ("rigsmith-l10n-deep-" + std::to_string(::getpid()));
    fs::create_directories(root / "Language");
    // Puts `depth` opening tags before the text and as many closing ones after it: nested(2, "x")
    // gives <b><b>x</b></b>. It loops, so building the deep input needs no deep stack itself.
    auto nested = [](size_t depth, const std::string& inner) {
        std::string s;
        for (size_t i = 0; i < depth; ++i) s += "<b>";
        s += inner;
        for (size_t i = 0; i < depth; ++i) s += "</b>";
        return s;
    };
    {
        // The inner block closes the stream, which flushes the file before the table reads it.
        std::ofstream f(root / "Language" / "LocalizationText.xml");
        f << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<L><T>\n"
          << "<TextKey name=\"deep\"><EN>top " << nested(1000, "bottom") << " end</EN></TextKey>\n"
          << "<TextKey name=\"deeper\"><EN>" << nested(200000, "x") << "</EN></TextKey>\n"
          << "<TextKey name=\"plain\"><EN>Plain <i>styled</i> text</EN></TextKey>\n</T></L>\n";
    }
    engine::Resources::SetRoot(root.string());
    // Opened before the load, because the lines about entries that were cut are expected from
    // there.
    engine::LogCapture log;
    LocalizationText::CreateContent();
    const std::string deep = LocalizationText::GetText("deep");
    // An rfind limited to position 0 means "starts with". The text before and after the nesting
    // must both survive, so the walk skips what is too deep and then carries on with the rest of
    // the entry.
    EXPECT_EQ(deep.rfind("top ", 0), 0u) << deep.substr(0, 80);
    EXPECT_NE(deep.find(" end"), std::string::npos);
    EXPECT_EQ(deep.find("bottom"), std::string::npos) << "text below the depth limit is left out";
    // Tags are dropped and the text inside them is joined in reading order. It also shows that an
    // entry after the two deep ones still loads.
    EXPECT_EQ(LocalizationText::GetText("plain"), "Plain styled text");
    // One line for each entry that was cut, none for the plain one, and none added by the lookups
    // above.
    ASSERT_EQ(log.Count(), 2u);
    for (const auto& line : log.lines())
        EXPECT_NE(line.message.find("LocalizationText.xml"), std::string::npos) << line.message;
    EXPECT_TRUE(log.Contains("\"deep\""));
    EXPECT_TRUE(log.Contains("\"deeper\""));
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // cannot fail the test.
    fs::remove_all(root, ec);
}
