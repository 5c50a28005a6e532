#pragma once
// What a block reset asks of a burning block: fire out, start state back. The fire of the damage rules
// (game/construction) will implement it.
#include "engine/core/Component.h"

namespace game {

class BurningApi : public engine::Component {
public:
    virtual void DefaultBlock() = 0;
};

}  // namespace game
