#include "engine/app/EngineSetup.h"

#include "engine/app/App.h"
#include "engine/app/ScriptedRun.h"
#include "engine/audio/Audio.h"
#include "engine/physics/PhysicsLayer.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/WebClient.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderLayer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiLayer.h"

namespace engine {

void RegisterEngineLayers() {
    RegisterStorageLayer();
    RegisterWebLayer();
    RegisterPhysicsLayer();
    RegisterResourcesLayer();
    RegisterRenderLayer();
    RegisterWindowLayer();
    RegisterAudioLayer();
    RegisterUiLayer();
    RegisterScriptedRunLayer();
}

}  // namespace engine
