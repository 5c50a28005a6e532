/*
 * Fills two registries that scene loading draws on: component types, and methods of Tutorial,
 * UIgame and Building under the text names that scene buttons use. It has to run before a scene
 * that needs these entries is loaded. UIgame and Building receive only method bindings here.
 */
#include "game/ui/GameScreen.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Event.h"
#include "game/construction/Building.h"
#include "game/input/CameraOrbit.h"
#include "game/ui/AdsStandIn.h"
#include "game/ui/BtnInputEditBlock.h"
#include "game/ui/ButtonBlock.h"
#include "game/ui/RotationPointer.h"
#include "game/ui/Tutorial.h"
#include "game/ui/UIgame.h"

namespace game {

void RegisterGameScreen() {
    using engine::ComponentRegistry;
    using engine::EventMethods;
    ComponentRegistry::Register<CameraOrbit>();
    ComponentRegistry::Register<ButtonBlock>();
    ComponentRegistry::Register<RotationPointer>();
    ComponentRegistry::Register<BtnInputEditBlock>();
    ComponentRegistry::Register<AdsStandIn>();
    ComponentRegistry::Register<Tutorial>();
    // The string is the link to the scene file: a C++ method can be renamed while its string
    // stays, but a changed string no longer matches the scenes that hold the old one.
    EventMethods::Register<Tutorial>("ClickButtonSaveLoad", &Tutorial::ClickButtonSaveLoad);
    EventMethods::Register<Tutorial>("ClickButtonSave", &Tutorial::ClickButtonSave);
    EventMethods::Register<Tutorial>("ClickButtonClose", &Tutorial::ClickButtonClose);
    EventMethods::Register<Tutorial>("ClickButtonGameStart", &Tutorial::ClickButtonGameStart);

    // Tutorial also calls SelectedTypeBlocks directly, to put the palette back on its first tab.
    EventMethods::Register<UIgame>("SelectedTypeBlocks", &UIgame::SelectedTypeBlocks);
    EventMethods::Register<UIgame>("ChangeMoveRotationBlock", &UIgame::ChangeMoveRotationBlock);
    EventMethods::Register<UIgame>("SetIdCell", &UIgame::SetIdCell);
    EventMethods::Register<UIgame>("ButtonCameraLook", &UIgame::ButtonCameraLook);
    EventMethods::Register<UIgame>("ChangeLang", &UIgame::ChangeLang);
    EventMethods::Register<UIgame>("ButtonInput", &UIgame::ButtonInput);

    EventMethods::Register<UIgame>("NextLevel", &UIgame::NextLevel);
    EventMethods::Register<UIgame>("ButtonsMenu", &UIgame::ButtonsMenu);
    EventMethods::Register<UIgame>("Button2xCoins", &UIgame::Button2xCoins);
    EventMethods::Register<UIgame>("ButtonTutorial", &UIgame::ButtonTutorial);
    EventMethods::Register<UIgame>("ButtonCloseTraining", &UIgame::ButtonCloseTraining);

    // RotationBlock and MoveBlock are also called by BtnInputEditBlock, and EditBlock by Tutorial,
    // so a changed signature affects those callers too.
    EventMethods::Register<Building>("Play", &Building::Play);
    EventMethods::Register<Building>("DeleteAllBlocks", &Building::DeleteAllBlocks);
    EventMethods::Register<Building>("EditBlock", &Building::EditBlock);
    EventMethods::Register<Building>("RotationBlock", &Building::RotationBlock);
    EventMethods::Register<Building>("MoveBlock", &Building::MoveBlock);
}

}  // namespace game
