/*
 * Shows and hides the gizmo's parallel lists of markers, rotate buttons and move buttons according
 * to the stored mode and whether a block is selected.
 */
#include "game/ui/RotationPointer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace game {

using namespace engine;

namespace {
// Short lists and empty references are passed over, so callers can use one index for all three
// lists.
void SetActiveAt(const std::vector<Ref<Transform>>& list, size_t i, bool active) {
    if (i >= list.size()) return;
    if (Transform* t = list[i].Get()) t->gameObject()->SetActive(active);
}
}  // namespace

void RotationPointer::Reflect(Reflector& r) {
    r("pointXYZ", pointXYZ)("buttonRotXYZ", buttonRotXYZ)("buttonMoveXYZ", buttonMoveXYZ)("MoveBlock", MoveBlock);
}

void RotationPointer::SetMoveBlock(bool value) {
    MoveBlock = value;
    for (size_t i = 0; i < buttonMoveXYZ.size(); ++i) {
        SetActiveAt(buttonMoveXYZ, i, MoveBlock);
        SetActiveAt(buttonRotXYZ, i, !MoveBlock);
    }
}

void RotationPointer::PointerOffOn(bool _active) {
    for (size_t i = 0; i < buttonRotXYZ.size(); ++i) {
        SetActiveAt(pointXYZ, i, _active);
        // With MoveBlock true, showing turns on the move buttons and keeps the rotate buttons off;
        // hiding turns off both sets.
        SetActiveAt(buttonMoveXYZ, i, _active && MoveBlock);
        SetActiveAt(buttonRotXYZ, i, _active && !MoveBlock);
    }
}

}  // namespace game
