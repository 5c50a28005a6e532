#pragma once

namespace engine {
// The render module's start: component types, material and picture loading from the resource folder, mesh points
// for mesh colliders, and the renderer on the window's GL context unless `headless`. StopRender lets go of the
// context and the caches. The app runs them as its render layer.
void StartRender(bool headless);
void StopRender();
// Registers the component types alone (tests that load templates without an app).
void RegisterRenderComponents();
}  // namespace engine
