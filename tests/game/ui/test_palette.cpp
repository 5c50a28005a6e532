// The game screen's controller on a small screen built here: the palette made from a folder of block templates,
// its tabs and width, the gizmo's two modes, the control-set selector, the camera-look button and the labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Png.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/GameSetup.h"
#include "game/input/ButtonControl.h"
#include "game/input/CameraOrbit.h"
#include "game/localization/Localization.h"
#include "game/ui/ButtonBlock.h"
#include "game/ui/RotationPointer.h"
#include "game/ui/UIgame.h"

using namespace game;
using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Transform;
using engine::Vec2;

namespace fs = std::filesystem;

namespace {

// Drives UIgame through engine frames on a canvas assembled by hand. SetUp writes block templates
// to a temporary folder, points the resources at it and creates the objects UIgame refers to; the
// first frame then lets UIgame build its cells, which is why the tests run frames before they
// look. After that they call UIgame's methods and read the outcome back from the cells, images,
// gizmo and control input. The engine's state is shared by the whole process, so it is cleared
// both before and after a test.
constexpr float kCell = 100, kSpacing = 10;
constexpr int kRightMargin = 15;
// Neither 0 nor 1, so a highlight that replaced the alpha along with the colour would fail the
// comparison.
constexpr float kSelectorAlpha = 0.8f;

// Creates missing parent folders first. Binary mode matters because PNG bytes pass through here
// too, and a text stream may translate line ends on some platforms.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// An empty icon leaves the IconBlock entry out altogether instead of writing an empty path. The
// strings go in unescaped, so names and icon paths must hold no quotes or backslashes.
std::string BlockJson(const std::string& name, int type, const std::string& icon) {
    std::string cp = R"({"type": "ConnectionPoints", "typeBlock": )" + std::to_string(type);
    if (!icon.empty()) cp += R"(, "IconBlock": ")" + icon + "\"";
    return R"({"name": ")" + name + R"(", "components": [)" + cp + "}]}";
}

// A folder of blocks in a known listing order: two structural blocks (one without an icon), two wheels, a core,
// and a template that is no block at all.
fs::path MakeResources() {
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("rigsmith_palette_" + std::to_string(::getpid()));
    // A run that broke off may have left a folder under the same id; stale templates in it would
    // add cells.
    fs::remove_all(root);
    WriteFile(root / "Blocks/A_block.json", BlockJson("A_block", 0, "Sprites/Icons/A_block"));
    WriteFile(root / "Blocks/B_block.json", BlockJson("B_block", 0, ""));
    WriteFile(root / "Blocks/C_wheel.json", BlockJson("C_wheel", 1, "Sprites/Icons/C_wheel"));
    // It has no ConnectionPoints component, so six templates must give five cells. Standing
    // between the wheels, it also shows whether the cells after it keep their names and types in
    // step.
    WriteFile(root / "Blocks/D_decor.json", R"({"name": "D_decor", "components": []})");
    WriteFile(root / "Blocks/E_wheel.json", BlockJson("E_wheel", 1, "Sprites/Icons/C_wheel"));
    WriteFile(root / "Blocks/F_core.json", BlockJson("F_core", 6, ""));
    // 64 * 48 pixels of 4 bytes, 12288 in all. The picture is not square, so swapped sides would
    // be noticed.
    std::vector<uint8_t> px(64 * 48 * 4, 200);
    auto png = engine::Png::Encode(px, 64, 48);
    WriteFile(root / "Sprites/Icons/A_block.png", std::string(png.begin(), png.end()));
    WriteFile(root / "Sprites/Icons/C_wheel.png", std::string(png.begin(), png.end()));
    return root;
}

// The raw pointers refer to engine objects that SetUp creates afresh for each test; the fixture
// does not delete them itself, and they must not be used after the shutdown in TearDown.
struct Palette : ::testing::Test {
    fs::path resources;
    GameObject* root = nullptr;
    UIgame* ui = nullptr;
    ButtonControl* input = nullptr;
    CameraOrbit* orbit = nullptr;
    RotationPointer* gizmo = nullptr;
    Transform* tabs = nullptr;
    Transform* content = nullptr;
    Transform* selector = nullptr;
    engine::Scrollbar* scrollbar = nullptr;

    // Both anchors sit on the same point, so the size delta is the size itself and RowWidth can
    // read a width straight from it.
    static RectTransform* Rect(GameObject* go, Vec2 size, Transform* parent) {
        go->transform()->SetParent(parent, false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        return rt;
    }
    static GameObject* Panel(const char* name, Vec2 size, Transform* parent) {
        GameObject* go = GameObject::Create(name);
        Rect(go, size, parent);
        go->AddComponent<Image>();
        return go;
    }

    void SetUp() override {
        // Static, because a new fixture object is made for each test while the registration is
        // meant to happen once per process.
        static bool registered = false;
        if (!registered) {
            RegisterGameComponents();
            registered = true;
        }
        // Drops whatever an earlier test in this process left running, before the clock, input and
        // event system start from zero.
        engine::Runtime::Get().Shutdown();
        engine::Time::Reset();
        engine::Input::Reset();
        engine::EventSystem::Get().Reset();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        resources = MakeResources();
        // Set before UIgame exists, so whenever it looks for its templates it finds this folder.
        engine::Resources::SetRoot(resources.string());

        input = GameObject::Create("ControlInput")->AddComponent<ButtonControl>();
        // Deliberately not the first set: the start test expects _1, which then has to come from
        // UIgame.
        input->idControl = IdControl::_3;

        GameObject* canvas = GameObject::Create("Canvas");
        Rect(canvas, {1280, 720}, nullptr);
        canvas->AddComponent<engine::Canvas>()->uiScaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
        Transform* c = canvas->transform();

        tabs = Panel("TypeBlocksContent", {700, 40}, c)->transform();
        // One tab per category, found by index, so categories 0 to 6 need seven of them.
        for (int i = 0; i < 7; ++i) {
            GameObject* tab = Panel("Tab", {100, 40}, tabs);
            // All highlights start switched off; a tab that is lit later was lit by UIgame.
            tab->GetComponent<Image>()->SetEnabled(false);
        }
        GameObject* row = GameObject::Create("BlocksContent");
        Rect(row, {1280, 120}, c);
        auto* group = row->AddComponent<engine::HorizontalLayoutGroup>();
        group->spacing = kSpacing;
        group->padding.right = kRightMargin;
        content = row->transform();
        // The template cell. The order of its children counts: the icon is looked up as the second
        // child, index 1, so Frame has to be created before Icon.
        GameObject* cell = Panel("Cell", {kCell, kCell}, content);
        cell->AddComponent<ButtonBlock>();
        Panel("Frame", {kCell, kCell}, cell->transform());
        Panel("Icon", {10, 10}, cell->transform());

        selector = GameObject::Create("ButtonIdCell")->transform();
        Rect(selector->gameObject(), {400, 60}, c);
        for (int i = 0; i < 4; ++i) {
            GameObject* b = Panel("Set", {60, 60}, selector);
            // Grey is neither the yellow of the chosen set nor the black of the others, so all
            // four buttons must be recoloured at the start to pass.
            b->GetComponent<Image>()->color = Color(0.3f, 0.3f, 0.3f, kSelectorAlpha);
        }
        GameObject* bar = Panel("Scrollbar", {1280, 10}, c);
        scrollbar = bar->AddComponent<engine::Scrollbar>();

        root = GameObject::Create("GameRoot");
        GameObject* g = GameObject::Create("Gizmo");
        gizmo = g->AddComponent<RotationPointer>();
        // Three lists of three parts; the tests walk them with one index from 0 to 2, so the lists
        // must be equally long.
        for (auto* list : {&gizmo->pointXYZ, &gizmo->buttonRotXYZ, &gizmo->buttonMoveXYZ})
            for (int i = 0; i < 3; ++i) list->emplace_back(GameObject::Create("Part", g->transform())->transform());

        orbit = root->AddComponent<CameraOrbit>();
        // The references are filled in after the component is added, so no frame may run before
        // the end of SetUp.
        ui = root->AddComponent<UIgame>();
        ui->TypeBlocksContent = tabs;
        ui->BlocksContent = content;
        ui->ButtonIdCell = selector;
        ui->ScrollbarBlockContent = scrollbar;
        ui->rotationPointer = gizmo;
        ui->imgButtonMove = Panel("Move", {50, 50}, c)->GetComponent<Image>();
        ui->imgButtonRotation = Panel("Rotate", {50, 50}, c)->GetComponent<Image>();
        Image* look = Panel("Look", {50, 50}, c)->GetComponent<Image>();
        // An alpha of 0.6 lets the camera-look test see that toggling changes the colour and keeps
        // the transparency.
        look->color = Color(1, 1, 1, 0.6f);
        ui->buttonCameraLook = look;
    }
    // The game objects go first, while their resource folder still exists. The root then returns
    // to its default, so later tests do not look in a deleted folder.
    void TearDown() override {
        engine::Runtime::Get().Shutdown();
        engine::Input::Reset();
        engine::EventSystem::Get().Reset();
        engine::Resources::SetRoot(engine::Resources::DefaultRoot());
        fs::remove_all(resources);
    }
    // A fixed step of 1/60 s makes game time independent of the machine: 15 frames are a quarter
    // of a second.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(1.0f / 60);
    }

    // Names come in child order, so comparing the result checks the order of the cells as well as
    // their choice. An active child must carry a ButtonBlock, as its name is read without a check.
    std::vector<std::string> VisibleCells() const {
        std::vector<std::string> out;
        for (int i = 0; i < content->childCount(); ++i) {
            GameObject* go = content->GetChild(i)->gameObject();
            if (go->activeSelf()) out.push_back(go->GetComponent<ButtonBlock>()->nameBlock);
        }
        return out;
    }
    // A tab counts as highlighted when its Image component is enabled; the tab object itself plays
    // no part.
    std::vector<bool> TabImages() const {
        std::vector<bool> out;
        for (int i = 0; i < tabs->childCount(); ++i) out.push_back(tabs->GetChild(i)->GetComponent<Image>()->enabled());
        return out;
    }
    float RowWidth() const { return content->GetComponent<RectTransform>()->sizeDelta().x; }
    Color SelectorColor(int i) const { return selector->GetChild(i)->GetComponent<Image>()->color; }
    static bool Active(const engine::Ref<Transform>& t) { return t->gameObject()->activeSelf(); }
};

// The alpha is a parameter because the selector buttons keep the one they had, whereas
// Color::Yellow() brings its own.
constexpr Color kYellowAt(float a) { return {1, 0.92f, 0.016f, a}; }
constexpr Color kBlackAt(float a) { return {0, 0, 0, a}; }

}  // namespace

TEST_F(Palette, StartShowsTheStructuralBlocksWithTheGizmoInRotateModeAndTheFirstControlSet) {
    Frames(1);
    // One cell per block template in listing order; the template that is no block is not offered, and the
    // template cell itself is gone at the end of the frame.
    ASSERT_EQ(ui->buttonBlocks.size(), 5u);
    const char* names[] = {"A_block", "B_block", "C_wheel", "E_wheel", "F_core"};
    const int types[] = {0, 0, 1, 1, 6};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ui->buttonBlocks[i]->nameBlock, names[i]);
        EXPECT_EQ(ui->buttonBlocks[i]->typeBlock, types[i]);
    }
    Frames(1);
    EXPECT_EQ(content->childCount(), 5);
    EXPECT_EQ(VisibleCells(), (std::vector<std::string>{"A_block", "B_block"}));
    EXPECT_EQ(ui->GetCurrentBlockType(), 0);
    EXPECT_EQ(ui->lastButtonId, 0);
    EXPECT_EQ(TabImages(), (std::vector<bool>{true, false, false, false, false, false, false}));

    // The icon goes into the cell's second child at its native size; a block without one keeps an empty image.
    Image* icon = ui->buttonBlocks[0]->transform()->GetChild(1)->GetComponent<Image>();
    ASSERT_NE(icon->sprite(), nullptr);
    // The Icon child was made 10 x 10, so this size can only come from the picture.
    EXPECT_EQ(icon->rectTransform()->sizeDelta(), Vec2(64, 48));
    EXPECT_EQ(ui->buttonBlocks[1]->transform()->GetChild(1)->GetComponent<Image>()->sprite(), nullptr);

    // Gizmo in rotate mode, its button yellow and the move button white.
    EXPECT_FALSE(gizmo->GetMoveBlock());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Active(gizmo->buttonRotXYZ[i]));
        EXPECT_FALSE(Active(gizmo->buttonMoveXYZ[i]));
    }
    EXPECT_EQ(ui->imgButtonRotation->color, Color::Yellow());
    EXPECT_EQ(ui->imgButtonMove->color, Color::White());

    // Control set 1, shown yellow among black buttons with the scene's alpha.
    EXPECT_EQ(input->idControl, IdControl::_1);
    EXPECT_EQ(SelectorColor(0), kYellowAt(kSelectorAlpha));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(SelectorColor(i), kBlackAt(kSelectorAlpha));

    // After the fitting routine: two cells wide, scrolled to the start.
    scrollbar->SetValue(0.7f);
    engine::Time::Reset();
    Frames(15);
    // Every visible cell brings one spacing, the last one too: 2 * (100 + 10) + 15 = 235.
    EXPECT_FLOAT_EQ(RowWidth(), 2 * (kCell + kSpacing) + kRightMargin);
    EXPECT_FLOAT_EQ(scrollbar->value(), 0);
}

TEST_F(Palette, ChoosingCategoriesShowsOnlyTheirCellsAndHighlightsOneTab) {
    Frames(2);
    struct Case {
        int category;
        std::vector<std::string> cells;
        float width;
    };
    // The rows run one after another on the same UIgame, so each starts from the category the row
    // before it left. The expected widths are 235, 235, 125, 15 and 235.
    const Case cases[] = {
        {1, {"C_wheel", "E_wheel"}, 2 * (kCell + kSpacing) + kRightMargin},
        {1, {"C_wheel", "E_wheel"}, 2 * (kCell + kSpacing) + kRightMargin},  // the same again: nothing changes
        {6, {"F_core"}, kCell + kSpacing + kRightMargin},
        {4, {}, kRightMargin},  // no flight blocks: an empty row, the right margin alone
        {0, {"A_block", "B_block"}, 2 * (kCell + kSpacing) + kRightMargin},
    };
    for (const Case& c : cases) {
        ui->SelectedTypeBlocks(c.category);
        // The width is fitted by a routine over several frames, so it cannot be read right after
        // the call.
        Frames(15);
        EXPECT_EQ(VisibleCells(), c.cells) << "category " << c.category;
        EXPECT_EQ(ui->GetCurrentBlockType(), c.category);
        // Comparing all seven flags also catches an earlier tab that stayed lit.
        std::vector<bool> want(7, false);
        want[c.category] = true;
        EXPECT_EQ(TabImages(), want) << "category " << c.category;
        EXPECT_FLOAT_EQ(RowWidth(), c.width) << "category " << c.category;
    }
}

// Mode 0 rotates and mode 1 moves. The steps build on one another: the refused mode 2 is tried
// while rotate holds, and the gizmo is hidden and shown again while move holds, which is not the
// mode it started in.
TEST_F(Palette, MoveAndRotateModesSwitchTheGizmoAndTheirButtons) {
    Frames(2);
    ui->ChangeMoveRotationBlock(2);  // no such mode
    EXPECT_FALSE(gizmo->GetMoveBlock());
    EXPECT_EQ(ui->imgButtonRotation->color, Color::Yellow());
    EXPECT_EQ(ui->imgButtonMove->color, Color::White());

    ui->ChangeMoveRotationBlock(1);
    EXPECT_TRUE(gizmo->GetMoveBlock());
    EXPECT_EQ(ui->imgButtonRotation->color, Color::White());
    EXPECT_EQ(ui->imgButtonMove->color, Color::Yellow());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Active(gizmo->buttonMoveXYZ[i]));
        EXPECT_FALSE(Active(gizmo->buttonRotXYZ[i]));
    }

    // Editing ends and the next block is selected: the mode last chosen comes back.
    gizmo->PointerOffOn(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Active(gizmo->pointXYZ[i]));
        EXPECT_FALSE(Active(gizmo->buttonMoveXYZ[i]));
        EXPECT_FALSE(Active(gizmo->buttonRotXYZ[i]));
    }
    // Showing the gizmo must not switch on both button groups: the markers return with the move
    // buttons alone.
    gizmo->PointerOffOn(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Active(gizmo->pointXYZ[i]));
        EXPECT_TRUE(Active(gizmo->buttonMoveXYZ[i]));
        EXPECT_FALSE(Active(gizmo->buttonRotXYZ[i]));
    }
    ui->ChangeMoveRotationBlock(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Active(gizmo->pointXYZ[i])) << "switching modes leaves the markers alone";
        EXPECT_FALSE(Active(gizmo->buttonMoveXYZ[i]));
        EXPECT_TRUE(Active(gizmo->buttonRotXYZ[i]));
    }
}

TEST_F(Palette, ControlSetSelectorMarksTheChosenSetAndTellsTheControlInput) {
    Frames(2);
    // The argument counts from 0 and the sets from 1, so 2 means IdControl::_3. The start has
    // already taken the input from the fixture's _3 to _1, so finding _3 again is the work of this
    // call.
    ui->SetIdCell(2);
    EXPECT_EQ(input->idControl, IdControl::_3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SelectorColor(i), i == 2 ? kYellowAt(kSelectorAlpha) : kBlackAt(kSelectorAlpha));
    ui->SetIdCell(7);  // no such set: a log line, nothing changes
    EXPECT_EQ(input->idControl, IdControl::_3);
    EXPECT_EQ(SelectorColor(2), kYellowAt(kSelectorAlpha));
}

TEST_F(Palette, CameraLookButtonTogglesAutoLookAndTurnsGreenWhileOn) {
    Frames(2);
    // The toggle is checked from a known off state; starting from on would swap the two expected
    // colours.
    ASSERT_FALSE(orbit->AutoLook);
    ui->ButtonCameraLook();
    EXPECT_TRUE(orbit->AutoLook);
    EXPECT_EQ(ui->buttonCameraLook->color, Color(0, 1, 0, 0.6f));
    ui->ButtonCameraLook();
    EXPECT_FALSE(orbit->AutoLook);
    // The second press must restore the original white with its 0.6 alpha, not merely remove the
    // green.
    EXPECT_EQ(ui->buttonCameraLook->color, Color(1, 1, 1, 0.6f));
}

TEST_F(Palette, LabelsTakeTheTextsOfTheirRoleAndExtraLabelsStayAlone) {
    auto* loc = GameObject::Create("Localization")->AddComponent<Localization>();
    loc->menu = false;
    Frames(1);
    // Filled in after the frame, so nothing Localization does as it starts can replace these
    // texts.
    loc->text_exit = {"Quit", "Sure?"};
    loc->text_training = {"Basics"};
    loc->text_set_block_info = "Pick a block";
    auto label = [](const char* text) {
        auto* t = GameObject::Create("Label")->AddComponent<engine::Text>();
        t->text = text;
        return engine::Ref<engine::Text>(t);
    };
    // Three labels meet two texts. They are paired by index, so the third has no partner and must
    // keep its "c" instead of being emptied or read past the end of the texts.
    ui->lang.text_exit = {label("a"), label("b"), label("c")};
    // The spelling differs between the two sides: these labels, text_traning, take their words
    // from text_training in Localization.
    ui->lang.text_traning = {label("d")};
    ui->lang.text_set_block_info = label("e");
    ui->ChangeLang();
    EXPECT_EQ(ui->lang.text_exit[0]->text, "Quit");
    EXPECT_EQ(ui->lang.text_exit[1]->text, "Sure?");
    EXPECT_EQ(ui->lang.text_exit[2]->text, "c");
    EXPECT_EQ(ui->lang.text_traning[0]->text, "Basics");
    EXPECT_EQ(ui->lang.text_set_block_info->text, "Pick a block");
}
