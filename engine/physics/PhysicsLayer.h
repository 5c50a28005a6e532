#pragma once

namespace engine {
// The physics module's part in the app's start-up; the app wires it in (engine/app/EngineSetup.cpp).
void RegisterPhysicsComponents();
// The world the scene's bodies join while the app runs; StopPhysics empties it once every object is destroyed.
void StartPhysics();
void StopPhysics();
}  // namespace engine
