// The save/load panel in the real "Map" scene, driven through its buttons, its name field and its cells: a
// machine saved under a name is listed, loaded back in place of the machine on screen and deleted; overwriting
// and deleting ask first; a file that cannot be rebuilt leaves the machine on screen as it was.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "engine/platform/Input.h"
#include "engine/render/Png.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include <nlohmann/json.hpp>

#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WheelControl.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/Localization.h"
#include "game/persistence/SaveCellButton.h"
#include "game/persistence/SaveLoadData.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

// Drives saving, loading and deleting through the panel as a player would, and checks the results
// on disk, in the list of cells and in the building's own block list. A test normally builds a
// machine, takes a snapshot with Machine(), saves or writes a file, loads it by name and compares
// with ExpectSame. Both the rebuild and the refresh of the list run over many frames, so a test
// has to wait with WaitForRebuild or Seconds before it looks at the outcome. Files the panel would
// refuse to write are put in place through SaveArrData or a plain stream.
const Vec3 kCoreTop{0.0f, 0.49f, 0.0f};
const Vec3 kCoreRight{0.49f, 0.0f, 0.0f};
// This is the core's negative z side; the forward button drives the crane in the last test towards
// positive z.
const Vec3 kCoreFront{0.0f, 0.0f, -0.49f};

// Reads in binary, so the bytes compared are exactly those on disk. A file that cannot be opened
// gives an empty string and no error, so a test that needs the file has to check for it
// separately.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One block as the test compares it: name, pose and stored settings.
struct BlockView {
    std::string name;
    Vec3 position;
    Quat rotation;
    // Both flags come from GetReverceBlock, which answers a different question depending on its
    // second argument: true fills this one, false the next.
    bool functional = false;
    bool reverse = false;
    SaveLoadBlockSetting setting;
};

struct SaveLoad : MapScene {
    // A fatal failure here keeps the test body from running, so the tests can use data() without
    // checking it again.
    void SetUp() override {
        StartMap("sandbox");
        ASSERT_NE(data(), nullptr) << "the scene's root carries the save/load controller";
    }

    SaveLoadData* data() const { return building()->GetComponent<SaveLoadData>(); }
    UIgame::SaveLoadBlocks& panel() const { return ui()->saveLoadBlocks; }
    // A null root or an unknown path gives null, which Press then reports as a failed check. Calls
    // can therefore be nested without a test of their own.
    GameObject* Under(GameObject* root, const std::string& path) const {
        Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    GameObject* PanelChild(const std::string& path) const { return Under(panel().panelSaveLoad.Get(), path); }

    // Calls the button directly, without a pointer, but first insists that it is visible, since a
    // player could not press a hidden one. The frame at the end lets the effects of the press
    // land. A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    void Press(GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->activeInHierarchy()) << go->name << " is shown";
        auto* b = go->GetComponent<Button>();
        ASSERT_NE(b, nullptr) << go->name;
        b->Press();
        Frames(1);
    }
    // Goes through the injected pointer, so the object is hit by position as in play. Down and up
    // get a frame each, so that they arrive as two separate events. The object must exist and have
    // a RectTransform.
    void PointerAt(GameObject* go) {
        const Vec2 at = go->GetComponent<RectTransform>()->GetWorldRect().center();
        Input::InjectPointer(PointerAction::Down, at);
        Frames(1);
        Input::InjectPointer(PointerAction::Up, at);
        Frames(1);
    }
    void OpenPanel() {
        Press(Under(GameObject::Find("GameRoot"), "Canvas/buttonsSaveDel/ButtonSave"));
        ASSERT_TRUE(panel().panelSaveLoad->activeSelf());
    }
    // As the player types: a press on the field, then the characters.
    void Type(const std::string& text) {
        InputField* field = panel().InputNameSave.Get();
        ASSERT_NE(field, nullptr);
        // A field that already has the focus is not pressed again, so a second call adds its
        // characters after the ones already there: "ab" and then "_9" give "ab_9".
        if (!field->isFocused()) PointerAt(field->gameObject());
        ASSERT_TRUE(field->isFocused());
        Input::InjectText(text);
        Frames(1);
    }
    std::string Field() const { return panel().InputNameSave->text(); }
    // Sets the text directly and not through typed input, so it works whether or not the field has
    // the focus.
    void ClearField() {
        panel().InputNameSave->SetText("");
        Frames(1);
    }
    // Only types and presses. Whether a file was written, a question came up or the name was
    // refused is left to the caller, since tests need each of these outcomes.
    void SaveAs(const std::string& name) {
        ClearField();
        Type(name);
        Press(PanelChild("ButtonSaveMachine"));
    }
    // Takes the name from the field, so that has to be filled first. It returns while the rebuild
    // is still running.
    void Load() { Press(PanelChild("ButtonLoadMachine")); }
    // At one block a frame, 200 frames are ample for the largest machine here, which has 40
    // blocks; the limit keeps a rebuild that never ends from hanging the run. If none is running
    // the loop ends at once, so call this only after a load has started.
    void WaitForRebuild() {
        for (int i = 0; i < 200 && data()->GetRebuilding(); ++i) Frames(1);
        ASSERT_FALSE(data()->GetRebuilding());
        Frames(2);
    }
    std::vector<GameObject*> Cells() const {
        std::vector<GameObject*> cells;
        Transform* content = panel().CellsSaveContent->transform();
        for (int i = 0; i < content->childCount(); ++i) {
            GameObject* c = content->GetChild(i)->gameObject();
            // The template cell is a child too and is hidden when the list is empty, and a cell
            // being destroyed can still be among the children. Neither counts as listed.
            if (c->activeSelf() && !c->IsMarkedForDestroy()) cells.push_back(c);
        }
        return cells;
    }
    // Gives null if no shown cell carries the name; callers that go on to use the cell rely on the
    // list having been refreshed.
    GameObject* CellOf(const std::string& name) const {
        for (GameObject* c : Cells())
            if (c->GetComponent<SaveCellButton>()->nameBlock == name) return c;
        return nullptr;
    }

    // Core, a block on top, a wheel on the right, a steering hinge in front; the wheel bound to other buttons.
    void BuildMachine() {
        ASSERT_NE(PlaceBlock("Small_wooden_block", kCoreTop), nullptr);
        ConnectionPoints* w = PlaceBlock("Motor_wheel", kCoreRight);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(PlaceBlock("Steering_hinge", kCoreFront), nullptr);
        auto* wheel = w->GetComponent<WheelControl>();
        // Starting from the wheel's own description keeps the settings not touched below at their
        // present values.
        NumParametersInput p = wheel->DescribeSettings();
        // btnUse_2 is written to the file as 6. The first test looks for this and the other three
        // values in the saved text, so a change here has to be made there as well.
        p.ButtonInput_1 = ToInt(TypeControl::btnUse_2);
        p.ButtonIdCell = 2;
        p.slider_1_value = 1.5f;
        p.ButtonBool_2 = true;
        wheel->SetSettingBlock(p);
        // Three placed blocks and the core, which is the first entry of the list.
        ASSERT_EQ(building()->listBlocks.size(), 4u);
    }
    // Copies everything by value, so the snapshot stays usable after a load has destroyed the
    // blocks it was taken from. The order is that of listBlocks, which is also the order in the
    // file; empty references are skipped.
    std::vector<BlockView> Machine() const {
        std::vector<BlockView> v;
        for (auto& ref : building()->listBlocks) {
            if (!ref) continue;
            const Transform* t = ref->transform();
            BlockView b{ref->gameObject()->name, t->position(), t->rotation()};
            b.functional = SaveLoadData::GetReverceBlock(t, true);
            b.reverse = SaveLoadData::GetReverceBlock(t, false);
            b.setting = SaveLoadData::GetSettingBlock(t);
            v.push_back(b);
        }
        return v;
    }
    // Compares entry by entry, so the two machines must hold their blocks in the same order. The
    // sizes are checked first because the loop indexes both lists.
    static void ExpectSame(const std::vector<BlockView>& a, const std::vector<BlockView>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(std::to_string(i) + " " + a[i].name);
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_LT(Distance(a[i].position, b[i].position), 1e-3f);
            // A quaternion and its negative are the same rotation, hence the absolute value. The
            // dot product is the cosine of half the angle between the two, so a limit of cos(0.5
            // degrees) allows a difference of up to one degree.
            EXPECT_GT(std::fabs(glm::dot(a[i].rotation, b[i].rotation)), std::cos(0.5f * Mathf::Deg2Rad));
            EXPECT_EQ(a[i].functional, b[i].functional);
            EXPECT_EQ(a[i].reverse, b[i].reverse);
            EXPECT_EQ(a[i].setting, b[i].setting);
        }
    }
};

TEST_F(SaveLoad, ASavedMachineIsListedAndLoadsBackInPlaceOfTheMachine) {
    BuildMachine();
    // Taken before the save, so it also catches a save that disturbs the machine on screen.
    const std::vector<BlockView> saved = Machine();
    OpenPanel();
    SaveAs("Car");
    ASSERT_TRUE(SaveLoadData::FileExists("Car"));
    EXPECT_EQ(Field(), "") << "a save empties the field";
    const std::string text = ReadFile(SaveLoadData::GetFilepath("Car"));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with these fields in this order.
    EXPECT_EQ(text.rfind("{\"totalBlock\":4,\"nameBlock\":[\"Cabin\",\"Small_wooden_block\",\"Motor_wheel\","
                         "\"Steering_hinge\"],\"pos\":[",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    EXPECT_NE(text.find("\"ButtonIdCell\":2,\"ButtonInput_1\":6,\"ButtonInput_2\":2,\"ButtonBool_1\":true,"
                        "\"ButtonBool_2\":true,\"ButtonBool_3\":false,\"slider_1_value\":1.5"),
              std::string::npos)
        << "the wheel's entry: " << text;

    Seconds(1.1f);  // the list is rebuilt a second after the save
    GameObject* cell = CellOf("Car");
    ASSERT_NE(cell, nullptr);
    // The layout of a cell, which other tests rely on too: the name is the first child of child 0,
    // and the picture is child 1.
    EXPECT_EQ(cell->transform()->GetChild(0)->GetChild(0)->gameObject()->GetComponent<Text>()->text, "Car");
    EXPECT_TRUE(cell->transform()->GetChild(1)->gameObject()->GetComponent<Image>()->enabled())
        << "the preview camera's picture, written the frame after the save, is in the cell";

    // Cleared to the core, the core moved away: the load puts everything back.
    Press(PanelChild("ButtonClosePanel"));
    EXPECT_FALSE(panel().panelSaveLoad->activeSelf());
    Press(Under(GameObject::Find("GameRoot"), "Canvas/buttonsSaveDel/ButtonClear"));
    Frames(2);
    // Clearing leaves the core, so the count is 1 and not 0.
    ASSERT_EQ(building()->listBlocks.size(), 1u);
    // The core is never cleared away, so it is moved to show that a load also puts its pose back.
    core()->transform()->SetPosition({3, 0, 2});

    OpenPanel();
    PointerAt(CellOf("Car"));
    EXPECT_EQ(Field(), "Car") << "a press on the cell puts its name into the field";
    Load();
    EXPECT_FALSE(panel().panelSaveLoad->activeSelf()) << "the panel closes for the rebuild";
    EXPECT_EQ(Field(), "");
    WaitForRebuild();
    ExpectSame(Machine(), saved);
    // The file lists blocks by their template's name. A suffix left on a rebuilt block would end
    // up in the next save.
    for (auto& ref : building()->listBlocks) EXPECT_EQ(ref->gameObject()->name.find("(Clone)"), std::string::npos);
}

TEST_F(SaveLoad, SavingOverAMachineAsksFirstAndNoLeavesItsFile) {
    BuildMachine();
    OpenPanel();
    SaveAs("Car");
    const std::string first = ReadFile(SaveLoadData::GetFilepath("Car"));
    // Without this move both saves would give the same text, and the file could not tell whether
    // yes had replaced it.
    core()->transform()->SetPosition({1, 0, 0});  // the machine on screen differs now

    SaveAs("Car");
    ASSERT_TRUE(panel().ConfirmationPanel->activeSelf());
    // Entry 5 of the texts is the question for overwriting; the delete test expects entry 4.
    EXPECT_EQ(panel().TextConfirmationInfo->text, Localization::localization->text_save_load[5] + " Car?");
    Press(PanelChild("ConfirmationPanel/Box/ButtonNo"));
    EXPECT_FALSE(panel().ConfirmationPanel->activeSelf());
    EXPECT_EQ(Field(), "");
    EXPECT_EQ(ReadFile(SaveLoadData::GetFilepath("Car")), first) << "no keeps the file";

    // The first answer closed the question and emptied the field, so the save is made again to
    // raise a new one.
    SaveAs("Car");
    ASSERT_TRUE(panel().ConfirmationPanel->activeSelf());
    Press(PanelChild("ConfirmationPanel/Box/ButtonYes"));
    EXPECT_FALSE(panel().ConfirmationPanel->activeSelf());
    EXPECT_NE(ReadFile(SaveLoadData::GetFilepath("Car")), first) << "yes replaces it";
    EXPECT_FALSE(data()->resaveCell);
}

TEST_F(SaveLoad, DeletingAsksFirstAndAReadyMadeMachineCountsAsNotBoughtAgain) {
    BuildMachine();
    OpenPanel();
    SaveAs("Car");
    // A bought ready-made machine of a shop of five, copied in as the start does.
    data()->countShopMech = 5;
    // Written past the panel, which refuses the ready-made names.
    ASSERT_TRUE(SaveLoadData::SaveArrData(data()->BuildRecord(), "M_5"));
    // The purchase keys count from 0 and the names from 1, so M_5 goes with key 4.
    PlayerPrefsSafe::SetInt(keys::BuyMech(4), 1);
    // The list is rebuilt by a routine that takes about a second, so cells are looked at only
    // after the wait.
    data()->StartRoutine(data()->LoadAllSave());
    Seconds(1.1f);
    ASSERT_EQ(Cells().size(), 2u);

    Press(Under(CellOf("Car"), SaveCellButton::kDeleteButton));
    ASSERT_TRUE(panel().ConfirmationPanel->activeSelf());
    EXPECT_EQ(panel().TextConfirmationInfo->text, Localization::localization->text_save_load[4] + " Car?");
    Press(PanelChild("ConfirmationPanel/Box/ButtonYes"));
    EXPECT_FALSE(SaveLoadData::FileExists("Car"));
    Seconds(1.1f);
    ASSERT_EQ(Cells().size(), 1u);

    Press(Under(CellOf("M_5"), SaveCellButton::kDeleteButton));
    Press(PanelChild("ConfirmationPanel/Box/ButtonYes"));
    EXPECT_FALSE(SaveLoadData::FileExists("M_5"));
    // Deleting the file alone would not be enough: the purchase mark has to go too, or the start
    // would copy the machine in again.
    EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::BuyMech(4)), 0) << "not copied in again at the next start";
    Seconds(1.1f);
    EXPECT_TRUE(Cells().empty());
    EXPECT_FALSE(panel().objCell->gameObject()->activeSelf()) << "an empty folder leaves the template cell hidden";
}

TEST_F(SaveLoad, AFileThatCannotBeRebuiltLeavesTheMachineAsItWas) {
    BuildMachine();
    OpenPanel();
    SaveAs("Car");
    const std::string good = ReadFile(SaveLoadData::GetFilepath("Car"));
    // Works on its own copy of the text. The check inside makes sure the damage is really done: if
    // the file's format changes and the searched text is gone, the test fails here and does not go
    // on with an intact file unnoticed.
    auto replace = [&](std::string s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* key;
    };
    // Each case breaks one rule and expects the message for it. The second drops the first
    // position, leaving three for four names; the third and fourth replace a block name with one
    // that has no template.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "text_load_damaged"},
        {"a short pos", replace(good, "\"pos\":[{\"x\":0.0,\"y\":0.0,\"z\":0.0},", "\"pos\":["), "text_load_lists"},
        {"a path for a template", replace(good, "\"Small_wooden_block\"", "\"../x\""), "text_load_block"},
        {"a template the game lacks", replace(good, "\"Small_wooden_block\"", "\"Jet_engine\""), "text_load_block"},
        {"a control set of 7", replace(good, "\"ButtonIdCell\":2", "\"ButtonIdCell\":7"), "text_load_number"},
    };
    const std::vector<BlockView> before = Machine();
    // The snapshot alone would also match a machine torn down and rebuilt from scratch. Keeping
    // the pointers shows that the very same objects are still in place.
    std::vector<ConnectionPoints*> objects;
    for (auto& ref : building()->listBlocks) objects.push_back(ref.Get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load reads the file. Each case overwrites the one before.
        std::ofstream(SaveLoadData::GetFilepath("Bad"), std::ios::binary) << c.text;
        // Made anew for each case, so the count below covers this load only.
        LogCapture log;
        ClearField();
        Type("Bad");
        Load();
        // Long enough for a rebuild started by mistake to change something before the machine is
        // compared.
        Seconds(0.3f);
        EXPECT_TRUE(panel().panelSaveLoad->activeSelf()) << "the panel stays open";
        EXPECT_EQ(panel().TextLoadInfo->text,
                  Localization::GameText(&Localization::text_machines, c.key) + " (Bad)");
        EXPECT_EQ(log.Count(), 1u) << "one log line";
        EXPECT_TRUE(log.Contains("Bad.json"));
        ExpectSame(Machine(), before);
        ASSERT_EQ(building()->listBlocks.size(), objects.size());
        for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(building()->listBlocks[i].Get(), objects[i]);
    }
}

TEST_F(SaveLoad, ReservedNamesAreRefusedAndTheFieldRefusesWhatIsNoName) {
    BuildMachine();
    OpenPanel();
    SaveAs("M_7");
    EXPECT_FALSE(SaveLoadData::FileExists("M_7"));
    EXPECT_EQ(Field(), "") << "a reserved name empties the field";

    ClearField();
    // Typed first so that a refusal can be told from an emptied field: the two letters have to
    // survive each rejected character.
    Type("ab");
    Type("-");
    EXPECT_EQ(Field(), "ab") << "a hyphen leaves the field as it was";
    for (const char* refused : {" ", "\xEF\xBC\x93", "\xC3\xA9"}) {  // a space, a fullwidth digit, an accent
        Type(refused);
        EXPECT_EQ(Field(), "ab") << refused;
    }
    // Underscores and plain digits are allowed, and the field still accepts input after the
    // refusals.
    Type("_9");
    EXPECT_EQ(Field(), "ab_9");

    // A machine of the core alone is never written.
    Press(PanelChild("ButtonClosePanel"));
    // Only the core is left now, and the save below is made with a name that would otherwise be
    // accepted.
    Press(Under(GameObject::Find("GameRoot"), "Canvas/buttonsSaveDel/ButtonClear"));
    Frames(2);
    OpenPanel();
    SaveAs("Lonely");
    EXPECT_FALSE(SaveLoadData::FileExists("Lonely"));
}

TEST_F(SaveLoad, TheListShowsOnlyTopLevelMachineFilesAndItsHeightFollowsTheRows) {
    const fs::path dir = SaveLoadData::GetDirectory();
    fs::create_directories(dir / "sub");
    // Not a complete machine, yet files with this content are listed: the list goes by the file
    // name and does not check what is inside.
    const std::string doc = "{\"totalBlock\":1}";
    // Only a2 and b1 qualify. The others have a space, a fullwidth digit, another extension, a
    // place in a subfolder, a hyphen, no name before the extension, or the form of a temporary
    // file.
    for (const char* f : {"b1.json", "a2.json", "bad name.json", "M_\xEF\xBC\x93.json", "notes.txt", "sub/x.json",
                          "c-d.json", ".json", ".a2.json.tmp-4242-1"})
        std::ofstream(dir / f) << doc;
    // A folder whose name ends in .json must not be taken for a machine.
    fs::create_directories(dir / "folder.json");
    for (int i = 0; i < 5; ++i) std::ofstream(dir / ("m" + std::to_string(i) + ".json")) << doc;
    // The names come back sorted and without their extension, whatever order the files were made
    // in.
    EXPECT_EQ(SaveLoadData::ListMachines(),
              (std::vector<std::string>{"a2", "b1", "m0", "m1", "m2", "m3", "m4"}));

    data()->StartRoutine(data()->LoadAllSave());
    Seconds(1.1f);
    ASSERT_EQ(Cells().size(), 7u);
    // Seven machines: two rows, measured on the first two cells.
    auto* content = panel().CellsSaveContent->GetComponent<RectTransform>();
    const float cellH = panel().objCell->gameObject()->GetComponent<RectTransform>()->sizeDelta().y;
    const float spacing = 12;
    // Two rows have one gap between them, so one spacing is taken off again, and 20 are added as a
    // margin: with a cell height h this is 2h + 32.
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 2 * (cellH + spacing) - spacing + 20);
}

TEST_F(SaveLoad, CellsShowTheMachinesPictureAndReadyMadeOnesSitInTheirFrame) {
    BuildMachine();
    const SaveArrVehicle record = data()->BuildRecord();
    data()->countShopMech = 2;
    // The names fix the order of the cells: M_1, M_2, Z_pic, Zz_nopic. The cell without a picture
    // thus comes right after one that has one, which would show a picture carried over by mistake.
    for (const char* name : {"Z_pic", "Zz_nopic", "M_1", "M_2"}) ASSERT_TRUE(SaveLoadData::SaveArrData(record, name));
    // A picture for Z_pic and M_2: a 4 x 2 PNG of one colour, as the preview camera writes it.
    std::vector<uint8_t> rgba(4 * 2 * 4, 200);
    const std::vector<uint8_t> png = Png::Encode(rgba, 4, 2);
    ASSERT_FALSE(png.empty());
    // An output stream does not create folders, so this one has to exist before the pictures are
    // written.
    fs::create_directories(SaveLoadData::GetDirScreen());
    for (const char* name : {"Z_pic", "M_2"})
        std::ofstream(SaveLoadData::GetFilepathScreen(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    data()->StartRoutine(data()->LoadAllSave());
    Seconds(1.1f);
    ASSERT_EQ(Cells().size(), 4u);

    auto picture = [&](const char* name) { return CellOf(name)->transform()->GetChild(1)->gameObject(); };
    const Image* a = picture("Z_pic")->GetComponent<Image>();
    ASSERT_NE(a->sprite(), nullptr);
    EXPECT_TRUE(a->enabled());
    EXPECT_EQ(a->sprite()->width, 4);
    EXPECT_EQ(a->sprite()->pixelsPerUnit, 1000.0f);
    // Without a picture the Image has to be switched off as well, not just left without a sprite.
    const Image* b = picture("Zz_nopic")->GetComponent<Image>();
    EXPECT_EQ(b->sprite(), nullptr) << "no picture, also after a cell that had one";
    EXPECT_FALSE(b->enabled());
    EXPECT_NE(picture("M_2")->GetComponent<Image>()->sprite(), nullptr) << "the saved picture comes first";

    // Ready-made machines sit inset by 25 below and 60 above; the others keep the template's frame, also when
    // the template cell itself (the first cell, M_1 here) was given the inset.
    for (const char* name : {"M_1", "M_2"}) {
        const auto* rt = picture(name)->GetComponent<RectTransform>();
        EXPECT_EQ(rt->offsetMin(), Vec2(0, 25)) << name;
        EXPECT_EQ(rt->offsetMax(), Vec2(0, -60)) << name;
    }
    // The template's frame is not known as numbers here, so the two saved machines are compared
    // with each other and then shown to differ from the inset.
    const auto* plain = picture("Zz_nopic")->GetComponent<RectTransform>();
    const auto* first = picture("Z_pic")->GetComponent<RectTransform>();
    EXPECT_EQ(plain->offsetMin(), first->offsetMin());
    EXPECT_EQ(plain->offsetMax(), first->offsetMax());
    EXPECT_NE(plain->offsetMax(), Vec2(0, -60));
    EXPECT_NE(first->offsetMin(), Vec2(0, 25));
}

TEST_F(SaveLoad, ALoadOrASaveWhileARebuildRunsIsRefused) {
    BuildMachine();
    OpenPanel();
    SaveAs("Car");
    // The save has emptied the field, so typing gives exactly this name.
    Type("Car");
    Load();
    ASSERT_TRUE(data()->GetRebuilding());
    // Starting the load closed the panel, so it has to be opened again before a second attempt can
    // be made.
    OpenPanel();
    Type("Car");
    Load();
    EXPECT_TRUE(panel().panelSaveLoad->activeSelf());
    EXPECT_EQ(panel().TextLoadInfo->text, Localization::GameText(&Localization::text_machines, "text_load_busy"));
    WaitForRebuild();
    EXPECT_EQ(building()->listBlocks.size(), 4u) << "one rebuild, not two";

    // A machine of forty blocks takes forty frames to come back; a save meanwhile is refused.
    SaveArrVehicle big = data()->BuildRecord();
    // Copied from a named string: pushing the literal itself trips a false array-bounds warning in GCC 12.
    const std::string smallBlock = "Small_wooden_block";
    // The 36 blocks added to the 4 saved ones make 40. Every list that has an entry per block
    // grows in step with totalBlock, or the loader would refuse the file; reverse and blockSetting
    // stay as they are, because plain wooden blocks have no entry there.
    for (int i = 0; i < 36; ++i) {
        big.nameBlock.push_back(smallBlock);
        big.pos.push_back({0, 1.0f + 0.5f * static_cast<float>(i), 0});
        big.rotX.push_back(0);
        big.rotY.push_back(0);
        big.rotZ.push_back(0);
        // With x, y and z at 0, a w of 1 means no rotation.
        big.rotW.push_back(1);
        ++big.totalBlock;
    }
    ASSERT_TRUE(SaveLoadData::SaveArrData(big, "Big"));
    OpenPanel();
    ClearField();
    Type("Big");
    Load();
    ASSERT_TRUE(data()->GetRebuilding()) << panel().TextLoadInfo->text;
    OpenPanel();
    SaveAs("Half");
    // Opening the panel and typing took several frames. This makes sure the rebuild was still
    // going, so that the missing file is due to the refusal.
    ASSERT_TRUE(data()->GetRebuilding());
    EXPECT_FALSE(SaveLoadData::FileExists("Half")) << "half a machine is never saved";
    EXPECT_EQ(panel().TextLoadInfo->text, Localization::GameText(&Localization::text_machines, "text_load_busy"));
    // The machine grows by one block a frame.
    size_t last = building()->listBlocks.size();
    for (int i = 0; i < 200 && data()->GetRebuilding(); ++i) {
        Frames(1);
        // At most one more block than a frame ago; a frame that adds none is accepted too.
        EXPECT_LE(building()->listBlocks.size(), last + 1);
        last = building()->listBlocks.size();
    }
    WaitForRebuild();
    EXPECT_EQ(building()->listBlocks.size(), 40u);
}

}  // namespace

namespace {

// The same scene on a copy of the resource folder that also holds a spring end: a small block with a spring
// component and the spring kind of mechanical control.
struct SaveLoadSprings : SaveLoad {
    // The copy must be complete and resourcesDir set before the base SetUp, which starts the map
    // from that folder. The process id keeps test runs side by side out of each other's copy, and
    // a leftover folder is removed first because the copy would fail on files that already exist.
    void SetUp() override {
        copy = fs::path(::testing::TempDir()) / ("rigsmith_springs_" + std::to_string(::getpid()));
        fs::remove_all(copy);
        fs::copy(RIGSMITH_RESOURCES_DIR, copy, fs::copy_options::recursive);
        // The new block starts as the shipped wooden one, so only its name and two components need
        // to be given here.
        nlohmann::json t = nlohmann::json::parse(ReadFile((copy / "Blocks/Small_wooden_block.json").string()));
        t["name"] = "Spring_end";
        t["components"].push_back({{"type", "Spring"}});
        t["components"].push_back({{"type", "MechanicalControl"}, {"typeMechanical", 6}});
        std::ofstream(copy / "Blocks/Spring_end.json") << t.dump(1);
        resourcesDir = copy.string();
        SaveLoad::SetUp();
    }
    // The base goes first, so the folder is deleted only after the fixture has finished with it.
    void TearDown() override {
        SaveLoad::TearDown();
        fs::remove_all(copy);
    }
    fs::path copy;
};

TEST_F(SaveLoadSprings, SpringEndsAreRebuiltInPairsAndALoneEndIsNeverSaved) {
    SaveArrVehicle m;
    m.totalBlock = 4;
    m.nameBlock = {"Cabin", "Spring_end", "Spring_end", "Spring_end"};
    m.pos = {{0, 0, 0}, {0, 0.5f, 0}, {0, 1.5f, 0}, {0.5f, 0, 0}};
    m.rotX = m.rotY = m.rotZ = {0, 0, 0, 0};
    m.rotW = {1, 1, 1, 1};
    // Three entries for four blocks: the core has none, so the first entry belongs to the block at
    // index 1.
    m.reverse = {false, false, false};
    SaveLoadBlockSetting s;
    s.ButtonInput_1 = ToInt(TypeControl::btnUse_3);
    s.slider_1_value = 2.5f;
    m.blockSetting = {s, s, s};
    ASSERT_TRUE(SaveLoadData::SaveArrData(m, "Springs"));

    OpenPanel();
    Type("Springs");
    Load();
    WaitForRebuild();
    ASSERT_EQ(building()->listBlocks.size(), 4u);
    auto spring = [&](size_t i) { return building()->listBlocks[i]->GetComponent<Spring>(); };
    ASSERT_NE(spring(1), nullptr);
    // Of each pair, the end that comes first in the file is marked as the first point, and both
    // ends refer to each other.
    EXPECT_TRUE(spring(1)->GetFirtsPoint());
    EXPECT_FALSE(spring(2)->GetFirtsPoint());
    EXPECT_EQ(spring(1)->GetAttachmentPoint(), spring(2)->transform());
    EXPECT_EQ(spring(2)->GetAttachmentPoint(), spring(1)->transform());
    EXPECT_EQ(spring(3)->GetAttachmentPoint(), nullptr) << "the third end waits for a partner";
    // The stored button reaches the rebuilt block's control, so settings are applied to spring
    // ends as well.
    EXPECT_EQ(building()->listBlocks[1]->GetComponent<MechanicalControl>()->btnUse_1, TypeControl::btnUse_3);

    // Saved again, the lone end is left out.
    OpenPanel();
    SaveAs("Again");
    const auto again = SaveLoadData::LoadArrData("Again");
    ASSERT_TRUE(again);
    // Of the four blocks the unpaired end is dropped, and its entry in reverse goes with it, which
    // leaves two for the pair.
    EXPECT_EQ(again->totalBlock, 3);
    EXPECT_EQ(again->reverse.size(), 2u);
}

// The shipped spring and brace ends, mixed in one file: each kind pairs with its own kind in file order.
TEST_F(SaveLoad, ShippedSpringAndBraceEndsPairByKindInFileOrder) {
    SaveArrVehicle m;
    m.totalBlock = 6;
    // The kinds alternate on purpose: pairing neighbours would join a spring to a brace. The right
    // pairs are 1 with 3 and 2 with 4, and 5 is left over.
    m.nameBlock = {"Cabin", "Spring", "Brace", "Spring", "Brace", "Brace"};
    m.pos = {{0, 0, 0}, {-0.5f, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {0, -0.5f, 0}, {0, 0, 0.5f}};
    m.rotX = m.rotY = m.rotZ = std::vector<float>(6, 0);
    m.rotW = std::vector<float>(6, 1);
    m.reverse = {false, false};  // the spring ends are functional blocks; the brace ends carry no settings
    m.blockSetting = std::vector<SaveLoadBlockSetting>(2);
    ASSERT_TRUE(SaveLoadData::SaveArrData(m, "Pairs"));

    OpenPanel();
    Type("Pairs");
    Load();
    WaitForRebuild();
    ASSERT_EQ(building()->listBlocks.size(), 6u);
    auto at = [&](size_t i) { return building()->listBlocks[i]->transform(); };
    const Spring* s1 = at(1)->GetComponent<Spring>();
    const Spring* s2 = at(3)->GetComponent<Spring>();
    const Brace* b1 = at(2)->GetComponent<Brace>();
    const Brace* b2 = at(4)->GetComponent<Brace>();
    const Brace* b3 = at(5)->GetComponent<Brace>();
    ASSERT_TRUE(s1 && s2 && b1 && b2 && b3);
    EXPECT_TRUE(s1->GetFirtsPoint());
    EXPECT_EQ(s1->GetAttachmentPoint(), at(3));
    EXPECT_EQ(s2->GetAttachmentPoint(), at(1));
    EXPECT_TRUE(b1->GetFirtsPoint());
    // Brace ends follow the same rule as springs: the earlier one in the file is the first point.
    EXPECT_FALSE(b2->GetFirtsPoint());
    EXPECT_EQ(b1->GetAttachmentPoint(), at(4));
    EXPECT_EQ(b2->GetAttachmentPoint(), at(2));
    EXPECT_EQ(b3->GetAttachmentPoint(), nullptr) << "the third brace end waits";

    OpenPanel();
    SaveAs("PairsAgain");
    const auto again = SaveLoadData::LoadArrData("PairsAgain");
    ASSERT_TRUE(again);
    // Six blocks less the unpaired one at index 5.
    EXPECT_EQ(again->totalBlock, 5) << "the lone brace end is left out";
}

// The shop's grabber crane: the shipped file rebuilds into the machine, which drives up to a crate, grips it on
// the third action button, drags it back and lets it go on the next press.
TEST_F(SaveLoad, TheGrabberCraneGripsAndHaulsACrate) {
    const std::optional<std::string> text = Resources::LoadText(std::string(SaveLoadData::kShopMachines) + "/M_4");
    ASSERT_TRUE(text);
    const std::optional<SaveArrVehicle> crane = SaveArrVehicle::FromJson(*text);
    ASSERT_TRUE(crane);
    // The check returns a value only when it finds a problem, so an empty result means the machine
    // is accepted.
    EXPECT_FALSE(CheckMachine(*crane, SaveLoadData::TemplateInfo)) << "the shipped file passes the loader's check";
    ASSERT_TRUE(SaveLoadData::SaveArrData(*crane, "Crane"));
    OpenPanel();
    Type("Crane");
    Load();
    WaitForRebuild();
    ASSERT_EQ(building()->listBlocks.size(), static_cast<size_t>(crane->totalBlock));
    // Found by its template name, as the position in the file is of no interest here.
    const ConnectionPoints* grabberBlock = nullptr;
    for (const auto& b : building()->listBlocks)
        if (b && b->gameObject()->name == "Grabber") grabberBlock = b.Get();
    ASSERT_NE(grabberBlock, nullptr);
    auto* grabber = grabberBlock->GetComponent<MechanicalControl>();
    ASSERT_NE(grabber, nullptr);

    auto* crate = GameObject::Create("Crate");
    crate->SetLayer(14);
    // Placed ahead of the machine on the positive z side, where the forward button will take it.
    crate->transform()->SetPosition({0, -0.1f, 4.4f});
    crate->AddComponent<BoxCollider>()->size = Vec3(0.8f);
    crate->AddComponent<Rigidbody>()->mass = 2;
    Physics::SetDefaultSolverIterations(50);
    // Space starts the run, which the check of GetPlayGame below confirms. Press and release need
    // a frame between them to count as a key stroke.
    Input::InjectKey(KeyCode::Space, true);
    Frames(1);
    Input::InjectKey(KeyCode::Space, false);
    Seconds(1.5f);
    ASSERT_TRUE(building()->GetPlayGame());
    ButtonControl* ctrl = ButtonControl::scr.Get();
    ASSERT_NE(ctrl, nullptr);
    auto hold = [&](TypeControl t, bool down) {
        // The control numbers start at 1 and the button array at 0, so btnUse_2, which is 6, sits
        // in slot 5.
        ButtonInput* b = ctrl->ButtonUse[ToInt(t) - 1].Get();
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    };
    // Creep up to the crate with the grab button held.
    hold(TypeControl::btnUse_3, true);
    hold(TypeControl::btnForward, true);
    // Stops as soon as a joint exists and gives up after 180 frames; the check below then reports
    // a crane that never gripped.
    for (int i = 0; i < 180 && !grabber->fJoint; ++i) Frames(1);
    hold(TypeControl::btnForward, false);
    hold(TypeControl::btnUse_3, false);
    ASSERT_NE(grabber->fJoint.Get(), nullptr) << "the crane gripped the crate";
    EXPECT_EQ(grabber->fJoint->connectedBody.Get(), crate->GetComponent<Rigidbody>());
    // Driving back lowers z, so the start minus the end is the distance hauled, positive when the
    // crate came along.
    const float gripped = crate->transform()->position().z;
    hold(TypeControl::btnBack, true);
    Seconds(2);
    hold(TypeControl::btnBack, false);
    const float hauled = gripped - crate->transform()->position().z;
    std::cout << "[ crane ] hauled the crate " << hauled << " m back" << std::endl;
    EXPECT_GT(hauled, 2.0f);
    // The button was let go after the grip, so this is a new press. It must open the grabber and
    // not grip again while it is held for two frames.
    hold(TypeControl::btnUse_3, true);
    Frames(2);
    hold(TypeControl::btnUse_3, false);
    EXPECT_EQ(grabber->fJoint.Get(), nullptr) << "the next press lets go";
}

}  // namespace
