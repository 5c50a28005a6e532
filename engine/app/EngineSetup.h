#pragma once

namespace engine {
// Registers every engine layer this build has (physics, resources, storage, web, window, renderer, sound, UI) as
// app layers. Each layer adds its own line in EngineSetup.cpp.
void RegisterEngineLayers();
}  // namespace engine
