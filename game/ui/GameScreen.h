#pragma once

namespace game {

// Makes the game screen's components known to scene loading (palette cells, gizmo, orbit camera) and binds the
// methods its buttons call from the scene file (tabs, gizmo modes, control sets, camera look, and the editor's
// play, clear and edit buttons).
void RegisterGameScreen();

}  // namespace game
