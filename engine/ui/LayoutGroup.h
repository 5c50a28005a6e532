#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// Insets of a layout group, in canvas units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    void Reflect(Reflector& r) { r("left", left)("right", right)("top", top)("bottom", bottom); }
};

// Per-child overrides for layout groups.
class LayoutElement final : public Component {
    RIGSMITH_COMPONENT(LayoutElement)
public:
    bool ignoreLayout = false;
    float preferredWidth = -1, preferredHeight = -1;  // -1 = the child's own size
    float flexibleWidth = -1, flexibleHeight = -1;    // > 0 takes a share of the room left over
    void Reflect(Reflector& r) override {
        r("ignoreLayout", ignoreLayout)("preferredWidth", preferredWidth)("preferredHeight", preferredHeight)(
            "flexibleWidth", flexibleWidth)("flexibleHeight", flexibleHeight);
    }
};

// Common part: padding, alignment of the block of children, and the children that take part (active, with a
// RectTransform, not ignoring layout), in hierarchy order. Children are anchored to the group's upper-left
// corner and placed there; their pivots and scales are respected.
class LayoutGroup : public Component, public LayoutController {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void Reflect(Reflector& r) override { r("padding", padding)("childAlignment", childAlignment); }
    std::vector<RectTransform*> LayoutChildren() const;
    // What a controlled child asks for: its LayoutElement, else its text's or picture's size, else nothing.
    static float PreferredSize(RectTransform* child, int axis);

protected:
    // Places `child` with its rectangle's upper-left corner at (x, -y) from the group's upper-left corner,
    // sized w x h; `scale` is the scale the group counts for it (1 when scales are not part of the layout, so
    // a child scaled up around its pivot does not push its neighbours).
    static void PlaceChild(RectTransform* child, float x, float y, float w, float h, Vec2 scale = {1, 1});
    float AlignOffset(int axis, float required, float available) const;
};

// Children in a row, left to right, `spacing` apart. With childControlWidth/Height the group sizes them (their
// preferred size, see PreferredSize; flexible ones share the room left, and
// childForceExpand makes every child flexible); otherwise they keep their sizes. Scales count only with
// childScaleWidth/Height.
class HorizontalLayoutGroup : public LayoutGroup {
    RIGSMITH_COMPONENT(HorizontalLayoutGroup)
public:
    float spacing = 0;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;
    bool childScaleWidth = false;  // count the children's scales in the layout
    bool childScaleHeight = false;

    void Reflect(Reflector& r) override;
    void ApplyLayout() override;

protected:
    void LayoutAlong(int axis);
};

// The same in a column, top to bottom.
class VerticalLayoutGroup final : public HorizontalLayoutGroup {
    RIGSMITH_COMPONENT(VerticalLayoutGroup)
public:
    void ApplyLayout() override { LayoutAlong(1); }
};

// Children in cells of cellSize, filled along startAxis from startCorner; a fixed column or row count, or as
// many columns as fit the width.
class GridLayoutGroup final : public LayoutGroup {
    RIGSMITH_COMPONENT(GridLayoutGroup)
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void Reflect(Reflector& r) override;
    void ApplyLayout() override;
    // Columns and rows for `n` children in the current rectangle.
    void GridSize(int n, int& columns, int& rows) const;
};

}  // namespace engine
