/*
 * Runs the three registration calls in a fixed order, engine layers before the game's.
 */
#include "app/Setup.h"

#include "engine/app/EngineSetup.h"
#include "game/GameSetup.h"

namespace rigsmith {

void RegisterEverything() {
    engine::RegisterEngineLayers();
    game::RegisterGameComponents();
    game::RegisterGameLayer();
}

}  // namespace rigsmith
