#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace engine {

class Camera;
class Canvas;

// An axis-aligned rectangle: position of its lower-left corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// The placement of a UI object inside its parent's rectangle. It sits beside the object's Transform and keeps
// the Transform's local position in step: the anchors pick a reference point in the parent's rectangle, the
// anchored position offsets the pivot from it, and the Transform's local scale scales the object. The Transform's
// world position is in screen pixels for objects under a screen canvas. Moving the Transform directly (or
// re-parenting with the world position kept) is taken over into the anchored position.
class RectTransform final : public Component {
    RIGSMITH_COMPONENT(RectTransform)
public:
    void Reflect(Reflector& r) override;
    void OnCopied(const Component& source) override;
    void Awake() override;

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec2 anchoredPosition() const;
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetPivot(Vec2 v);  // keeps the anchored position (the rectangle moves around the pivot)
    void SetSizeDelta(Vec2 v);
    void SetAnchoredPosition(Vec2 v);

    // Insets of the lower-left and upper-right corners from their anchors.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    Vec3 localScale() const;
    void SetLocalScale(const Vec3& s);

    // The rectangle in this object's own units, relative to its pivot.
    Rect rect() const;
    // Sets the size along one axis (0 = x, 1 = y) as seen in the rectangle, whatever the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // Corners in world space (screen pixels under a screen canvas): lower-left, upper-left, upper-right,
    // lower-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    // The world corners' bounding rectangle.
    Rect GetWorldRect() const;

    RectTransform* parentRect() const;  // the parent's RectTransform, or null
    Canvas* canvas() const;             // the root-most canvas above (or on) this object

    // Writes the placement into the Transform, first taking over any direct move of the Transform. The layout
    // pass calls it top-down every frame; setters call it at once.
    void Apply();

private:
    Vec2 ReferencePoint() const;  // in the parent's local space
    void AbsorbTransformMove() const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 anchoredPosition_{0, 0};
    // What Apply last wrote into the Transform; a different value there means someone moved it.
    mutable bool written_ = false;
    mutable Vec2 writtenLocal_{0, 0};
};

// Conversions between screen points and rectangles.
namespace RectTransformUtility {
// The point in `rect`'s local space (relative to its pivot) under `screenPoint`; false when the screen ray
// misses the rectangle's plane. `camera` is the event's camera: null for screen canvases.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, const Camera* camera,
                                        Vec2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint, const Camera* camera = nullptr);
Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& worldPoint);
}  // namespace RectTransformUtility

}  // namespace engine
