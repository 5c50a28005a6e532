#pragma once

namespace rigsmith {
// Registers the engine layers and the game's components and scenes with the app. The executable and the
// scenario tests both start through here, so they run the same game.
void RegisterEverything();
}  // namespace rigsmith
