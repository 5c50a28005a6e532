#pragma once

namespace engine {
// The app wires the engine's modules together: each function below wraps one module's start and stop in an app
// layer, with the module's settings taken from the command line. No module knows the app; adding a module means
// one function here and one line in RegisterEngineLayers.
void RegisterEngineLayers();  // every layer below, and the scripted-run layer

void RegisterStorageLayer();    // data folder from --data-dir, log.txt, the preference store
void RegisterResourcesLayer();  // resource folder from --resources, scene loading by name
void RegisterWebLayer();        // answers of web requests at the start of each frame; transfers dropped at exit
void RegisterWindowLayer();     // window factory; input in every run; Screen from --window headless
void RegisterAudioLayer();      // component types now; the device at start
void RegisterPhysicsLayer();    // component types now; the physics world while the app runs
void RegisterRenderLayer();     // renderer, materials, pictures
void RegisterUiLayer();         // UI toolkit: layout, pointer events, drawing
}  // namespace engine
