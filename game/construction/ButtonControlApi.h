#pragma once
// What play start and stop ask of the game scene's control input: the camera pan stick to show or hide.
// ButtonControl (game/input) implements it and fills the slot.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class ButtonControlApi : public engine::Component {
public:
    static inline engine::Ref<ButtonControlApi> scr;
    virtual engine::GameObject* MoveJoystickObject() = 0;  // the camera pan stick's scene object
};

}  // namespace game
