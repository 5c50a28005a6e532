/*
 * Turns a press on a gizmo button into a rotate or move call on the current Building; without a
 * Building nothing happens.
 */
#include "game/ui/BtnInputEditBlock.h"

#include "engine/core/Reflection.h"
#include "game/construction/Building.h"

namespace game {

void BtnInputEditBlock::Reflect(engine::Reflector& r) { r("IdButton", IdButton)("rotation", rotation); }

void BtnInputEditBlock::PressButton() {
    Building* building = Building::scr.Get();
    if (!building) return;
    if (rotation) building->RotationBlock(IdButton);
    else building->MoveBlock(IdButton);
}

}  // namespace game
