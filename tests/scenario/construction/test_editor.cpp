/*
 * Drives the construction editor in the loaded "Map" scene and checks block poses, the block list,
 * panels, markers and collision flags. Blocks are placed and selected with injected pointer input,
 * then moved, turned, deleted or confirmed by direct calls on Building. World points are projected
 * to pixels first, so a tested face must be in sight of the fixture's camera. A move's collision
 * test runs with a delay, so most checks let 0.15 s of game time pass before they read the result;
 * confirming settles it at once. The core is entry 0 of the block list throughout.
 */
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Input.h"
#include "engine/resources/Resources.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace engine;
using game::ConnectionPoints;

namespace {
// Points on the core's faces in sight of the test view.
const Vec3 kCoreTop{0.0f, 0.49f, 0.0f};
// Each of these points sits 0.01 inside a face that lies at 0.5. Only its projected pixel matters:
// the pointer there is over that face and not on its border.
const Vec3 kCoreRight{0.49f, 0.0f, 0.0f};
const Vec3 kCoreFront{0.0f, 0.0f, -0.49f};

// Makes a block straight from its template, without the palette drag, the snapping or the release,
// so a test can put it at an exact position. Callers run a frame before they ask for
// CollisionCheck.
ConnectionPoints* Spawn(const std::string& name, const Vec3& at) {
    GameObject* copy = Instantiate(Resources::Load("Blocks/" + name));
    copy->transform()->SetPosition(at);
    if (auto* c = copy->GetComponent<Collider>()) c->SetEnabled(false);  // as the editor does before testing
    return copy->GetComponent<ConnectionPoints>();
}
}  // namespace

// StartMap checks its work with ASSERT; a fatal failure there makes GoogleTest skip the test body,
// so the tests can use building() and ui() without checking them again.
struct CampaignMap : MapScene {
    void SetUp() override { StartMap("campaign"); }
};
// The same start-up in the free mode: GetModeGame() gives 1 here and 0 in the campaign, and the
// limits on where a block may stand differ.
struct SandboxMap : MapScene {
    void SetUp() override { StartMap("sandbox"); }
};

// The limits apply to the block's origin: 8 to either side in x and z, and 4.5 in height. A value
// on the limit passes and the next step beyond fails, as 8.0 and 8.001 show. Apart from the last
// case the blocks stand clear of the core, so only the limits decide.
TEST_F(CampaignMap, BuildingSpaceBoundsIncludeTheirEdges) {
    struct Case {
        Vec3 at;
        bool refused;
    } cases[] = {
        {{8.0f, 2.0f, 0.0f}, false},  {{8.001f, 2.0f, 0.0f}, true}, {{-8.0f, 2.0f, 0.0f}, false},
        {{0.0f, 4.5f, 5.0f}, false},  {{0.0f, 4.51f, 5.0f}, true},  {{3.0f, 2.0f, 8.0f}, false},
        {{3.0f, 2.0f, -8.01f}, true}, {{0.0f, 0.0f, 0.0f}, true},  // inside the core
    };
    for (const Case& c : cases) {
        ConnectionPoints* b = Spawn("Small_wooden_block", c.at);
        Frames(1);
        EXPECT_EQ(b->CollisionCheck(), c.refused) << c.at.x << "," << c.at.y << "," << c.at.z;
        Destroy(b->gameObject());
        Frames(1);
    }
}

// Each block isolates one rule. The one at x 0.2 overlaps the core, and the one at (300, 20) is
// far past the campaign's 8 and 4.5, yet both are accepted. Only the one at y -4.6 is refused.
TEST_F(SandboxMap, OnlyDepthLimitsABlockAndTheFreeMapIsSpawned) {
    ConnectionPoints* overlapping = Spawn("Small_wooden_block", {0.2f, 0.0f, 0.0f});
    ConnectionPoints* deep = Spawn("Small_wooden_block", {30.0f, -4.6f, 0.0f});
    ConnectionPoints* far = Spawn("Small_wooden_block", {300.0f, 20.0f, 0.0f});
    Frames(1);
    EXPECT_FALSE(overlapping->CollisionCheck());
    EXPECT_TRUE(deep->CollisionCheck());
    EXPECT_FALSE(far->CollisionCheck());
    EXPECT_EQ(building()->GetModeGame(), 1);
    EXPECT_FALSE(ui()->BoxLimiter->activeSelf());
    EXPECT_NE(GameObject::Find("Meadow"), nullptr);
}

TEST_F(CampaignMap, CampaignHasNoFreeMap) {
    EXPECT_EQ(building()->GetModeGame(), 0);
    EXPECT_TRUE(ui()->BoxLimiter->activeSelf());
    EXPECT_EQ(GameObject::Find("Meadow"), nullptr);
}

// With a width of 800 the strip is 800 / 8 = 100 px high and its upper edge is outside: 99.99 is
// in, 100 is not. Screen::width is shared state, so it is put back; EXPECT carries on after a
// failure, so that line is still reached.
TEST_F(CampaignMap, BottomStripIsAnEighthOfTheWidth) {
    const int width = Screen::width;
    Screen::width = 800;
    EXPECT_TRUE(game::Building::InBottomStrip({400, 99}));
    EXPECT_TRUE(game::Building::InBottomStrip({400, 99.99f}));
    EXPECT_FALSE(game::Building::InBottomStrip({400, 100}));
    Screen::width = width;
}

// At 1280 px the strip is 160 px high, so both y 40 and y 120 lie in it. The release must also
// disarm creation by clearing the name, or a later drag would still make the block. The one entry
// left in the list is the core.
TEST_F(CampaignMap, APaletteTapWithoutDraggingOutCreatesNothing) {
    building()->ChangeNameBlock("Small_wooden_block");
    EXPECT_EQ(building()->createNameBlock, "Small_wooden_block");
    Input::InjectPointer(PointerAction::Down, {640, 40});
    Frames(1);
    Input::InjectMouseMove({700, 120});  // still inside the 160 px strip
    Frames(2);
    EXPECT_EQ(building()->createBlock, nullptr);
    Input::InjectPointer(PointerAction::Up, {700, 120});
    Frames(1);
    EXPECT_EQ(building()->createNameBlock, "");
    EXPECT_EQ(building()->createBlock, nullptr);
    EXPECT_EQ(building()->listBlocks.size(), 1u);
}

// The block's origin is on its joining face, not in its middle: on the core's top it stands at y
// 0.5 and fills 0.5 to 1.5. The 270 degree turn about z points it away from that face. Once
// installed, its collider must be on again, since later drags and taps have to hit it.
TEST_F(CampaignMap, ABlockDraggedOntoTheCoreSnapsToTheNearestFreePoint) {
    ConnectionPoints* b = PlaceBlock("Small_wooden_block", kCoreTop);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(building()->listBlocks.size(), 2u);
    EXPECT_LT(Distance(b->transform()->position(), Vec3(0, 0.5f, 0)), 1e-4f);
    EXPECT_TRUE(SameRotation(b->transform()->rotation(), Euler(0, 0, 270)));
    EXPECT_EQ(b->gameObject()->name, "Small_wooden_block");
    EXPECT_TRUE(b->gameObject()->GetComponent<Collider>()->enabled());
    EXPECT_EQ(building()->createBlock, nullptr);
    EXPECT_FALSE(b->boxRed->gameObject()->activeSelf());

    ConnectionPoints* second = PlaceBlock("Small_wooden_block", kCoreFront);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(Distance(second->transform()->position(), Vec3(0, 0, -0.5f)), 1e-4f);
    EXPECT_EQ(building()->listBlocks.size(), 3u);
}

TEST_F(CampaignMap, ABlockAboveTheBuildingSpaceIsRefused) {
    // A stack on the core: origins at 0.5, 1.5 ... 4.5 are inside (the bound included), 5.5 is not.
    for (int k = 0; k < 5; ++k) {
        ConnectionPoints* b = PlaceBlock("Small_wooden_block", {0.0f, 0.49f + k, 0.0f});
        ASSERT_NE(b, nullptr) << k;
        EXPECT_LT(Distance(b->transform()->position(), Vec3(0, 0.5f + k, 0)), 1e-4f);
    }
    // The aim is just below the top of the fifth block, so the origin would land on 5.5, above the
    // limit of 4.5. PlaceBlock returns null because the list did not grow: it keeps the core and
    // five blocks. The dragged block and the armed name must be gone as well.
    EXPECT_EQ(PlaceBlock("Small_wooden_block", {0.0f, 5.49f, 0.0f}), nullptr);
    EXPECT_EQ(building()->listBlocks.size(), 6u);
    EXPECT_EQ(building()->createBlock, nullptr);
    EXPECT_EQ(building()->createNameBlock, "");
}

// The result depends on the order of the list, so a change in how points are collected can change
// where a block snaps when distances tie.
TEST_F(CampaignMap, EquidistantFreePointsGoToTheEarlierOne) {
    std::vector<Ref<Transform>> points;
    for (Transform* p : core()->Points()) points.push_back(p);
    // The core's points in order: +x, -x, +y, -y, +z, -z; its centre is 0.5 from all of them.
    EXPECT_EQ(game::Building::NearestPoint(points, {0, 0, 0}), points[0].Get());
    // A tie between +y and +z: both are sqrt(0.25² + 0.25²), about 0.354, away, and +y comes first
    // in the list. In the next check +z wins outright at a distance of 0.2.
    EXPECT_EQ(game::Building::NearestPoint(points, {0, 0.25f, 0.25f}), points[2].Get());
    EXPECT_EQ(game::Building::NearestPoint(points, {0, 0, 0.3f}), points[4].Get());
    EXPECT_EQ(game::Building::NearestPoint(points, {0, 200, 0}), nullptr);  // 99 and beyond is never taken
    EXPECT_EQ(game::Building::NearestPoint({}, {0, 0, 0}), nullptr);
}

// With the core selected, a move applies to every block in the list. With another block selected
// it concerns that block alone, which is why the tap on the core's front and the check of cpScript
// come first.
TEST_F(CampaignMap, MovingTheCoreMovesTheWholeMachine) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", kCoreTop);
    ConnectionPoints* b = PlaceBlock("Wooden_block", kCoreRight);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Vec3 pa = a->transform()->position(), pb = b->transform()->position();
    Tap(kCoreFront);
    ASSERT_TRUE(building()->editingBlock);
    ASSERT_EQ(building()->cpScript.Get(), core());
    EXPECT_TRUE(ui()->PanelEditBlock->activeSelf());
    EXPECT_FALSE(ui()->PanelBlocks->activeSelf());

    // The direction codes used in these tests are 0 for +x, 1 for -x, 2 for +y, 3 for -y and 4 for
    // +z. One call is a step of 0.5, so the core goes from z 0 to z 0.5.
    building()->MoveBlock(4);  // +z
    EXPECT_LT(Distance(core()->transform()->position(), Vec3(0, 0, 0.5f)), 1e-5f);
    EXPECT_LT(Distance(a->transform()->position(), pa + Vec3(0, 0, 0.5f)), 1e-5f);
    EXPECT_LT(Distance(b->transform()->position(), pb + Vec3(0, 0, 0.5f)), 1e-5f);
    EXPECT_TRUE(ui()->ButtonReturnRotation->activeSelf());
    Seconds(0.15f);
    // Each block was tested where it now stands: the core keeps its selection colour, the others lose theirs.
    EXPECT_FALSE(building()->intersectionBlock);
    EXPECT_TRUE(core()->boxRed->gameObject()->activeSelf());
    EXPECT_FALSE(a->boxRed->gameObject()->activeSelf());

    building()->MoveBlock(3);  // -y: the machine would sink into the ground
    Seconds(0.15f);
    EXPECT_TRUE(building()->intersectionBlock);
    // EditBlock(0) confirms and ends the selection; EditBlock(2) deletes the block or lets go of
    // the core. A refused confirm leaves the selection open, so the player can move the machine
    // back out, as the +y step does here.
    building()->EditBlock(0);  // confirming is refused while it collides
    EXPECT_TRUE(building()->editingBlock);
    building()->MoveBlock(2);
    Seconds(0.15f);
    EXPECT_FALSE(building()->intersectionBlock);
    building()->EditBlock(0);
    EXPECT_FALSE(building()->editingBlock);
    EXPECT_TRUE(ui()->PanelBlocks->activeSelf());
}

// RotationBlock takes an axis, 0 to 2, and turns by 45 degrees, so eight calls make 360. The
// position is compared too, because a turn must not let the block drift. The tolerance allows for
// rounding over eight multiplied rotations.
TEST_F(CampaignMap, EightTurnsOf45DegreesReturnTheBlockAndUndoRestoresTheSelectedPose) {
    ConnectionPoints* a = PlaceBlock("Long_wooden_beam", kCoreRight);
    ASSERT_NE(a, nullptr);
    const Vec3 p0 = a->transform()->position();
    const Quat q0 = a->transform()->rotation();
    Tap({2.0f, 0.0f, -0.49f});  // the front face of the beam
    ASSERT_TRUE(building()->editingBlock);
    ASSERT_EQ(building()->cpScript.Get(), a);
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < 8; ++i) building()->RotationBlock(axis);
        EXPECT_TRUE(SameRotation(a->transform()->rotation(), q0, 1e-4f)) << axis;
        EXPECT_LT(Distance(a->transform()->position(), p0), 1e-4f) << axis;
    }
    // Two turns about different axes and a move are undone by a single call: code 3 puts back the
    // pose the block had when it was selected, rather than taking back the last step. With nothing
    // left to undo, its button hides.
    building()->RotationBlock(1);
    building()->RotationBlock(0);
    building()->MoveBlock(0);
    EXPECT_FALSE(SameRotation(a->transform()->rotation(), q0, 1e-3f));
    building()->RotationBlock(3);
    EXPECT_TRUE(SameRotation(a->transform()->rotation(), q0, 1e-4f));
    EXPECT_LT(Distance(a->transform()->position(), p0), 1e-4f);
    EXPECT_FALSE(ui()->ButtonReturnRotation->activeSelf());
}

TEST_F(CampaignMap, DeleteRemovesABlockButOnlyLetsGoOfTheCore) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", kCoreTop);
    ASSERT_NE(a, nullptr);
    Tap(kCoreFront);
    ASSERT_TRUE(building()->editingBlock);
    ASSERT_EQ(building()->cpScript.Get(), core());
    // On the core, code 2 only ends the selection and clears its colour. The core must survive,
    // since the rest of the editor reads it as entry 0 of the list.
    building()->EditBlock(2);
    Frames(1);
    EXPECT_FALSE(building()->editingBlock);
    EXPECT_EQ(building()->createBlock, nullptr);
    EXPECT_EQ(building()->listBlocks.size(), 2u);
    ASSERT_NE(core(), nullptr);
    EXPECT_FALSE(core()->boxRed->gameObject()->activeSelf());

    Tap({0.0f, 1.0f, -0.49f});  // the front face of the block on top
    ASSERT_TRUE(building()->editingBlock);
    ASSERT_EQ(building()->cpScript.Get(), a);
    building()->EditBlock(2);
    Frames(1);
    // The deleted block's entry stays in the list until the delayed clean-up, so code that walks
    // the list in between must cope with an entry whose block has been deleted.
    EXPECT_EQ(building()->listBlocks.size(), 2u);  // cleaned 0.1 s later
    Seconds(0.15f);
    EXPECT_EQ(building()->listBlocks.size(), 1u);
    EXPECT_EQ(building()->listBlocks[0].Get(), core());
}

TEST_F(CampaignMap, DeleteAllKeepsOnlyTheCoreAtTheOrigin) {
    ASSERT_NE(PlaceBlock("Small_wooden_block", kCoreTop), nullptr);
    ASSERT_NE(PlaceBlock("Metal_block", kCoreRight), nullptr);
    // The core is moved and turned first, so that the checks below prove its pose is reset and not
    // merely left alone. Unlike a single delete, the list is already down to the core after one
    // frame.
    core()->transform()->SetPositionAndRotation({1, 0, 1}, Euler(0, 30, 0));
    building()->DeleteAllBlocks();
    Frames(1);
    ASSERT_EQ(building()->listBlocks.size(), 1u);
    EXPECT_EQ(core()->transform()->position(), Vec3(0));
    EXPECT_TRUE(SameRotation(core()->transform()->rotation(), QuatIdentity()));
}

// In the marker lists, index 0 of x is the positive side and index 1 of z the negative one; y
// shows both of its markers at once. New warnings come one per frame, so z needs a second frame
// here, while a return inside the borders clears all three axes in a single frame.
TEST_F(CampaignMap, MapBorderMarkersFollowTheCore) {
    core()->transform()->SetPosition({2000.5f, 0, 0});
    Frames(1);
    EXPECT_TRUE(ui()->BorderX[0]->gameObject()->activeSelf());
    EXPECT_FALSE(ui()->BorderX[1]->gameObject()->activeSelf());
    core()->transform()->SetPosition({2000.5f, 2600, -2100});
    Frames(1);  // one new warning a frame: y first
    EXPECT_TRUE(ui()->BorderY[0]->gameObject()->activeSelf());
    EXPECT_TRUE(ui()->BorderY[1]->gameObject()->activeSelf());
    EXPECT_FALSE(ui()->BorderZ[1]->gameObject()->activeSelf());
    Frames(1);
    EXPECT_TRUE(ui()->BorderZ[1]->gameObject()->activeSelf());
    core()->transform()->SetPosition({1999, 0, 0});
    Frames(1);
    for (auto* list : {&ui()->BorderX, &ui()->BorderY, &ui()->BorderZ})
        for (auto& m : *list) EXPECT_FALSE(m->gameObject()->activeSelf());
    EXPECT_FALSE(building()->borderEnable[0] || building()->borderEnable[1] || building()->borderEnable[2]);
}

// A collision test can still be pending when its block is deleted or confirmed. Its late result
// must neither colour the old block nor set intersectionBlock, which belongs to the current
// selection and would block the next confirm.
TEST_F(CampaignMap, ACollisionTestEndingAfterTheBlockWasLetGoOfLeavesItAndTheNextSelectionAlone) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", kCoreTop);
    ConnectionPoints* b = PlaceBlock("Small_wooden_block", kCoreRight);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Deleted while it collides: the next block selected starts free.
    Tap({1.0f, 0.0f, -0.49f});
    ASSERT_EQ(building()->cpScript.Get(), b);
    // The block filled x 0.5 to 1.5; a step of -0.5 puts it at 0 to 1, which overlaps the core up
    // to 0.5.
    building()->MoveBlock(1);  // -x: into the core
    Seconds(0.15f);
    ASSERT_TRUE(building()->intersectionBlock);
    building()->EditBlock(2);
    Frames(1);
    Tap({0.0f, 1.0f, -0.49f});
    ASSERT_EQ(building()->cpScript.Get(), a);
    EXPECT_FALSE(building()->intersectionBlock);

    // Confirmed before its test ran: the test no longer colours it or speaks for the selection.
    building()->MoveBlock(0);  // +x: clear
    building()->EditBlock(0);
    ASSERT_FALSE(building()->editingBlock);
    Seconds(0.15f);
    EXPECT_FALSE(a->boxRed->gameObject()->activeSelf());
    EXPECT_FALSE(building()->intersectionBlock);
    // The confirmed step moved the block's middle from x 0 to x 0.5, so the tap aims there. The
    // two moves below bring it to x 0.5 to 1.5 and y 0 to 1: it touches the core's side without
    // overlapping it, so the confirm is accepted.
    Tap({0.5f, 1.0f, -0.49f});
    ASSERT_EQ(building()->cpScript.Get(), a);
    building()->MoveBlock(0);  // +x again
    building()->MoveBlock(3);  // -y: onto the core's level, beside it (x 0.5 .. 1.5 is where b was)
    building()->EditBlock(0);
    ASSERT_FALSE(building()->editingBlock);
    Seconds(0.15f);
    EXPECT_FALSE(a->boxRed->gameObject()->activeSelf());
    EXPECT_FALSE(building()->intersectionBlock);
}

// The flag stands for the whole machine while each red box stands for its own block. A clear
// result for one block must not wipe out the hit of another: here the core collides and the block
// above, now at y 0 to 1, does not.
TEST_F(CampaignMap, MovingTheCoreCollidesWhenAnyBlockOfTheMachineDoes) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", kCoreTop);
    ASSERT_NE(a, nullptr);
    Tap(kCoreFront);
    ASSERT_EQ(building()->cpScript.Get(), core());
    building()->MoveBlock(3);  // -y: the core sinks into the ground, the block on top stays above it
    Seconds(0.15f);
    EXPECT_TRUE(building()->intersectionBlock);
    EXPECT_TRUE(core()->boxRed->gameObject()->activeSelf());
    EXPECT_FALSE(a->boxRed->gameObject()->activeSelf());
    building()->EditBlock(0);
    EXPECT_TRUE(building()->editingBlock);  // refused
}

// The free points found for a target are kept in trPoint. The core is the target twice in a row
// here, and its +x point was filled in between, so a list kept from the first drag would still
// offer that point.
TEST_F(SandboxMap, ANewBlockLooksForTheFreePointsOfItsTargetAfresh) {
    ASSERT_NE(PlaceBlock("Small_wooden_block", kCoreRight), nullptr);
    Transform* filled = core()->Points().at(0);  // +x
    building()->ChangeNameBlock("Small_wooden_block");
    Input::InjectPointer(PointerAction::Down, EmptyStripPoint());
    Frames(1);
    pointer = ScreenOf(kCoreFront);  // the core again, straight from the strip
    Input::InjectMouseMove(pointer);
    // The first frame makes the block and the second finds the target's free points, so trPoint
    // cannot be checked any earlier.
    Frames(2);
    ASSERT_NE(building()->createBlock, nullptr);
    EXPECT_FALSE(building()->trPoint.empty());
    for (const Ref<Transform>& p : building()->trPoint) EXPECT_NE(p.Get(), filled);
    Input::InjectPointer(PointerAction::Up, pointer);
    Frames(1);
}

TEST_F(SandboxMap, ABlockOverATargetWithNoFreePointIsRefused) {
    // A plate on the core offers one point; a block on that point leaves it none.
    ConnectionPoints* plate = PlaceBlock("Armour_plate", kCoreRight);
    ASSERT_NE(plate, nullptr);
    // The plate fills x 0.5 to 0.75, so 0.74 is just inside its outer face and the block snaps to
    // 0.75. The later aim at x 0.62 hits the plate's own edge, which makes the plate the target
    // and not the block on it.
    ConnectionPoints* onPlate = PlaceBlock("Small_wooden_block", {0.74f, 0.0f, 0.0f});
    ASSERT_NE(onPlate, nullptr);
    ASSERT_LT(Distance(onPlate->transform()->position(), Vec3(0.75f, 0, 0)), 1e-4f);
    EXPECT_EQ(PlaceBlock("Small_wooden_block", {0.62f, 0.0f, -0.47f}), nullptr);  // the plate's front edge
    EXPECT_EQ(building()->listBlocks.size(), 3u);
    EXPECT_EQ(building()->createBlock, nullptr);
}

TEST_F(SandboxMap, SpringEndsPairInTheOrderTheyArePlaced) {
    // The spring block's template is not in the palette yet: each end gets its spring as the template will give it.
    auto springEnd = [](GameObject* go) {
        // PlaceBlock runs this between making the block and releasing it, so the spring is already
        // there when the block is installed, which is when the ends are paired.
        go->AddComponent<game::Spring>();
        go->AddComponent<game::MechanicalControl>()->typeMechanical = game::TypeMechanical::Spring;
    };
    ConnectionPoints* first = PlaceBlock("Small_wooden_block", kCoreTop, springEnd);
    ASSERT_NE(first, nullptr);
    auto* s1 = first->GetComponent<game::Spring>();
    EXPECT_TRUE(s1->GetFirtsPoint());
    EXPECT_EQ(s1->GetAttachmentPoint(), nullptr);
    EXPECT_EQ(building()->contractPointSpring.Get(), first->transform());

    ASSERT_NE(PlaceBlock("Small_wooden_block", kCoreFront), nullptr);  // a plain block between: the end waits on
    EXPECT_EQ(building()->contractPointSpring.Get(), first->transform());

    // contractPointSpring holds the end that still waits for a partner. Installing the second end
    // links the two both ways and empties it. Only the end placed first keeps GetFirtsPoint()
    // true, which tells the pair apart.
    ConnectionPoints* second = PlaceBlock("Small_wooden_block", kCoreRight, springEnd);
    ASSERT_NE(second, nullptr);
    auto* s2 = second->GetComponent<game::Spring>();
    EXPECT_EQ(s1->GetAttachmentPoint(), second->transform());
    EXPECT_EQ(s2->GetAttachmentPoint(), first->transform());
    EXPECT_TRUE(s1->GetFirtsPoint());
    EXPECT_FALSE(s2->GetFirtsPoint());
    EXPECT_EQ(building()->contractPointSpring, nullptr);
    // Both ends show the first end's settings.
    EXPECT_EQ(second->GetComponent<game::MechanicalControl>()->SpringPartner(),
              first->GetComponent<game::MechanicalControl>());

    // The next end waits for a partner of its own.
    ConnectionPoints* third = PlaceBlock("Small_wooden_block", {0.0f, 1.49f, 0.0f}, springEnd);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->GetComponent<game::Spring>()->GetFirtsPoint());
    EXPECT_EQ(building()->contractPointSpring.Get(), third->transform());
}

namespace {
// Every block's pose seen from the core: what moving or turning the whole machine keeps.
std::vector<std::pair<Vec3, Quat>> ShapeOf(const std::vector<Ref<ConnectionPoints>>& blocks) {
    // The core must be the first entry; at(0) throws on an empty list. Taking off the core's
    // position and rotation leaves what a rigid motion cannot change: with the core at z 0.5 and a
    // block at (0, 0.5, 0.5), the offset is still (0, 0.5, 0).
    const Transform* core = blocks.at(0)->transform();
    std::vector<std::pair<Vec3, Quat>> out;
    for (const auto& b : blocks)
        out.push_back({Inverse(core->rotation()) * (b->transform()->position() - core->position()),
                       Inverse(core->rotation()) * b->transform()->rotation()});
    return out;
}
// The size check guards the indexing of b in the loop. ASSERT_EQ in a helper leaves only the
// helper, so the calling test is marked as failed but goes on.
void ExpectSameShape(const std::vector<std::pair<Vec3, Quat>>& a, const std::vector<std::pair<Vec3, Quat>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_LT(Distance(a[i].first, b[i].first), 1e-4f) << i;
        EXPECT_TRUE(SameRotation(a[i].second, b[i].second, 1e-4f)) << i;
    }
}
}  // namespace

TEST_F(CampaignMap, UndoAfterMovingTheCoreBringsTheWholeMachineBack) {
    ASSERT_NE(PlaceBlock("Small_wooden_block", kCoreTop), nullptr);
    ASSERT_NE(PlaceBlock("Wooden_block", kCoreRight), nullptr);
    std::vector<Vec3> pos;
    std::vector<Quat> rot;
    for (auto& b : building()->listBlocks) {
        pos.push_back(b->transform()->position());
        rot.push_back(b->transform()->rotation());
    }
    Tap(kCoreFront);
    ASSERT_EQ(building()->cpScript.Get(), core());
    building()->MoveBlock(4);
    building()->MoveBlock(2);
    // One undo must take back both moves for every block, not just for the selected core. The wait
    // further down then shows that the tests started by those moves leave no collision behind that
    // would refuse the confirm.
    building()->RotationBlock(3);
    for (size_t i = 0; i < pos.size(); ++i) {
        const Transform* t = building()->listBlocks[i]->transform();
        EXPECT_LT(Distance(t->position(), pos[i]), 1e-5f) << i;
        EXPECT_TRUE(SameRotation(t->rotation(), rot[i])) << i;
    }
    Seconds(0.15f);
    EXPECT_FALSE(building()->intersectionBlock);
    building()->EditBlock(0);
    EXPECT_FALSE(building()->editingBlock);
}

TEST_F(SandboxMap, TurningTheCoreTurnsTheWholeMachineAndUndoTurnsItBack) {
    ASSERT_NE(PlaceBlock("Small_wooden_block", kCoreTop), nullptr);
    ASSERT_NE(PlaceBlock("Long_wooden_beam", kCoreRight), nullptr);
    // The shape is taken before the first turn and compared after each change. Since it is
    // relative to the core, it stays equal while the machine turns; the core's own rotation is
    // checked apart, or a call that did nothing would pass.
    const auto shape = ShapeOf(building()->listBlocks);
    const Quat coreRot = core()->transform()->rotation();
    Tap(kCoreFront);
    ASSERT_EQ(building()->cpScript.Get(), core());
    building()->RotationBlock(1);
    building()->RotationBlock(1);  // a quarter turn about the gizmo's up axis
    EXPECT_FALSE(SameRotation(core()->transform()->rotation(), coreRot, 1e-3f));
    ExpectSameShape(ShapeOf(building()->listBlocks), shape);
    building()->RotationBlock(0);
    ExpectSameShape(ShapeOf(building()->listBlocks), shape);
    building()->RotationBlock(3);
    EXPECT_TRUE(SameRotation(core()->transform()->rotation(), coreRot));
    ExpectSameShape(ShapeOf(building()->listBlocks), shape);

    // Turned and confirmed, the machine still holds together in play.
    building()->RotationBlock(2);
    building()->EditBlock(0);
    ASSERT_FALSE(building()->editingBlock);
    PressSpace();
    // The joints are not checked right after the key press: play gets 0.6 s, and
    // checkBlocksConnect must be set before the joint lists mean anything. The loop starts at 1 to
    // leave out the core; each other block needs at least one joint.
    Seconds(0.6f);
    ASSERT_TRUE(building()->checkBlocksConnect);
    for (size_t i = 1; i < building()->listBlocks.size(); ++i)
        EXPECT_FALSE(building()->listBlocks[i]->listFixedJoints.empty()) << i;
}

// Confirming runs the pending collision tests at once instead of trusting a flag that is still
// clear from before the move. Otherwise a quick confirm could install a block inside another: here
// the block drops from y 0.5 to 1.5 to y 0 to 1, into the core's upper half.
TEST_F(CampaignMap, ConfirmRightAfterAMoveWaitsForItsCollisionTest) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", kCoreTop);
    ASSERT_NE(a, nullptr);
    Tap({0.0f, 1.0f, -0.49f});
    ASSERT_EQ(building()->cpScript.Get(), a);
    building()->MoveBlock(3);  // -y: into the core
    building()->EditBlock(0);  // at once, before the test would have run
    EXPECT_TRUE(building()->editingBlock);
    EXPECT_TRUE(building()->intersectionBlock);
    EXPECT_TRUE(a->boxRed->gameObject()->activeSelf());
    building()->MoveBlock(2);  // out again, and confirmed at once: accepted
    building()->EditBlock(0);
    EXPECT_FALSE(building()->editingBlock);
    Seconds(0.15f);  // the tests it settled do not run a second time
    EXPECT_FALSE(a->boxRed->gameObject()->activeSelf());

    // Letting go of the core after sinking it into the ground waits for its test as well.
    Tap(kCoreFront);
    ASSERT_EQ(building()->cpScript.Get(), core());
    building()->MoveBlock(3);
    // Letting go of the core keeps the machine in place, so it is refused on a collision just as a
    // confirm is. Deleting another block while it collides goes through, since the block
    // disappears.
    building()->EditBlock(2);
    EXPECT_TRUE(building()->editingBlock);
    EXPECT_TRUE(building()->intersectionBlock);
}

// PlaceBlock would spend further frames over the target before releasing, so the drag is done by
// hand: the block is made in one frame and released in the next. The release must clear the drag
// even though the wheel has no point to snap to.
TEST_F(SandboxMap, AReleaseOverABlockWithoutPointsEndsTheDrag) {
    ConnectionPoints* wheel = PlaceBlock("Motor_wheel", kCoreRight);
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(wheel->PointCount(), 0);
    const Vec3 onWheel = wheel->correctPos->position() + Vec3(0.25f, 0.3f, 0.0f);
    building()->ChangeNameBlock("Small_wooden_block");
    Input::InjectPointer(PointerAction::Down, EmptyStripPoint());
    Frames(1);
    pointer = ScreenOf(onWheel);
    Input::InjectMouseMove(pointer);
    Frames(1);
    ASSERT_NE(building()->createBlock, nullptr);
    Input::InjectPointer(PointerAction::Up, pointer);  // released the first time it is over the wheel
    Frames(1);
    EXPECT_EQ(building()->instanceId, game::InstanceIdOf(wheel->transform())) << "the wheel was the target";
    EXPECT_EQ(building()->createBlock, nullptr);
    EXPECT_EQ(building()->createNameBlock, "");
    EXPECT_EQ(building()->listBlocks.size(), 2u);
    // The next tap selects, and installs nothing.
    Tap(kCoreFront);
    // A drag left armed would show here as a third entry or as a tap that selects nothing.
    EXPECT_EQ(building()->listBlocks.size(), 2u);
    EXPECT_EQ(building()->cpScript.Get(), core());
    EXPECT_TRUE(building()->editingBlock);
}
