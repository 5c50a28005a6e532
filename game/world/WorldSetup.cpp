#include "engine/core/Reflection.h"
#include "engine/ui/Event.h"
#include "game/construction/MapObjectHits.h"
#include "game/construction/ObjectiveReport.h"
#include "game/world/Beam.h"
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
    ComponentRegistry::Register<Beam>();
    // Bombs and fires below this layer report through these; a barrel and a burnt fort count as destroyed.
    ObjectiveReport::sink = [](engine::GameObject* go) { MissionChecker::Report(go, ObjectiveEvent::BlownUp); };
    MapObjectHits::explosion = [](engine::GameObject* go) {
        auto* beam = go->GetComponent<Beam>();
        if (!beam) return false;
        beam->DestroyBeam();
        return true;
    };
    EventMethods::Register<Mission>("SaveLevel", &Mission::SaveLevel);
    EventMethods::Register<Mission>("InfoForSaveLevel", &Mission::InfoForSaveLevel);
    EventMethods::Register<Mission>("LoadLevel", &Mission::LoadLevel);
}

}  // namespace game
