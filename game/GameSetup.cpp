#include "game/GameSetup.h"

#include "engine/core/Reflection.h"
#include "game/construction/Building.h"
#include "game/construction/ConnectionPoints.h"
#include "game/ui/UIgame.h"

namespace game {

void RegisterGameComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<ConnectionPoints>();
    ComponentRegistry::Register<Building>();
    ComponentRegistry::Register<UIgame>();
}

}  // namespace game
