#include "engine/app/EngineSetup.h"

#include "engine/app/App.h"

namespace engine {

void RegisterEngineLayers() {
}

}  // namespace engine
