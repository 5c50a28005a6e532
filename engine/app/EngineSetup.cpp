#include "engine/app/EngineSetup.h"

#include "engine/app/App.h"
#include "engine/platform/DataFolder.h"
#include "engine/resources/Resources.h"

namespace engine {

void RegisterEngineLayers() {
    RegisterStorageLayer();
    RegisterResourcesLayer();
}

}  // namespace engine
