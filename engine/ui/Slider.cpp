/*
 * Turns pointer positions into values for two controls, and values into anchors for their handle
 * and fill. A press or drag is converted to a fraction of the track, flipped for reversed
 * directions, and passed to Set. Set clamps, stops if nothing changed, stores, moves the visuals
 * and only then notifies. Positions are written as anchors, so they are fractions of the parent
 * rectangle and hold when it is resized.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

// --- Slider ---

void Slider::Reflect(Reflector& r) {
    Selectable::Reflect(r);
    r("fillRect", fillRect)("handleRect", handleRect)("direction", direction)("minValue", minValue_)(
        "maxValue", maxValue_)("wholeNumbers", wholeNumbers_)("value", value_)("onValueChanged", onValueChanged);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Reflect exposes value_ directly, so a loaded value may lie outside the limits; it is
    // corrected here without an event.
    value_ = ClampValue(value_);
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    // Sorting the limits lets a slider run backwards: with minValue 10 and maxValue 0, 12 clamps
    // to 10.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    float c = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers_) c = Mathf::Round(c);
    return c;
}

float Slider::value() const { return wholeNumbers_ ? Mathf::Round(value_) : value_; }

void Slider::Set(float v, bool notify) {
    float nv = ClampValue(v);
    // Compared after clamping, so pushing past an end stays silent, and a listener that sets the
    // same value again does not recurse.
    if (nv == value_) return;
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(nv);
}

void Slider::SetMinValue(float v) {
    if (v == minValue_) return;
    minValue_ = v;
    Set(value_, true);
    // Set returns early when the value still fits, yet its fraction has changed, so the visuals
    // are refreshed here too.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
    // For example, value 5 in 0 to 10 sits at 0.5; raising the maximum to 20 moves it to 0.25 with
    // no event.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // Equal limits leave no range to divide by.
    if (minValue_ == maxValue_) return 0;
    return Mathf::InverseLerp(minValue_, maxValue_, value());
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(minValue_, maxValue_, v)); }

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const int a = axis();
    if (RectTransform* f = fillRect.Get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // At n = 0.3 the fill spans 0.7 to 1 when reversed, otherwise 0 to 0.3.
        if (reversed()) mn[a] = 1 - n;
        else mx[a] = n;
        f->SetAnchorMin(mn);
        f->SetAnchorMax(mx);
    }
    if (RectTransform* h = handleRect.Get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // Both anchors meet at one point along the axis, so the value moves the handle without
        // stretching it.
        mn[a] = mx[a] = reversed() ? 1 - n : n;
        h->SetAnchorMin(mn);
        h->SetAnchorMax(mx);
    }
}

void Slider::UpdateDrag(PointerEventData& e) {
    RectTransform* area = nullptr;
    // The handle's parent is the track; the fill's parent and then the slider's own rectangle
    // stand in for it.
    if (RectTransform* h = handleRect.Get()) area = h->parentRect();
    if (!area)
        if (RectTransform* f = fillRect.Get()) area = f->parentRect();
    if (!area) area = GetComponent<RectTransform>();
    if (!area) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local))
        return;
    Rect r = area->rect();
    const int a = axis();
    if (r.size()[a] <= 0) return;
    // A track 200 wide starting at -100 with the pointer at 50 gives 0.75, or 0.25 when reversed.
    float t = Mathf::Clamp01((local[a] - r.min()[a]) / r.size()[a]);
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // Checked before the base call, which does not test interactability and would mark a disabled
    // control as pressed.
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    Selectable::OnPointerDown(e);
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    UpdateDrag(e);
}

// --- Scrollbar ---

void Scrollbar::Reflect(Reflector& r) {
    Selectable::Reflect(r);
    r("handleRect", handleRect)("direction", direction)("value", value_)("size", size_)(
        "numberOfSteps", numberOfSteps)("onValueChanged", onValueChanged);
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    value_ = Mathf::Clamp01(value_);
    UpdateVisuals();
}

float Scrollbar::value() const {
    // With 5 steps, 0.3 becomes round(1.2) / 4 = 0.25. Only the returned value is snapped; value_
    // keeps the raw position.
    if (numberOfSteps > 1) return Mathf::Round(value_ * float(numberOfSteps - 1)) / float(numberOfSteps - 1);
    return value_;
}

void Scrollbar::Set(float v, bool notify) {
    float nv = Mathf::Clamp01(v);
    // Raw values are compared, while listeners receive the snapped one.
    if (nv == value_) return;
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value());
}

void Scrollbar::SetSize(float s) {
    s = Mathf::Clamp01(s);
    if (s == size_) return;
    size_ = s;
    UpdateVisuals();
}

RectTransform* Scrollbar::container() const {
    if (RectTransform* h = handleRect.Get())
        if (RectTransform* p = h->parentRect()) return p;
    return GetComponent<RectTransform>();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.Get();
    if (!h) return;
    const int a = axis();
    // The handle travels only the part of the track it does not cover: value 0.5 with size 0.2
    // gives 0.4, so it spans 0.4 to 0.6.
    float movement = Mathf::Clamp01(value()) * (1 - size_);
    Vec2 mn{0, 0}, mx{1, 1};
    if (reversed()) {
        mn[a] = 1 - movement - size_;
        mx[a] = 1 - movement;
    } else {
        mn[a] = movement;
        mx[a] = movement + size_;
    }
    h->SetAnchorMin(mn);
    h->SetAnchorMax(mx);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    Selectable::OnPointerDown(e);
    // A press on the track beside the handle moves one page towards the press.
    RectTransform* h = handleRect.Get();
    if (!h || RectTransformUtility::RectangleContainsScreenPoint(h, e.position, e.pressEventCamera())) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(h, e.position, e.pressEventCamera(), local))
        return;
    const int a = axis();
    float side = local[a] < h->rect().min()[a] ? -1.0f : 1.0f;
    if (reversed()) side = -side;
    // One page is the handle's size, with 0.1 as the step when the size is zero. Set clamps the
    // result.
    SetValue(value_ + side * (size_ > 0 ? size_ : 0.1f));
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    // Stays zero when the press was off the handle, so the handle then centres on the pointer.
    grabOffset_ = {0, 0};
    RectTransform* h = handleRect.Get();
    if (!h) return;
    Vec2 local;
    // Uses the press position, since the pointer may have moved before the drag began.
    if (RectTransformUtility::RectangleContainsScreenPoint(h, e.pressPosition, e.pressEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(h, e.pressPosition, e.pressEventCamera(), local))
        grabOffset_ = local - h->rect().center();
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    RectTransform* c = container();
    RectTransform* h = handleRect.Get();
    if (!c || !h) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(c, e.position, e.pressEventCamera(), local)) return;
    const int a = axis();
    Rect r = c->rect();
    float handleSize = r.size()[a] * size_;
    float remaining = r.size()[a] - handleSize;
    // A handle that fills the track has nowhere to go, and the division below needs room.
    if (remaining <= 0) return;
    // Gives the handle's near edge measured from the track's start. On a track from -50 to 50 with
    // size 0.2, a pointer at 10 and no grab offset gives 10 + 50 - 10 = 50, and 50 / 80 = 0.625.
    float pos = local[a] - grabOffset_[a] - r.min()[a] - handleSize * 0.5f;
    float t = Mathf::Clamp01(pos / remaining);
    SetValue(reversed() ? 1 - t : t);
}

}  // namespace engine
