// The block settings panel in the real "Map" scene: a selected block describes itself, the settings button
// opens the panel on that description, the panel's buttons and sliders edit the block at once, and the panel's
// own writes into its sliders never reach the block.
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WheelControl.h"
#include "game/localization/Localization.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace engine;
using namespace game;

namespace {

const Vec3 kCoreTop{0.0f, 0.49f, 0.0f};
const Vec3 kCoreRight{0.49f, 0.0f, 0.0f};
const Vec3 kCoreFront{0.0f, 0.0f, -0.49f};

struct SettingsPanel : MapScene {
    void SetUp() override { StartMap("sandbox"); }

    UIgame::BlockSetting& bs() const { return ui()->blockSetting; }
    static GameObject* Under(GameObject* root, const std::string& path) {
        Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    GameObject* PanelButton(const std::string& path) const { return Under(ui()->PanelBlockSetting.Get(), path); }
    void Press(GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->activeInHierarchy()) << go->name;
        go->GetComponent<Button>()->Press();
        Frames(1);
    }
    // Selects the block at `world` and presses the editing panel's settings button.
    void OpenOn(const Vec3& world) {
        Tap(world);
        ASSERT_TRUE(building()->editingBlock);
        Press(Under(ui()->PanelEditBlock.Get(), "ButtonSettings"));
        ASSERT_TRUE(ui()->PanelBlockSetting->activeSelf());
    }
    void Confirm() { Press(Under(ui()->PanelEditBlock.Get(), "ButtonConfirm")); }
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    static bool RowShown(Component* c) { return c && c->transform()->parent()->gameObject()->activeInHierarchy(); }
    std::string SetLabel() const { return bs().ButtonIdCell->text; }
};

TEST_F(SettingsPanel, AWheelShowsItsTwoButtonRowsThreeTogglesAndOneSlider) {
    ConnectionPoints* w = PlaceBlock("Motor_wheel", kCoreRight);
    ASSERT_NE(w, nullptr);
    auto* wheel = w->GetComponent<WheelControl>();
    Tap(w->transform()->position() + Vec3(0.2f, 0, 0));
    ASSERT_TRUE(building()->editingBlock);
    EXPECT_TRUE(Shown(bs().ButtonControllCreateBlock)) << "the overlay shows the selected wheel's buttons";
    EXPECT_TRUE(bs().btnUse_1->gameObject()->activeSelf());
    EXPECT_FALSE(ui()->PanelBlockSetting->activeSelf());

    Press(Under(ui()->PanelEditBlock.Get(), "ButtonSettings"));
    EXPECT_TRUE(Shown(bs().InputButton));
    EXPECT_TRUE(RowShown(bs().TextInput_1.Get()));
    EXPECT_TRUE(RowShown(bs().TextInput_2.Get()));
    EXPECT_EQ(bs().TextInput_1->text, Localization::localization->text_edit_block[0]);  // "text_forward"
    for (auto* t : {&bs().ButtonBool_1, &bs().ButtonBool_2, &bs().ButtonBool_3}) EXPECT_TRUE(Shown(*t));
    EXPECT_TRUE(RowShown(bs().Slider_1.Get()));
    EXPECT_FALSE(RowShown(bs().Slider_2.Get()));
    EXPECT_FALSE(RowShown(bs().Slider_3.Get()));
    EXPECT_FALSE(Shown(ui()->SetOther));
    EXPECT_EQ(bs().Slider_1->minValue(), 0.0f);
    EXPECT_EQ(bs().Slider_1->maxValue(), 2.0f);

    // The control set: four presses come round, the label runs 2, 3, 4, 1; the wheel follows each press.
    std::vector<std::string> labels;
    for (int i = 0; i < 4; ++i) {
        Press(PanelButton("InputButton/RowSet/ButtonSet"));
        labels.push_back(SetLabel());
        EXPECT_EQ(ToInt(wheel->idControl), (i + 1) % 4);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"2", "3", "4", "1"}));

    // The first input: nine presses come round, one of them shows the icon of None.
    const TypeControl start = wheel->moveForward;
    bool sawNone = false;
    for (int i = 0; i < 9; ++i) {
        Press(PanelButton("InputButton/RowInput_1/ButtonInput_1"));
        sawNone |= bs().iconInput_1->sprite() == ui()->iconBtnControl[0];
        EXPECT_EQ(bs().btnUse_1->GetChild(1)->gameObject()->GetComponent<Image>()->sprite(), bs().iconInput_1->sprite());
    }
    EXPECT_TRUE(sawNone);
    EXPECT_EQ(wheel->moveForward, start);

    // Toggle 2 (automatic) turns red and reaches the wheel at once; again grey.
    Press(bs().ButtonBool_2.Get());
    EXPECT_TRUE(wheel->autoRotation);
    EXPECT_EQ(bs().ButtonBool_2->GetComponent<Image>()->color, Color::Red());
    Press(bs().ButtonBool_2.Get());
    EXPECT_FALSE(wheel->autoRotation);
    EXPECT_EQ(bs().ButtonBool_2->GetComponent<Image>()->color, Color::Grey());

    // A player's slider change is rounded to two decimals, halves to even.
    for (auto [drag, shown] : {std::pair{0.125f, 0.12f}, {0.375f, 0.38f}, {1.234f, 1.23f}}) {
        bs().Slider_1->SetValue(drag);
        EXPECT_FLOAT_EQ(wheel->factorRatation, shown);
        EXPECT_EQ(bs().TextValueSlider_1->text, UIgame::NumberText(shown));
        EXPECT_FLOAT_EQ(bs().Slider_1->value(), shown);
    }
    EXPECT_EQ(bs().TextValueSlider_1->text, "1.23");
}

TEST_F(SettingsPanel, ShowingAndClosingNeverChangesTheBlocksRecord) {
    ConnectionPoints* w = PlaceBlock("Motor_wheel", kCoreRight);
    ASSERT_NE(w, nullptr);
    auto* wheel = w->GetComponent<WheelControl>();
    // As a hand-edited file leaves it: a speed of 5 on a 0..2 slider.
    SaveLoadBlockSetting stored = wheel->GetSaveBlock();
    stored.slider_1_value = 5;
    wheel->SetSettingBlock(NumParametersInput::FromStored(stored));
    // The slider stood at the value that is about to be shown, with other bounds, in whole numbers.
    bs().Slider_1->SetWholeNumbers(true);
    bs().Slider_1->SetMaxValue(180);
    bs().Slider_1->SetValueWithoutNotify(5);

    OpenOn(w->transform()->position() + Vec3(0.2f, 0, 0));
    EXPECT_EQ(wheel->GetSaveBlock(), stored) << "opening wrote nothing back";
    EXPECT_FALSE(ui()->setParameters) << "no mark left pending";
    EXPECT_EQ(bs().TextValueSlider_1->text, "5") << "the label shows the record";
    EXPECT_EQ(bs().Slider_1->value(), 2.0f) << "the slider clamps what it shows";
    Confirm();
    EXPECT_FALSE(ui()->PanelBlockSetting->activeSelf());
    EXPECT_EQ(wheel->GetSaveBlock(), stored) << "closing wrote nothing back";

    // Opened again, the player's first change is not swallowed.
    OpenOn(w->transform()->position() + Vec3(0.2f, 0, 0));
    bs().Slider_1->SetValue(0.5f);
    EXPECT_FLOAT_EQ(wheel->factorRatation, 0.5f);
}

TEST_F(SettingsPanel, ASteeringHingeShowsWholeNumberLimitsUnlessItIsUnlimited) {
    ConnectionPoints* h = PlaceBlock("Steering_hinge", kCoreFront);
    ASSERT_NE(h, nullptr);
    auto* hinge = h->GetComponent<SteeringHinge>();
    OpenOn(h->transform()->position() + Vec3(0, 0, -0.2f));
    for (Slider* s : {bs().Slider_2.Get(), bs().Slider_3.Get()}) {
        EXPECT_TRUE(RowShown(s));
        EXPECT_TRUE(s->wholeNumbers());
        EXPECT_EQ(s->minValue(), 0.0f);
        EXPECT_EQ(s->maxValue(), 180.0f);
    }
    bs().Slider_3->SetValue(90.4f);
    EXPECT_EQ(hinge->rotMax, 90);
    Confirm();

    hinge->noLimit = true;
    OpenOn(h->transform()->position() + Vec3(0, 0, -0.2f));
    EXPECT_TRUE(RowShown(bs().Slider_1.Get()));
    EXPECT_FALSE(RowShown(bs().Slider_2.Get()));
    EXPECT_FALSE(RowShown(bs().Slider_3.Get()));
    EXPECT_EQ(hinge->GetSaveBlock().slider_3_value, 90.0f) << "the limits are still stored";
}

TEST_F(SettingsPanel, ABlockWithoutSettingsShowsOnlyTheNoSettingsPage) {
    ConnectionPoints* b = PlaceBlock("Small_wooden_block", kCoreTop);
    ASSERT_NE(b, nullptr);
    OpenOn(b->transform()->position() + Vec3(0, 0.2f, 0));
    EXPECT_TRUE(Shown(ui()->SetOther));
    EXPECT_EQ(ui()->SetOther->GetComponent<Text>()->text, Localization::localization->text_set_block_info);
    for (auto* g : {&bs().InputButton, &bs().ButtonBool, &bs().Sliders}) EXPECT_FALSE(Shown(*g));
    // The panel's buttons do nothing without a loaded block.
    Confirm();
    ui()->ButtonInput(0);
    EXPECT_EQ(bs().curEditBlock.Get(), nullptr);
}

}  // namespace
