#pragma once
// The move/rotate gizmo drawn on the selected block: one axis marker, one rotate button and one move button
// (a pair of arrows) per axis. Only the buttons of the current mode are shown.
#include <vector>

#include "engine/core/Ref.h"
#include "game/construction/RotationPointerApi.h"

namespace game {

class RotationPointer final : public RotationPointerApi {
    RIGSMITH_COMPONENT(RotationPointer)
public:
    std::vector<engine::Ref<engine::Transform>> pointXYZ;      // axis markers
    std::vector<engine::Ref<engine::Transform>> buttonRotXYZ;  // rotate buttons
    std::vector<engine::Ref<engine::Transform>> buttonMoveXYZ; // move buttons
    bool MoveBlock = false;

    void Reflect(engine::Reflector& r) override;

    bool GetMoveBlock() const { return MoveBlock; }
    // Stores the mode and shows the buttons of that mode.
    void SetMoveBlock(bool value);
    // Shows the gizmo for a selected block (true) or hides it when editing ends (false).
    void PointerOffOn(bool _active) override;
};

}  // namespace game
