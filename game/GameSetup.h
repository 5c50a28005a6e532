#pragma once

namespace game {
// Registers every component type of the game with the component registry, so scenes and templates can name
// them. The executable and the scenario tests call it through rigsmith::RegisterEverything().
void RegisterGameComponents();
}  // namespace game
