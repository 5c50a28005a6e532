#pragma once

namespace engine {
// Registers the physics component types and an app layer that owns the physics world while the app runs.
void RegisterPhysicsLayer();
}  // namespace engine
