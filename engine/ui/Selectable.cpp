/*
 * Pointer events set the pressed and hovered flags, and ApplyState turns those flags,
 * interactability and the event system's selection into one state whose tint is faded onto the
 * target graphic. The last state is remembered, so a fade starts only on a change. Update polls
 * because interactability and selection can change without a pointer event reaching this control.
 */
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
    // Forgetting the last state keeps ApplyState from returning early, so the tint is set with no
    // fade.
    lastState_ = SelectionState::None;
    ApplyState(true);
}

void Selectable::OnDisable() {
    // A control disabled mid-press would otherwise come back looking pressed.
    pressed_ = hovered_ = false;
    if (Graphic* g = targetGraphic.Get(); g && transition == Transition::ColorTint) g->CrossFadeColor(Color::White(), 0);
    lastState_ = SelectionState::None;
}

void Selectable::Update() { ApplyState(false); }

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableOf(gameObject()); }

void Selectable::ApplyState(bool instant) {
    SelectionState state = SelectionState::Normal;
    // The first match wins: a pressed control under the pointer is Pressed, not Highlighted.
    if (!IsInteractable()) state = SelectionState::Disabled;
    else if (pressed_) state = SelectionState::Pressed;
    else if (EventSystem::Get().currentSelectedGameObject() == gameObject()) state = SelectionState::Selected;
    else if (hovered_) state = SelectionState::Highlighted;
    if (state == lastState_) return;
    lastState_ = state;
    Graphic* g = targetGraphic.Get();
    if (!g || transition != Transition::ColorTint) return;
    // In the order of SelectionState.
    const Color* c[] = {&colors.normalColor, &colors.highlightedColor, &colors.pressedColor, &colors.selectedColor,
                        &colors.disabledColor};
    // state is never None (-1) here, so the index stays within 0 to 4.
    Color t = *c[static_cast<int>(state)];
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
