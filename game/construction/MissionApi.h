#pragma once
// What play start and stop ask of the level: hide the task texts, reset every map object. The level controller
// Mission (game/world) will implement it.
#include <cstdint>

#include "engine/core/Component.h"

namespace game {

class MissionApi : public engine::Component {
public:
    virtual void TaskOff() = 0;         // hide the task texts
    virtual void DefaultObjects() = 0;  // every map object back to its start state
    // The objective counters and the level files, for the game screen's progress and results.
    virtual int32_t GetBeamCount() const { return 0; }
    virtual int32_t GetBeamCountCur() const { return 0; }
    virtual void SetBeamCountCur(int32_t) {}
    virtual void LoadLevel(int32_t) {}
    virtual int32_t LevelCount() const { return 0; }
};

}  // namespace game
