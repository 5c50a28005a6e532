#include "game/GameSetup.h"

#include "engine/core/Reflection.h"
#include "game/blocks/FlyingControl.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WeaponryControl.h"
#include "game/blocks/WheelControl.h"
#include "game/construction/Building.h"
#include "game/construction/ConnectionPoints.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/input/VirtualJoystick.h"
#include "game/menu/Localization.h"
#include "game/persistence/SaveLoadData.h"
#include "game/ui/GameScreen.h"
#include "game/ui/UIgame.h"

namespace game {

void RegisterGameComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<ConnectionPoints>();
    ComponentRegistry::Register<Building>();
    ComponentRegistry::Register<UIgame>();
    ComponentRegistry::Register<WheelControl>();
    ComponentRegistry::Register<SteeringHinge>();
    ComponentRegistry::Register<FlyingControl>();
    ComponentRegistry::Register<MechanicalControl>();
    ComponentRegistry::Register<WeaponryControl>();
    ComponentRegistry::Register<Spring>();
    ComponentRegistry::Register<ButtonControl>();
    ComponentRegistry::Register<ButtonInput>();
    ComponentRegistry::Register<VirtualJoystick>();
    ComponentRegistry::Register<SaveLoadData>();
    RegisterGameScreen();
    RegisterLocalization();
}

}  // namespace game
