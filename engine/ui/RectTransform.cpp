/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and a Transform
 * position, and back again when something else moves the Transform. Sizes are not cached: rect()
 * climbs through the parents until it meets a root canvas or an object without a parent rectangle.
 * Setters first absorb an outside move, then change their field and call Apply, which writes the
 * Transform and remembers what it wrote. The utility functions at the end carry screen points into
 * a rectangle's local space and world points to the screen.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine {

void RectTransform::Reflect(Reflector& r) {
    // A direct move of the Transform may not be in anchoredPosition_ yet; it has to be taken over
    // before the value is saved.
    if (r.IsSaving()) AbsorbTransformMove();
    r("anchorMin", anchorMin_)("anchorMax", anchorMax_)("pivot", pivot_)("sizeDelta", sizeDelta_)(
        "anchoredPosition", anchoredPosition_);
}

// The source settles its pending move first. The tracking state comes along, so the copy compares
// its Transform with the same last written point.
void RectTransform::OnCopied(const Component& source) {
    auto& s = static_cast<const RectTransform&>(source);
    s.AbsorbTransformMove();
    anchoredPosition_ = s.anchoredPosition_;
    written_ = s.written_;
    writtenLocal_ = s.writtenLocal_;
}

void RectTransform::Awake() { Apply(); }

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

// Relative to the pivot, so the pivot is at (0, 0). For a parent 800 wide, anchors 0 to 1,
// sizeDelta -20 and pivot 0.5, the width is 780 and x is -390. A root canvas takes its size from
// the canvas and ignores sizeDelta.
Rect RectTransform::rect() const {
    if (auto* c = gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) {
        Vec2 s = c->canvasSize();
        return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
    }
    Vec2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    Vec2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// With anchors apart, the pivot picks the point between them: in a parent running from -400 to
// 400, anchors 0 to 1 and pivot 0.25 give -200.
Vec2 RectTransform::ReferencePoint() const {
    RectTransform* p = parentRect();
    if (!p) return {0, 0};
    Rect pr = p->rect();
    Vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return pr.min() + pr.size() * anchor;
}

// Const with mutable fields, so that getters can call it. Before the first Apply there is nothing
// to compare with, so it does nothing. It uses the current anchors and pivot, so it must run
// before either changes; otherwise the move would be measured from the wrong reference point.
void RectTransform::AbsorbTransformMove() const {
    if (!written_) return;
    Vec3 lp = transform()->localPosition();
    if (lp.x == writtenLocal_.x && lp.y == writtenLocal_.y) return;
    anchoredPosition_ = Vec2(lp.x, lp.y) - ReferencePoint();
    writtenLocal_ = {lp.x, lp.y};
}

void RectTransform::Apply() {
    if (auto* c = gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) {
        c->ApplyRootPlacement();
        return;
    }
    AbsorbTransformMove();
    Vec2 want = ReferencePoint() + anchoredPosition_;
    Vec3 lp = transform()->localPosition();
    if (lp.x != want.x || lp.y != want.y) transform()->SetLocalPosition({want.x, want.y, lp.z});
    // Reads back the stored value instead of keeping `want`, because AbsorbTransformMove compares
    // exactly and any difference would look like an outside move.
    Vec3 now = transform()->localPosition();
    writtenLocal_ = {now.x, now.y};
    written_ = true;
}

Vec2 RectTransform::anchoredPosition() const {
    AbsorbTransformMove();
    return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 v) {
    AbsorbTransformMove();
    anchorMin_ = v;
    Apply();
}
void RectTransform::SetAnchorMax(Vec2 v) {
    AbsorbTransformMove();
    anchorMax_ = v;
    Apply();
}
void RectTransform::SetPivot(Vec2 v) {
    AbsorbTransformMove();
    pivot_ = v;
    Apply();
}
void RectTransform::SetSizeDelta(Vec2 v) {
    AbsorbTransformMove();
    sizeDelta_ = v;
    Apply();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    // Marks a pending outside move as seen. Without this, Apply would find that move and overwrite
    // the new value with it.
    AbsorbTransformMove();
    anchoredPosition_ = v;
    Apply();
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
Vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vec2(1, 1) - pivot_); }

// Moves the lower-left corner and leaves the upper-right one in place. At size 100, pivot 0.5 and
// position 0, changing the offset from -50 to -30 gives size 80 and position 10, so the far edge
// stays at 50.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 offset = v - (anchoredPosition() - sizeDelta_ * pivot_);
    sizeDelta_ -= offset;
    anchoredPosition_ += offset * (Vec2(1, 1) - pivot_);
    Apply();
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 offset = v - (anchoredPosition() + sizeDelta_ * (Vec2(1, 1) - pivot_));
    sizeDelta_ += offset;
    anchoredPosition_ += offset * pivot_;
    Apply();
}

Vec3 RectTransform::localScale() const { return transform()->localScale(); }
void RectTransform::SetLocalScale(const Vec3& s) { transform()->SetLocalScale(s); }

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vec2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    Vec2 sd = sizeDelta_;
    // Removes the part the anchors already supply: for a size of 300 across a full 800 parent,
    // sizeDelta becomes -500.
    sd[axis] = size - parentSize[axis] * (anchorMax_[axis] - anchorMin_[axis]);
    SetSizeDelta(sd);
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    const Transform* t = transform();
    return {t->TransformPoint({r.xMin(), r.yMin(), 0}), t->TransformPoint({r.xMin(), r.yMax(), 0}),
            t->TransformPoint({r.xMax(), r.yMax(), 0}), t->TransformPoint({r.xMax(), r.yMin(), 0})};
}

// All four corners are compared, since under rotation any of them can be the extreme one.
Rect RectTransform::GetWorldRect() const {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace RectTransformUtility {

// Intersects the pointer ray with the rectangle's infinite plane, so true does not mean the point
// lies inside. On false, localPoint is left untouched.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, const Camera* camera,
                                        Vec2& localPoint) {
    if (!rect) return false;
    const Transform* t = rect->transform();
    Vec3 origin, dir;
    if (camera) {
        Ray ray = camera->ScreenPointToRay(screenPoint);
        origin = ray.origin;
        dir = ray.direction;
    } else {
        origin = {screenPoint.x, screenPoint.y, -1000.0f};
        dir = {0, 0, 1};
    }
    Vec3 normal = t->rotation() * Vec::forward;
    float denom = glm::dot(normal, dir);
    if (std::fabs(denom) < 1e-6f) return false;
    float dist = glm::dot(normal, t->position() - origin) / denom;
    // Only a camera has a "behind". Without one the ray's starting depth is arbitrary, and a plane
    // on either side of it counts.
    if (camera && dist < 0) return false;
    Vec3 hit = origin + dir * dist;
    Vec3 local = t->InverseTransformPoint(hit);
    localPoint = {local.x, local.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint, const Camera* camera) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    return rect->rect().Contains(local);
}

Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& worldPoint) {
    if (!camera) return {worldPoint.x, worldPoint.y};
    Vec3 s = camera->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

}  // namespace RectTransformUtility
}  // namespace engine
