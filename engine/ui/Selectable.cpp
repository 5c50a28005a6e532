#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Selectable::Reflect(Reflector& r) {
    r("interactable", interactable)("transition", transition)("colors", colors)("targetGraphic", targetGraphic);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    lastState_ = -1;
    ApplyState(true);
}

void Selectable::OnDisable() {
    pressed_ = hovered_ = false;
    if (Graphic* g = targetGraphic.Get(); g && transition == Transition::ColorTint) g->CrossFadeColor(Color::White(), 0);
    lastState_ = -1;
}

void Selectable::Update() { ApplyState(false); }

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableOf(gameObject()); }

void Selectable::ApplyState(bool instant) {
    // 0 normal, 1 highlighted, 2 pressed, 3 selected, 4 disabled
    int state = 0;
    if (!IsInteractable()) state = 4;
    else if (pressed_) state = 2;
    else if (EventSystem::Get().currentSelectedGameObject() == gameObject()) state = 3;
    else if (hovered_) state = 1;
    if (state == lastState_) return;
    lastState_ = state;
    Graphic* g = targetGraphic.Get();
    if (!g || transition != Transition::ColorTint) return;
    const Color* c[] = {&colors.normalColor, &colors.highlightedColor, &colors.pressedColor, &colors.selectedColor,
                        &colors.disabledColor};
    Color t = *c[state];
    t = {t.r * colors.colorMultiplier, t.g * colors.colorMultiplier, t.b * colors.colorMultiplier,
         t.a * colors.colorMultiplier};
    g->CrossFadeColor(t, instant ? 0.0f : colors.fadeDuration);
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pressed_ = true;
    ApplyState(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pressed_ = false;
    ApplyState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
    ApplyState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    ApplyState(false);
}

}  // namespace engine
