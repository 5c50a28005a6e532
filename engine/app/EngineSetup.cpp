#include "engine/app/EngineSetup.h"

#include "engine/app/App.h"
#include "engine/app/ScriptedRun.h"
#include "engine/audio/Audio.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderLayer.h"
#include "engine/resources/Resources.h"

namespace engine {

void RegisterEngineLayers() {
    RegisterStorageLayer();
    RegisterResourcesLayer();
    RegisterRenderLayer();
    RegisterWindowLayer();
    RegisterAudioLayer();
    RegisterScriptedRunLayer();
}

}  // namespace engine
