#pragma once
// What a block reset asks of a bomb: back to its start state. The bomb map object (game/world) will implement it.
#include "engine/core/Component.h"

namespace game {

class BombApi : public engine::Component {
public:
    virtual void DefaultBomb() = 0;
};

}  // namespace game
