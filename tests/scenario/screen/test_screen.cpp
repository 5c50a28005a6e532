// The game screen in the real "Map" scene, driven by the pointer: a palette cell arms the editor and the block
// is built by dragging out of the strip; a cell without a name does nothing; the gizmo's arrows (world objects
// on layer 11) move the selected block.
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/BtnInputEditBlock.h"
#include "game/ui/ButtonBlock.h"
#include "game/ui/RotationPointer.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace engine;

namespace {

struct Screen : MapScene {
    void SetUp() override { StartMap("sandbox"); }

    game::ButtonBlock* Cell(const std::string& name) {
        for (auto& c : ui()->buttonBlocks)
            if (c && c->nameBlock == name) return c.Get();
        return nullptr;
    }
    static Vec2 CentreOf(const GameObject* go) { return go->GetComponent<RectTransform>()->GetWorldRect().center(); }
};

}  // namespace

TEST_F(Screen, PressingACellAndDraggingOutBuildsThatBlock) {
    game::ButtonBlock* cell = Cell("Wooden_block");
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->gameObject()->activeInHierarchy()) << "structural blocks are shown at start";
    const Vec2 at = CentreOf(cell->gameObject());
    ASSERT_TRUE(game::Building::InBottomStrip(at));
    Input::InjectPointer(PointerAction::Down, at);
    Frames(1);
    EXPECT_EQ(building()->createNameBlock, "Wooden_block");

    pointer = ScreenOf({0.0f, 0.49f, 0.0f});  // the core's top
    Input::InjectMouseMove(pointer);
    Frames(2);
    pointer += Vec2(1, 0);
    Input::InjectMouseMove(pointer);
    Frames(1);
    Input::InjectPointer(PointerAction::Up, pointer);
    Frames(1);
    ASSERT_EQ(building()->listBlocks.size(), 2u);
    EXPECT_EQ(building()->listBlocks[1]->gameObject()->name, "Wooden_block");
    EXPECT_NEAR(building()->listBlocks[1]->transform()->position().y, 0.5f, 1e-3f) << "on the top point of the core";
}

TEST_F(Screen, ACellWithoutANameIgnoresThePointer) {
    game::ButtonBlock* cell = Cell("Wooden_block");
    ASSERT_NE(cell, nullptr);
    cell->nameBlock.clear();
    Input::InjectPointer(PointerAction::Down, CentreOf(cell->gameObject()));
    Frames(1);
    EXPECT_EQ(building()->createNameBlock, "");
    Input::InjectPointer(PointerAction::Up, CentreOf(cell->gameObject()));
    Frames(1);
}

TEST_F(Screen, TheGizmosArrowsMoveTheSelectedBlockThroughThePointer) {
    Tap({0.0f, 0.49f, 0.0f});
    ASSERT_TRUE(building()->editingBlock);
    game::RotationPointer* gizmo = ui()->rotationPointer.Get();
    ASSERT_NE(gizmo, nullptr);
    ASSERT_TRUE(gizmo->gameObject()->activeInHierarchy());
    EXPECT_FALSE(gizmo->GetMoveBlock()) << "rotate mode from the start";
    ui()->ChangeMoveRotationBlock(1);
    Frames(1);

    // The +x arrow: a press on it goes to the editor as move id 0.
    GameObject* plusX = nullptr;
    for (auto* b : gizmo->gameObject()->GetComponentsInChildren<game::BtnInputEditBlock>())
        if (!b->rotation && b->IdButton == 0) plusX = b->gameObject();
    ASSERT_NE(plusX, nullptr);
    EXPECT_EQ(plusX->layer(), game::BtnInputEditBlock::kLayer);
    const Vec3 before = core()->transform()->position();
    Input::InjectPointer(PointerAction::Down, ScreenOf(plusX->transform()->position()));
    Frames(1);
    Input::InjectPointer(PointerAction::Up, ScreenOf(plusX->transform()->position()));
    Frames(1);
    EXPECT_LT(Distance(core()->transform()->position(), before + Vec3(0.5f, 0, 0)), 1e-4f);
    EXPECT_TRUE(ui()->ButtonReturnRotation->activeSelf());
}
