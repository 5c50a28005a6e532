/*
 * Makes the world components known to the engine and connects hits from the construction layer to
 * them. That layer calls through the function slots filled here, so it needs no knowledge of Beam,
 * InfantryAI or AI_bird. RegisterWorld has to run before scenes or templates with these components
 * are loaded, and before the first hit is dealt.
 */
#include "engine/core/Reflection.h"
#include "engine/ui/Event.h"
#include "game/construction/MapObjectHits.h"
#include "game/construction/ObjectiveReport.h"
#include "game/world/Beam.h"
#include "game/world/Enemies.h"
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
    ComponentRegistry::Register<Beam>();
    ComponentRegistry::Register<InfantryAI>();
    ComponentRegistry::Register<TowerDefense>();
    ComponentRegistry::Register<AI_bird>();
    // Bombs and fires below this layer report through these; a barrel and a burnt fort count as destroyed.
    ObjectiveReport::sink = [](engine::GameObject* go) { MissionChecker::Report(go, ObjectiveEvent::BlownUp); };
    // In all three hit handlers the first component found takes the hit, and the result tells the
    // caller whether anything did. An object with both a Beam and an InfantryAI would be handled
    // as a beam only.
    MapObjectHits::explosion = [](engine::GameObject* go) {
        if (auto* beam = go->GetComponent<Beam>()) {
            beam->DestroyBeam();
            return true;
        }
        if (auto* soldier = go->GetComponent<InfantryAI>()) {
            soldier->DamageBlock(999);
            return true;
        }
        if (auto* bird = go->GetComponent<AI_bird>()) {
            bird->DamageBlock();
            return true;
        }
        return false;
    };
    // Milder for soldiers than an explosion: 2 points in place of 999.
    MapObjectHits::burnOut = [](engine::GameObject* go) {
        if (auto* beam = go->GetComponent<Beam>()) {
            beam->SetDestroy(true);
            return true;
        }
        if (auto* soldier = go->GetComponent<InfantryAI>()) {
            soldier->DamageBlock(2);
            return true;
        }
        if (auto* bird = go->GetComponent<AI_bird>()) {
            bird->DamageBlock();
            return true;
        }
        return false;
    };
    // Beams are not handled here, so an object with only a Beam returns false. The points reach
    // soldiers only, as DamageBlock of a bird takes no amount.
    MapObjectHits::damage = [](engine::GameObject* go, int points) {
        if (auto* soldier = go->GetComponent<InfantryAI>()) {
            soldier->DamageBlock(points);
            return true;
        }
        if (auto* bird = go->GetComponent<AI_bird>()) {
            bird->DamageBlock();
            return true;
        }
        return false;
    };
    ComponentRegistry::Register<MeshCombiner>();
    // These strings are separate from the C++ names, so renaming a method leaves the registered
    // name as it was.
    EventMethods::Register<Mission>("SaveLevel", &Mission::SaveLevel);
    EventMethods::Register<Mission>("InfoForSaveLevel", &Mission::InfoForSaveLevel);
    EventMethods::Register<Mission>("LoadLevel", &Mission::LoadLevel);
}

}  // namespace game
