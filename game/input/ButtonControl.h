#pragma once
// The game scene's control input: eight on-screen buttons, two camera sticks and the control set the player
// picked. Nothing here knows about blocks; every block behaviour polls it.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/construction/ButtonControlApi.h"
#include "game/foundations/Enums.h"

namespace game {

class ButtonInput;
class VirtualJoystick;

class ButtonControl final : public ButtonControlApi {
    RIGSMITH_COMPONENT(ButtonControl)
public:
    IdControl idControl = IdControl::_1;  // written by the game screen's control-set selector
    static inline engine::Ref<ButtonControl> scr;
    engine::Ref<VirtualJoystick> RotationJoystick;
    engine::Ref<VirtualJoystick> MoveJoystick;
    // Element t - 1 is the button of TypeControl value t: forward, back, left, right, action 1 to 4.
    std::array<engine::Ref<ButtonInput>, 8> ButtonUse{};

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnDestroy() override;
    engine::GameObject* MoveJoystickObject() override;

    // 1 while the button bound to `t` is held, else 0. None reads 0 without touching the buttons, and so does a
    // value outside 1..8 (a hand-edited file) or a button the scene left unset.
    int GetButton(TypeControl t) const;

    // The common test of every block behaviour: the block answers only while its set is the active one.
    static bool IsActiveSet(IdControl blockSet);
    // The input a block reads for one of its bindings: 0 when there is no control input or the set differs.
    static int Read(IdControl blockSet, TypeControl t);
};

}  // namespace game
