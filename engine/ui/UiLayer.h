#pragma once

namespace engine {
// The UI module's start: component types, layout and pointer events each frame, drawing in the window unless
// `headless`; StopUi lets go of both. The app runs them as its UI layer.
void StartUi(bool headless);
void StopUi();
// The component types and bindable methods alone (tests that build or load UI without an app).
void RegisterUiComponents();
}  // namespace engine
