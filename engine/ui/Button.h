#pragma once
#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// Runs onClick when a press is released over the same button (and was not turned into a drag).
class Button final : public Selectable, public IPointerClickHandler {
    RIGSMITH_COMPONENT(Button)
public:
    Event<> onClick;

    void Reflect(Reflector& r) override {
        Selectable::Reflect(r);
        r("onClick", onClick);
    }
    void OnPointerClick(PointerEventData& e) override {
        if (e.button != PointerEventData::InputButton::Left) return;
        Press();
    }
    // What a click does, for code and scripted runs.
    void Press() {
        if (!isActiveAndEnabled() || !IsInteractable()) return;
        onClick.Invoke();
    }
};

}  // namespace engine
