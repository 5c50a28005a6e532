#pragma once
// What the editor asks of the move/rotate gizmo drawn on the selected block. RotationPointer (game/ui) implements it.
#include "engine/core/Component.h"

namespace game {

class RotationPointerApi : public engine::Component {
public:
    virtual void PointerOffOn(bool active) = 0;
};

}  // namespace game
