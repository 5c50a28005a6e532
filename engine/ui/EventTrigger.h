#pragma once
#include <vector>

#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"

namespace engine {

enum class EventTriggerType {
    PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4, Drag = 5, Drop = 6,
    Scroll = 7, UpdateSelected = 8, Select = 9, Deselect = 10, Move = 11, InitializePotentialDrag = 12,
    BeginDrag = 13, EndDrag = 14, Submit = 15, Cancel = 16
};

// Forwards the pointer events of its object to entries added from code or bound in the file. Like any
// handler it takes the events it lists from the objects above it (a drag handled here does not reach a
// scroll view further up).
class EventTrigger final : public Component,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IInitializePotentialDragHandler,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler,
                           public IScrollHandler,
                           public ISelectHandler,
                           public IDeselectHandler {
    RIGSMITH_COMPONENT(EventTrigger)
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        Event<PointerEventData*> callback;
        void Reflect(Reflector& r) { r("eventID", eventID)("callback", callback); }
    };
    std::vector<Entry> triggers;

    void Reflect(Reflector& r) override { r("triggers", triggers); }
    // Adds an entry for `type` and returns its event for AddListener.
    Event<PointerEventData*>& Add(EventTriggerType type) {
        triggers.push_back({type, {}});
        return triggers.back().callback;
    }

    void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, &e); }
    void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, &e); }
    void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, &e); }
    void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, &e); }
    void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, &e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { Fire(EventTriggerType::InitializePotentialDrag, &e); }
    void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, &e); }
    void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, &e); }
    void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, &e); }
    void OnScroll(PointerEventData& e) override { Fire(EventTriggerType::Scroll, &e); }
    void OnSelect() override { Fire(EventTriggerType::Select, nullptr); }
    void OnDeselect() override { Fire(EventTriggerType::Deselect, nullptr); }

private:
    void Fire(EventTriggerType type, PointerEventData* e) {
        // Entries may be added by a listener; index so the vector can grow meanwhile.
        for (size_t i = 0; i < triggers.size(); ++i)
            if (triggers[i].eventID == type) {
                Event<PointerEventData*> copy = triggers[i].callback;
                copy.Invoke(e);
            }
    }
};

}  // namespace engine
