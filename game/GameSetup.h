#pragma once
#include <string>
#include <vector>

#include "game/construction/ComponentContract.h"

namespace game {
// Registers every component type of the game with the component registry, so scenes and templates can name
// them. The executable and the scenario tests call it through rigsmith::RegisterEverything().
void RegisterGameComponents();

// Every type name the game's rules look up, with the interface its callers need.
std::vector<ComponentContract> GameComponentContracts();
// The faults of the registered component types against those (CheckComponentContracts); none in a sound build.
std::vector<std::string> CheckGameComponents();

// The game's start-up as an app layer, run after the engine layers and before the first scene: the physics
// settings the machines are tuned for, and the command-line choices written where the menu would write them.
void RegisterGameLayer();
}  // namespace game
