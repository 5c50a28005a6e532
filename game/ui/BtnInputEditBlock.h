#pragma once
// One arrow of the gizmo, a world object on layer 11 where the editor's pointer test finds it. Move arrows carry
// ids 0..5 (+x, -x, +y, -y, +z, -z), rotate buttons 0..2 (x, y, z).
#include <cstdint>

#include "game/construction/EditButtonApi.h"

namespace game {

class BtnInputEditBlock final : public EditButtonApi {
    RIGSMITH_COMPONENT(BtnInputEditBlock)
public:
    static constexpr int kLayer = 11;

    int32_t IdButton = 0;
    bool rotation = false;

    void Reflect(engine::Reflector& r) override;
    // The editor calls it when the pointer goes down on this button.
    void PressButton() override;
};

}  // namespace game
