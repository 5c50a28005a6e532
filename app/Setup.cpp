#include "app/Setup.h"

#include "engine/app/EngineSetup.h"

namespace rigsmith {

void RegisterEverything() {
    engine::RegisterEngineLayers();
}

}  // namespace rigsmith
