#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Tints of a control's graphic by state; multiplied onto the graphic's own colour, which code may set freely.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;  // seconds
    void Reflect(Reflector& r) {
        r("normalColor", normalColor)("highlightedColor", highlightedColor)("pressedColor", pressedColor)(
            "selectedColor", selectedColor)("disabledColor", disabledColor)("colorMultiplier", colorMultiplier)(
            "fadeDuration", fadeDuration);
    }
};

// The common part of buttons, sliders, scrollbars, drop-down lists and input fields: interactable, and the tint
// transition of its target graphic between normal, highlighted, pressed, selected and disabled.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None = 0, ColorTint = 1 };

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;  // the graphic on the same object when not set

    void Reflect(Reflector& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Interactable, and not switched off by a canvas group above it.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

protected:
    Selectable() = default;
    void ApplyState(bool instant);
    bool pressed_ = false;
    bool hovered_ = false;
    // The look shown; None until the first is applied.
    enum class SelectionState { None = -1, Normal, Highlighted, Pressed, Selected, Disabled };
    SelectionState lastState_ = SelectionState::None;
};

}  // namespace engine
