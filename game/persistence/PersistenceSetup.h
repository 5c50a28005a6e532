#pragma once

namespace game {

// The save/load panel's component types and button methods.
void RegisterPersistence();

}  // namespace game
