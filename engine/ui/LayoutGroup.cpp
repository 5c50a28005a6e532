/*
 * Arranges the children of a UI object in a row, a column or a grid inside its padded rectangle.
 * Each ApplyLayout collects the participating children afresh, works out sizes and offsets with y
 * running down from the upper-left corner, and hands them to PlaceChild, which turns them into
 * anchors, size and anchored position. Rows and columns share LayoutAlong, told apart by an axis
 * number, 0 for x and 1 for y. The results rest on the group's own rectangle, so its size must be
 * settled before the pass reaches it.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/resources/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace engine {

// A disabled LayoutElement counts as absent, so its ignoreLayout flag does not take the child out
// of the layout.
std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* c = t->GetChild(i)->gameObject();
        if (!c->activeInHierarchy()) continue;
        auto* rt = c->GetComponent<RectTransform>();
        if (!rt) continue;
        if (auto* le = c->GetComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// The first source that answers wins. A LayoutElement value of 0 is an answer, and only a negative
// one falls through to the text or picture. A child with none of them gets 0, so under a
// controlling group it has no extent unless it takes a flexible share.
float LayoutGroup::PreferredSize(RectTransform* child, int axis) {
    GameObject* go = child->gameObject();
    if (auto* le = go->GetComponent<LayoutElement>(); le && le->enabled()) {
        float p = axis == 0 ? le->preferredWidth : le->preferredHeight;
        if (p >= 0) return p;
    }
    if (auto* t = go->GetComponent<Text>(); t && t->enabled()) return axis == 0 ? t->preferredWidth() : t->preferredHeight();
    if (auto* img = go->GetComponent<Image>(); img && img->enabled() && img->sprite()) {
        Canvas* c = img->canvas();
        float refPpu = c ? c->referencePixelsPerUnit : 100.0f;
        const Sprite& s = *img->sprite();
        // Sprite pixels become canvas units: 64 pixels at 50 pixels per unit, with a canvas
        // reference of 100, ask for 128 units.
        return float(axis == 0 ? s.width : s.height) * refPpu / s.pixelsPerUnit;
    }
    return 0;
}

// With both anchors on the group's upper-left corner the anchor span is zero, so sizeDelta is the
// size itself. The anchored position is where the pivot goes: x = 10, w = 100, pivot 0.5 and a
// counted scale of 2 give 10 + 100 * 0.5 * 2 = 110, and the scaled child then covers 10 to 210. y
// is negated because the layout counts downwards.
void LayoutGroup::PlaceChild(RectTransform* child, float x, float y, float w, float h, Vec2 s) {
    child->SetAnchorMin({0, 1});
    child->SetAnchorMax({0, 1});
    child->SetSizeDelta({w, h});
    Vec2 pivot = child->pivot();
    child->SetAnchoredPosition({x + w * pivot.x * s.x, -y - h * (1 - pivot.y) * s.y});
}

// The alignment value is read as a 3 x 3 table, column from a % 3 and row from a / 3. For value 5
// with 200 units to spare, the x offset is 200 (end) and the y offset 100 (centre). When the
// content is too large the spare room is negative, so centred content sticks out equally on both
// sides.
float LayoutGroup::AlignOffset(int axis, float required, float available) const {
    const int a = static_cast<int>(childAlignment);
    const int align = axis == 0 ? a % 3 : a / 3;  // 0 start, 1 centre, 2 end
    return (available - required) * 0.5f * float(align);
}

void HorizontalLayoutGroup::Reflect(Reflector& r) {
    LayoutGroup::Reflect(r);
    r("spacing", spacing)("childControlWidth", childControlWidth)("childControlHeight", childControlHeight)(
        "childForceExpandWidth", childForceExpandWidth)("childForceExpandHeight", childForceExpandHeight)(
        "reverseArrangement", reverseArrangement)("childScaleWidth", childScaleWidth)(
        "childScaleHeight", childScaleHeight);
}

void HorizontalLayoutGroup::ApplyLayout() { LayoutAlong(0); }

// Works in two passes: the first measures every child and sums sizes and flexible weights, the
// second places them, since no share can be known before the sums are complete. "Main" is the
// direction of the row or column, "cross" the other one.
void HorizontalLayoutGroup::LayoutAlong(int axis) {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    std::vector<RectTransform*> kids = LayoutChildren();
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    const Rect r = self->rect();
    const int cross = 1 - axis;
    const float innerSize[2] = {r.width - float(padding.horizontal()), r.height - float(padding.vertical())};
    const float start[2] = {float(padding.left), float(padding.top)};
    const bool controlMain = axis == 0 ? childControlWidth : childControlHeight;
    const bool controlCross = axis == 0 ? childControlHeight : childControlWidth;
    const bool expandMain = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool expandCross = axis == 0 ? childForceExpandHeight : childForceExpandWidth;

    auto countedScale = [&](RectTransform* k) {
        Vec3 ls = k->localScale();
        return Vec2{childScaleWidth ? ls.x : 1.0f, childScaleHeight ? ls.y : 1.0f};
    };
    struct Item {
        RectTransform* rt;
        float size[2];
        float flexible;
    };
    std::vector<Item> items;
    float total = 0, flexTotal = 0;
    // Indexed by the real axis, 0 = width and 1 = height, unlike controlMain and controlCross,
    // which follow the layout direction.
    const bool control[2] = {childControlWidth, childControlHeight};
    for (RectTransform* k : kids) {
        // An uncontrolled child keeps the size it has now. It is read before PlaceChild replaces
        // the anchors, so a child stretched by its anchors keeps its stretched size.
        Item it{k, {k->rect().width, k->rect().height}, 0};
        for (int a = 0; a < 2; ++a)
            if (control[a]) it.size[a] = PreferredSize(k, a);
        if (auto* le = k->GetComponent<LayoutElement>(); le && le->enabled()) {
            float f = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
            if (f > 0) it.flexible = f;
        }
        if (expandMain) it.flexible = std::max(it.flexible, 1.0f);
        Vec2 s = countedScale(k);
        total += it.size[axis] * s[axis];
        flexTotal += it.flexible;
        items.push_back(it);
    }
    // There is one gap fewer than there are children; the check keeps the unsigned size() - 1 from
    // wrapping around on an empty group.
    if (!items.empty()) total += spacing * float(items.size() - 1);
    float leftover = innerSize[axis] - total;
    float pos = start[axis];
    // When flexible children are about to fill the spare room nothing is left to align, so the
    // block begins at the padding.
    if (!(controlMain && flexTotal > 0 && leftover > 0)) pos += AlignOffset(axis, total, innerSize[axis]);
    for (Item& it : items) {
        Vec2 s = countedScale(it.rt);
        float mainSize = it.size[axis];
        // Shares follow the weights: with 200 units left over and weights 1, 1 and 2, the children
        // grow by 50, 50 and 100.
        if (controlMain && flexTotal > 0 && leftover > 0) mainSize += leftover * it.flexible / flexTotal;
        float crossSize = it.size[cross];
        if (controlCross && expandCross) crossSize = innerSize[cross];
        float crossPos = start[cross] + AlignOffset(cross, crossSize * s[cross], innerSize[cross]);
        float xy[2], wh[2];
        xy[axis] = pos;
        xy[cross] = crossPos;
        wh[axis] = mainSize;
        wh[cross] = crossSize;
        PlaceChild(it.rt, xy[0], xy[1], wh[0], wh[1], s);
        pos += mainSize * s[axis] + spacing;
    }
}

void GridLayoutGroup::Reflect(Reflector& r) {
    LayoutGroup::Reflect(r);
    r("cellSize", cellSize)("spacing", spacing)("startCorner", startCorner)("startAxis", startAxis)(
        "constraint", constraint)("constraintCount", constraintCount);
}

// The count that is not fixed comes from a division rounded up: 7 children in 3 columns need (7 +
// 2) / 3 = 3 rows. A constraintCount below 1 is taken as 1, which keeps the divisor valid.
void GridLayoutGroup::GridSize(int n, int& columns, int& rows) const {
    auto* self = GetComponent<RectTransform>();
    Rect r = self ? self->rect() : Rect{};
    const int count = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) {
        columns = count;
        rows = (n + columns - 1) / columns;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
        columns = (n + rows - 1) / rows;
    } else {
        // n cells have only n - 1 gaps, so one spacing is added before dividing: width 320, cells
        // of 100 and spacing 10 give 330 / 110 = 3 columns. The small extra keeps an exact fit
        // from losing a cell to rounding.
        float w = r.width - float(padding.horizontal()) + spacing.x + 0.001f;
        float h = r.height - float(padding.vertical()) + spacing.y + 0.001f;
        int fitX = cellSize.x + spacing.x > 0 ? std::max(1, int(std::floor(w / (cellSize.x + spacing.x)))) : 1;
        int fitY = cellSize.y + spacing.y > 0 ? std::max(1, int(std::floor(h / (cellSize.y + spacing.y)))) : 1;
        if (startAxis == Axis::Horizontal) {
            columns = std::min(fitX, std::max(1, n));
            rows = (n + columns - 1) / columns;
        } else {
            rows = std::min(fitY, std::max(1, n));
            columns = (n + rows - 1) / rows;
        }
    }
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
}

// Cells are numbered as if filling began at the upper left and are mirrored afterwards for the
// other corners. Children take the cell size, and their scales are not counted.
void GridLayoutGroup::ApplyLayout() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    std::vector<RectTransform*> kids = LayoutChildren();
    const int n = int(kids.size());
    if (n == 0) return;
    int columns = 1, rows = 1;
    GridSize(n, columns, rows);
    const Rect r = self->rect();
    const int corner = static_cast<int>(startCorner);
    const bool fromRight = corner % 2 == 1, fromBottom = corner / 2 == 1;
    const int perLine = startAxis == Axis::Horizontal ? columns : rows;
    // The block of cells actually used, aligned inside the padded rectangle.
    const int usedCols = startAxis == Axis::Horizontal ? std::min(columns, n) : columns;
    const int usedRows = startAxis == Axis::Horizontal ? rows : std::min(rows, n);
    float reqW = float(usedCols) * cellSize.x + float(usedCols - 1) * spacing.x;
    float reqH = float(usedRows) * cellSize.y + float(usedRows - 1) * spacing.y;
    float x0 = float(padding.left) + AlignOffset(0, reqW, r.width - float(padding.horizontal()));
    float y0 = float(padding.top) + AlignOffset(1, reqH, r.height - float(padding.vertical()));
    for (int i = 0; i < n; ++i) {
        int col, row;
        if (startAxis == Axis::Horizontal) {
            col = i % perLine;
            row = i / perLine;
        } else {
            row = i % perLine;
            col = i / perLine;
        }
        // Mirroring stays within the used block: with 3 columns from the right, columns 0, 1, 2
        // become 2, 1, 0, and a short last line hugs the starting side.
        if (fromRight) col = usedCols - 1 - col;
        if (fromBottom) row = usedRows - 1 - row;
        PlaceChild(kids[size_t(i)], x0 + float(col) * (cellSize.x + spacing.x), y0 + float(row) * (cellSize.y + spacing.y),
                   cellSize.x, cellSize.y);
    }
}

}  // namespace engine
