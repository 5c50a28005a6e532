#pragma once
// One cell of the block palette. Pressing it arms the editor with the cell's block; the block appears once the
// player drags out of the palette strip.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace game {

class ButtonBlock final : public engine::Component, public engine::IPointerDownHandler {
    RIGSMITH_COMPONENT(ButtonBlock)
public:
    int32_t typeBlock = 0;  // BlockType of the cell
    std::string nameBlock;  // template name under Blocks/; "" ignores the pointer

    void Reflect(engine::Reflector& r) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    // What a press does: hand the name to the editor on the root of the main camera.
    void Press();
};

}  // namespace game
