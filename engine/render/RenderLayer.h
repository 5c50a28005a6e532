#pragma once

namespace engine {
// The render layer as an app layer: component types, the renderer, material and picture loading from the
// resource folder, mesh points for mesh colliders.
void RegisterRenderLayer();
// Registers the component types alone (tests that load templates without an app).
void RegisterRenderComponents();
}  // namespace engine
