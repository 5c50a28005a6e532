/*
 * Relays a list cell's press or delete request to the SaveLoadData on the root object of the main
 * camera's hierarchy, which is looked up anew each time and may be absent.
 */
#include "game/persistence/SaveCellButton.h"

#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/ui/InputField.h"
#include "game/persistence/SaveLoadData.h"
#include "game/ui/UIgame.h"

namespace game {

using namespace engine;

void SaveCellButton::Reflect(Reflector& r) { r("nameBlock", nameBlock); }

void SaveCellButton::OnPointerDown(PointerEventData&) { Press(); }

SaveLoadData* SaveCellButton::Controller() {
    Camera* main = Camera::Main();
    if (!main) return nullptr;
    return main->transform()->root()->gameObject()->GetComponent<SaveLoadData>();
}

void SaveCellButton::Press() {
    if (nameBlock.empty()) return;
    SaveLoadData* data = Controller();
    UIgame* ui = data ? data->uIgame.Get() : nullptr;
    if (InputField* field = ui ? ui->saveLoadBlocks.InputNameSave.Get() : nullptr) field->SetText(nameBlock);
}

void SaveCellButton::DeleteCell() {
    if (nameBlock.empty()) return;
    // Nothing is deleted here: the name and the delete flag are parked until DeleteAndResaveCell
    // gets the player's answer.
    if (SaveLoadData* data = Controller()) data->OpenConfirmationPanel(nameBlock, false, true);
}

}  // namespace game
