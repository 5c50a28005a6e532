/*
 * Passes the pressed cell's block name to the Building on the root object of the main camera. An
 * empty name, no main camera or no Building there makes the press do nothing.
 */
#include "game/ui/ButtonBlock.h"

#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "game/construction/Building.h"

namespace game {

using namespace engine;

void ButtonBlock::Reflect(Reflector& r) { r("typeBlock", typeBlock)("nameBlock", nameBlock); }

void ButtonBlock::OnPointerDown(PointerEventData&) { Press(); }

void ButtonBlock::Press() {
    if (nameBlock.empty()) return;
    Camera* main = Camera::Main();
    if (!main) return;
    Transform* root = main->transform()->root();
    if (Building* building = root->gameObject()->GetComponent<Building>()) building->ChangeNameBlock(nameBlock);
}

}  // namespace game
