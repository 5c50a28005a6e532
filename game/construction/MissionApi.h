#pragma once
// What play start and stop ask of the level: hide the task texts, reset every map object. The level controller
// Mission (game/world) will implement it.
#include "engine/core/Component.h"

namespace game {

class MissionApi : public engine::Component {
public:
    virtual void TaskOff() = 0;         // hide the task texts
    virtual void DefaultObjects() = 0;  // every map object back to its start state
};

}  // namespace game
