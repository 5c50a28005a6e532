/*
 * Makes the persistence component types and SaveLoadData's panel handlers known to the engine's
 * registries, each handler under a string name.
 */
#include "game/persistence/PersistenceSetup.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Event.h"
#include "game/persistence/SaveCellButton.h"
#include "game/persistence/SaveLoadData.h"
#include "game/persistence/ScreenshotHelder.h"

namespace game {

void RegisterPersistence() {
    using engine::ComponentRegistry;
    using engine::EventMethods;
    ComponentRegistry::Register<SaveCellButton>();
    ComponentRegistry::Register<ScreenshotHelder>();
    ComponentRegistry::Register<LevelScreen>();
    // A handler is registered under this string, so renaming the C++ method alone does not change
    // it; string and method pointer have to be kept paired by hand.
    EventMethods::Register<SaveLoadData>("SaveData", &SaveLoadData::SaveData);
    EventMethods::Register<SaveLoadData>("LoadData", &SaveLoadData::LoadData);
    EventMethods::Register<SaveLoadData>("DeleteAndResaveCell", &SaveLoadData::DeleteAndResaveCell);
    EventMethods::Register<SaveLoadData>("ButtonOpenPanel", &SaveLoadData::ButtonOpenPanel);
    EventMethods::Register<SaveLoadData>("ButtonClosePanel", &SaveLoadData::ButtonClosePanel);
}

}  // namespace game
