#pragma once
// One cell of the saved-machine list. A press puts the cell's machine name into the name field; the cell's
// delete button asks whether to delete that machine.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace game {

class SaveLoadData;

class SaveCellButton final : public engine::Component, public engine::IPointerDownHandler {
    RIGSMITH_COMPONENT(SaveCellButton)
public:
    static constexpr const char* kDeleteButton = "ButtonDelete";  // the cell's child that deletes

    std::string nameBlock;  // the machine of the cell; "" ignores the pointer

    void Reflect(engine::Reflector& r) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    // What a press does: the name field takes the name (the name filter then runs).
    void Press();
    void DeleteCell();

private:
    static SaveLoadData* Controller();
};

}  // namespace game
