#include "engine/core/Reflection.h"
#include "engine/ui/Event.h"
#include "game/world/MeshCombiner.h"
#include "game/world/Mission.h"
#include "game/world/MissionChecker.h"
#include "game/world/TaskText.h"

namespace game {

void RegisterWorld() {
    using engine::ComponentRegistry;
    using engine::EventMethods;
    ComponentRegistry::Register<Mission>();
    ComponentRegistry::Register<MissionChecker>();
    ComponentRegistry::Register<TaskText>();
    ComponentRegistry::Register<MeshCombiner>();
    EventMethods::Register<Mission>("SaveLevel", &Mission::SaveLevel);
    EventMethods::Register<Mission>("InfoForSaveLevel", &Mission::InfoForSaveLevel);
    EventMethods::Register<Mission>("LoadLevel", &Mission::LoadLevel);
}

}  // namespace game
