/*
 * Moves a content rectangle behind a view by dragging, wheel, scrollbars or code, and lets it
 * coast or spring back. Input handlers and LateUpdate compute a wanted anchored position and pass
 * it to SetContentAnchoredPosition, which respects locked axes. The decisions rest on viewBounds_
 * and contentBounds_, both in the view's local space, so UpdateBounds must run before they are
 * used. LateUpdate then carries the motion on, tracks the drag speed, and updates the scrollbars
 * and raises onValueChanged when something differs from the last reported state.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Slider.h"

namespace engine {

void ScrollRect::Reflect(Reflector& r) {
    r("content", content)("viewport", viewport)("horizontal", horizontal)("vertical", vertical)(
        "movementType", movementType)("elasticity", elasticity)("inertia", inertia)(
        "decelerationRate", decelerationRate)("scrollSensitivity", scrollSensitivity)(
        "horizontalScrollbar", horizontalScrollbar)("verticalScrollbar", verticalScrollbar)(
        "onValueChanged", onValueChanged);
}

void ScrollRect::OnEnable() {
    BindScrollbars();
    // Without a previous state, the next LateUpdate with content counts as a change, so scrollbars
    // and listeners get the current position.
    havePrev_ = false;
}

void ScrollRect::OnDisable() {
    if (Scrollbar* s = boundH_.Get()) s->onValueChanged.RemoveListener(listenerH_);
    if (Scrollbar* s = boundV_.Get()) s->onValueChanged.RemoveListener(listenerV_);
    // Forgetting the bars makes BindScrollbars attach to them again on the next enable. The
    // listeners capture `this`, so they must not stay attached.
    boundH_ = boundV_ = nullptr;
    dragging_ = false;
    velocity_ = {0, 0};
}

// Also called every frame, so a scrollbar assigned while running is picked up then. The old bar
// loses its listener before the id is overwritten.
void ScrollRect::BindScrollbars() {
    if (boundH_ != horizontalScrollbar) {
        if (Scrollbar* s = boundH_.Get()) s->onValueChanged.RemoveListener(listenerH_);
        boundH_ = horizontalScrollbar;
        if (Scrollbar* s = boundH_.Get())
            listenerH_ = s->onValueChanged.AddListener([this](float v) { SetNormalizedPosition(v, 0); });
    }
    if (boundV_ != verticalScrollbar) {
        if (Scrollbar* s = boundV_.Get()) s->onValueChanged.RemoveListener(listenerV_);
        boundV_ = verticalScrollbar;
        if (Scrollbar* s = boundV_.Get())
            listenerV_ = s->onValueChanged.AddListener([this](float v) { SetNormalizedPosition(v, 1); });
    }
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

// The content's corners go through world space into the view's space, so its scale and rotation
// are included in the bounds.
void ScrollRect::UpdateBounds() {
    RectTransform* view = viewRect();
    RectTransform* c = content.Get();
    if (!view) return;
    Rect vr = view->rect();
    viewBounds_ = {vr.min(), vr.max()};
    if (!c) {
        contentBounds_ = {};
        return;
    }
    auto corners = c->GetWorldCorners();
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (auto& w : corners) {
        Vec3 l = view->transform()->InverseTransformPoint(w);
        mn = glm::min(mn, Vec2(l));
        mx = glm::max(mx, Vec2(l));
    }
    contentBounds_ = {mn, mx};
    // Content smaller than the view counts as filling it, held at its pivot side.
    Vec2 pivot = c->pivot();
    for (int a = 0; a < 2; ++a) {
        float excess = viewBounds_.size()[a] - contentBounds_.size()[a];
        if (excess > 0) {
            // With a view from -150 to 150 and content from 50 to 150 with pivot 1, the excess of
            // 200 goes entirely below, giving -150 to 150. CalculateOffset then finds nothing to
            // correct, and the content rests at the top.
            contentBounds_.min[a] -= excess * pivot[a];
            contentBounds_.max[a] += excess * (1 - pivot[a]);
        }
    }
}

// How far the content, moved by `delta`, would stand outside the view.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    Vec2 mn = contentBounds_.min + delta, mx = contentBounds_.max + delta;
    bool axes[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) continue;
        // The result is the correction to add, not the gap itself: with the view at 0 to 100 and
        // the content at 20 to 220 it is -20.
        if (mn[a] > viewBounds_.min[a]) offset[a] = viewBounds_.min[a] - mn[a];
        else if (mx[a] < viewBounds_.max[a]) offset[a] = viewBounds_.max[a] - mx[a];
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        c->SetAnchoredPosition(p);
        UpdateBounds();
    }
}

namespace {
// Resistance that grows with the pull and approaches the view size without reaching it: in a view
// of 200, pulling 100 too far shows about 43.
float RubberDelta(float overStretching, float viewSize) {
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * Mathf::Sign(overStretching);
}
// Eases towards the target like a critically damped spring, with `e` approximating exp(-x).
// `velocity` carries the motion between calls, and dt must be above zero.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    // Keeps the division below valid when the elasticity is 0.
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step would pass the target; it then lands exactly there and stops, so the
    // content does not swing.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = (out - target) / dt;
    }
    return out;
}
}  // namespace

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    BindScrollbars();
    UpdateBounds();
    const float dt = Time::deltaTime;
    Vec2 offset = CalculateOffset({0, 0});
    // A drag positions the content itself, so coasting and springing wait until it ends. A dt of
    // zero, as when time stands still, would break the divisions by dt.
    if (dt > 0 && !dragging_ && (offset != Vec2(0, 0) || velocity_ != Vec2(0, 0))) {
        Vec2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = velocity_[a];
                float smooth = elasticity;
                position[a] = SmoothDamp(position[a], position[a] + offset[a], speed, smooth, dt);
                if (std::fabs(speed) < 1) speed = 0;
                velocity_[a] = speed;
            } else if (inertia) {
                // The rate is what remains after one second, whatever the frame length: at 0.25, a
                // speed of 1000 falls to 500 after half a second and 250 after a full one.
                velocity_[a] *= std::pow(decelerationRate, dt);
                // The decay alone would not reach zero soon; cutting it off lets the motion end.
                if (std::fabs(velocity_[a]) < 1) velocity_[a] = 0;
                position[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Tests the planned move before it is made, so clamped content stops at the edge
            // instead of crossing it for a frame.
            offset = CalculateOffset(position - c->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // Measures the drag speed for coasting after release. Blending, with weight 0.2 at a dt of
        // 0.02, keeps a single uneven frame from deciding it.
        Vec2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        velocity_ = glm::mix(velocity_, newVelocity, std::min(1.0f, dt * 10));
    }
    bool changed = !havePrev_ || viewBounds_.min != prevViewBounds_.min || viewBounds_.max != prevViewBounds_.max ||
                   contentBounds_.min != prevContentBounds_.min || contentBounds_.max != prevContentBounds_.max ||
                   c->anchoredPosition() != prevPosition_;
    if (changed) {
        UpdateScrollbars(offset);
        onValueChanged.Invoke(normalizedPosition());
        // Stored after the handlers have run, so a position set by a handler does not by itself
        // raise the event again next frame.
        prevViewBounds_ = viewBounds_;
        prevContentBounds_ = contentBounds_;
        prevPosition_ = c->anchoredPosition();
        havePrev_ = true;
    }
}

void ScrollRect::UpdateScrollbars(Vec2 offset) {
    Vec2 n = normalizedPosition();
    Scrollbar* bars[2] = {horizontalScrollbar.Get(), verticalScrollbar.Get()};
    for (int a = 0; a < 2; ++a) {
        Scrollbar* s = bars[a];
        if (!s) continue;
        float cs = contentBounds_.size()[a];
        // The handle shows the visible share and shrinks while overstretched: view 200 and content
        // 800 give 0.25, or 0.2 with an offset of 40.
        s->SetSize(cs > 0 ? Mathf::Clamp01((viewBounds_.size()[a] - std::fabs(offset[a])) / cs) : 1.0f);
        // A notifying setter would come back through the listener into SetNormalizedPosition,
        // which can cancel the velocity.
        s->SetValueWithoutNotify(n[a]);
    }
}

// 0 means the left or bottom edges meet, 1 the right or top ones: with the view at 0 to 200 and
// the content at -150 to 650, 150 of 600 hidden units give 0.25. Overstretched content can go
// outside 0 to 1. When nothing is hidden there is no range to divide by, and the result is just 0
// or 1.
Vec2 ScrollRect::normalizedPosition() {
    UpdateBounds();
    Vec2 out{0, 0};
    for (int a = 0; a < 2; ++a) {
        float hidden = contentBounds_.size()[a] - viewBounds_.size()[a];
        if (hidden <= 0.001f) out[a] = viewBounds_.min[a] > contentBounds_.min[a] + 0.001f ? 1.0f : 0.0f;
        else out[a] = (viewBounds_.min[a] - contentBounds_.min[a]) / hidden;
    }
    return out;
}

// The inverse of normalizedPosition: 0.25 of 600 hidden units puts the content's lower edge 150
// below the view's. `value` is not clamped.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    float wantMin = viewBounds_.min[axis] - value * hidden;
    Vec2 p = c->anchoredPosition();
    // The content's own scale turns view units into its parent's units only when they differ; views and
    // their content share a parent chain in practice, so the view-space delta is the anchored delta.
    float delta = wantMin - contentBounds_.min[axis];
    if (std::fabs(delta) > 0.0001f) {
        p[axis] += delta;
        bool keepH = horizontal, keepV = vertical;
        horizontal = vertical = true;  // code may position either axis
        SetContentAnchoredPosition(p);
        horizontal = keepH;
        vertical = keepV;
        // Otherwise earlier coasting would carry the content away from the position just set.
        velocity_[axis] = 0;
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    velocity_ = {0, 0};
}

// Records where pointer and content start. OnDrag works from this pair rather than from step to
// step, so rounding and rubber resistance do not add up.
void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    UpdateBounds();
    pointerStartLocal_ = {0, 0};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(),
                                                             pointerStartLocal_);
    if (RectTransform* c = content.Get()) contentStartPosition_ = c->anchoredPosition();
    dragging_ = true;
}

// Keeps the velocity, from which LateUpdate continues the motion.
void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local))
        return;
    UpdateBounds();
    Vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // The bounds describe the content where it stands now, so the check needs the move from there,
    // not from the drag's start.
    Vec2 offset = CalculateOffset(position - c->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0) position[a] -= RubberDelta(offset[a], viewBounds_.size()[a]);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    Vec2 delta = e.scrollDelta;
    delta.y *= -1;
    // When only one axis scrolls, the stronger wheel direction drives it, so a plain vertical
    // wheel also moves a horizontal list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vec2 position = c->anchoredPosition() + delta * scrollSensitivity;
    // Only clamped content is held back here; elastic content may overshoot and is pulled back by
    // LateUpdate.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
}

}  // namespace engine
