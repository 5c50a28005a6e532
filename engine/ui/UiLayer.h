#pragma once

namespace engine {
// The UI toolkit as an app layer: component types, layout and pointer events each frame, drawing in the window.
void RegisterUiLayer();
// The component types and bindable methods alone (tests that build or load UI without an app).
void RegisterUiComponents();
}  // namespace engine
