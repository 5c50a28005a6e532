#pragma once
// What the editor's pointer ray asks of an arrow button of the gizmo (layer 11) it hits: a press.
// BtnInputEditBlock (game/ui) implements it.
#include "engine/core/Component.h"

namespace game {

class EditButtonApi : public engine::Component {
public:
    virtual void PressButton() = 0;
};

}  // namespace game
