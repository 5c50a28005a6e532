#include <cmath>

#include "UiFixture.h"
#include "engine/ui/LayoutGroup.h"

using namespace engine;
using uitest::UiTest;

namespace {
// World rectangle (screen pixels) rounded for comparison.
void ExpectRect(RectTransform* rt, float x, float y, float w, float h) {
    Rect r = rt->GetWorldRect();
    EXPECT_NEAR(r.x, x, 0.01f) << rt->gameObject()->name;
    EXPECT_NEAR(r.y, y, 0.01f) << rt->gameObject()->name;
    EXPECT_NEAR(r.width, w, 0.01f) << rt->gameObject()->name;
    EXPECT_NEAR(r.height, h, 0.01f) << rt->gameObject()->name;
}
}  // namespace

TEST_F(UiTest, CanvasScalesFromItsReferenceResolution) {
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {{800, 600, 0, 1}, {1600, 1200, 0, 2}, {1600, 600, 0, 2}, {1600, 600, 1, 1}, {1600, 600, 0.5f, std::sqrt(2.0f)}};
    RectTransform* corner = MakeRect("Corner", {100, 50}, {-10, -20}, nullptr, {1, 1});
    for (const Case& c : cases) {
        Screen::width = c.w;
        Screen::height = c.h;
        canvas->matchWidthOrHeight = c.match;
        Canvas::ForceUpdateCanvases();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        // Anchored to the upper-right corner, it stays 10 x 20 units in from it at any size.
        Rect r = corner->GetWorldRect();
        EXPECT_NEAR(r.xMax(), c.w - (10 - 50) * c.scale, 0.01f);
        EXPECT_NEAR(r.yMax(), c.h - (20 - 25) * c.scale, 0.01f);
        EXPECT_NEAR(r.width, 100 * c.scale, 0.01f);
    }
}

TEST_F(UiTest, HorizontalGroupPlacesActiveChildrenInOrder) {
    RectTransform* content = MakeRect("Content", {400, 100}, {0, 0});  // screen x 200..600, y 250..350
    auto* group = content->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->padding = {10, 5, 7, 3};
    group->spacing = 4;
    RectTransform* a = MakeRect("A", {50, 30}, {0, 0}, content->transform());
    RectTransform* hidden = MakeRect("Hidden", {70, 70}, {0, 0}, content->transform());
    RectTransform* b = MakeRect("B", {60, 40}, {0, 0}, content->transform());
    b->SetLocalScale({1.5f, 1.5f, 1});  // scaled around its pivot without pushing anything
    RectTransform* c = MakeRect("C", {20, 90}, {0, 0}, content->transform());
    hidden->gameObject()->SetActive(false);
    Canvas::ForceUpdateCanvases();
    ExpectRect(a, 210, 350 - 7 - 30, 50, 30);
    ExpectRect(b, 264 - 15, 350 - 7 - 40 - 10, 90, 60);
    ExpectRect(c, 328, 350 - 7 - 90, 20, 90);

    // Centred: the row of 50 + 60 + 20 + 2 spacings = 138 is centred in the 385 x 90 inside the padding.
    group->childAlignment = TextAnchor::MiddleCenter;
    Canvas::ForceUpdateCanvases();
    float left = 210 + (385 - 138) / 2.0f;
    ExpectRect(a, left, 350 - 7 - (90 - 30) / 2.0f - 30, 50, 30);
    ExpectRect(c, left + 50 + 4 + 60 + 4, 350 - 7 - 90, 20, 90);

    // Showing the hidden child puts it back in its place in the row.
    group->childAlignment = TextAnchor::UpperLeft;
    hidden->gameObject()->SetActive(true);
    Canvas::ForceUpdateCanvases();
    ExpectRect(hidden, 264, 350 - 7 - 70, 70, 70);
    ExpectRect(b, 338 - 15, 350 - 7 - 40 - 10, 90, 60);

    // Controlled and expanded: children without a preferred size share the free width equally, and stay so
    // frame after frame.
    group->childControlWidth = true;
    group->childForceExpandWidth = true;
    hidden->gameObject()->SetActive(false);
    Canvas::ForceUpdateCanvases();
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(a->rect().width, (385 - 8) / 3.0f, 0.01f);
    EXPECT_NEAR(c->rect().width, (385 - 8) / 3.0f, 0.01f);
    ExpectRect(c, 210 + 2 * ((385 - 8) / 3.0f + 4), 350 - 7 - 90, (385 - 8) / 3.0f, 90);
}

TEST_F(UiTest, GridGroupFillsRowsOfFixedColumnCount) {
    RectTransform* content = MakeRect("Grid", {300, 200}, {0, 0}, nullptr, {0, 1});  // centre at (0, 600)
    content->SetPivot({0, 1});
    content->SetAnchoredPosition({0, 0});  // upper-left corner at the screen's
    auto* grid = content->gameObject()->AddComponent<GridLayoutGroup>();
    grid->padding = {4, 0, 6, 0};
    grid->cellSize = {40, 30};
    grid->spacing = {2, 3};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 5;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 12; ++i) cells.push_back(MakeRect("Cell" + std::to_string(i), {10, 10}, {0, 0}, content->transform()));
    cells[3]->gameObject()->SetActive(false);
    Canvas::ForceUpdateCanvases();
    // Active cells: 0 1 2 4 5 | 6 7 8 9 10 | 11
    auto expectCell = [&](int index, int col, int row) {
        ExpectRect(cells[size_t(index)], 4 + col * 42.0f, 600 - 6 - row * 33.0f - 30, 40, 30);
    };
    expectCell(0, 0, 0);
    expectCell(2, 2, 0);
    expectCell(4, 3, 0);
    expectCell(5, 4, 0);
    expectCell(6, 0, 1);
    expectCell(10, 4, 1);
    expectCell(11, 0, 2);
    int cols = 0, rows = 0;
    grid->GridSize(11, cols, rows);
    EXPECT_EQ(cols, 5);
    EXPECT_EQ(rows, 3);

    // Flexible: as many columns as fit 300 - 4 (7 of 42 = 294, plus the last spacing that is not needed).
    grid->constraint = GridLayoutGroup::Constraint::Flexible;
    grid->GridSize(11, cols, rows);
    EXPECT_EQ(cols, 7);
    EXPECT_EQ(rows, 2);
}

TEST_F(UiTest, MovingTheTransformIsTakenOverByTheAnchoredPosition) {
    RectTransform* panel = MakeRect("Panel", {200, 200}, {100, 0});
    RectTransform* item = MakeRect("Item", {20, 20}, {5, 5}, panel->transform(), {0, 0});
    // The item's pivot sits 5 units right of and above the panel's lower-left corner.
    EXPECT_NEAR(item->transform()->position().x, 400 + 100 - 100 + 5, 1e-3f);
    item->transform()->SetPosition({450, 260, 0});
    EXPECT_NEAR(item->anchoredPosition().x, 450 - 400, 1e-3f);
    EXPECT_NEAR(item->anchoredPosition().y, 260 - 200, 1e-3f);
    // Re-parented keeping its place on the screen, it keeps it after the layout pass too.
    item->transform()->SetParent(canvasObject->transform(), true);
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(item->transform()->position().x, 450, 1e-3f);
    EXPECT_NEAR(item->transform()->position().y, 260, 1e-3f);
    // A copy made under the panel keeps the original's anchored position.
    GameObject* copy = Instantiate(item->gameObject(), panel->transform());
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(copy->GetComponent<RectTransform>()->anchoredPosition(), item->anchoredPosition());
    // Insets: the lower-left corner 25 units up from a stretched parent's bottom, the top 60 units down.
    RectTransform* picture = MakeRect("Picture", {0, 0}, {0, 0}, panel->transform());
    picture->SetAnchorMin({0, 0});
    picture->SetAnchorMax({1, 1});
    picture->SetOffsetMin({0, 25});
    picture->SetOffsetMax({0, -60});
    Canvas::ForceUpdateCanvases();
    Rect r = picture->GetWorldRect();
    EXPECT_NEAR(r.y, 200 + 25, 1e-3f);
    EXPECT_NEAR(r.height, 200 - 85, 1e-3f);
    EXPECT_NEAR(r.width, 200, 1e-3f);
}

TEST_F(UiTest, ScreenPointToLocalPointFromTheLowerLeftPivot) {
    RectTransform* bg = MakeRect("Stick", {200, 200}, {0, 0});
    bg->SetPivot({0, 0});
    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(bg, {400, 300}, nullptr, local));
    EXPECT_NEAR(local.x, 0, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(bg, {500, 400}, nullptr, local));
    EXPECT_NEAR(local.x, 100, 1e-3f);
    // Scaled with the (1.15, 1.15, 0) a held button takes, points still convert.
    bg->SetLocalScale({2, 2, 0});
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(bg, {500, 400}, nullptr, local));
    EXPECT_NEAR(local.x, 50, 1e-3f);
    EXPECT_NEAR(local.y, 50, 1e-3f);
}
