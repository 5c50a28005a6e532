#pragma once
// The machine as the state dump shows it: every block of the scene's Building in placement order with its name,
// pose, body state and joints, and the play state around it.
#include "engine/core/Reflection.h"

namespace game {

class Building;

// Null without a Building.
engine::Json MachineState(const Building* building);
// Adds the "machine" section to the state dump (--dump-state), read from Building.scr when the dump is built.
void RegisterMachineStateSection();

}  // namespace game
