/*
 * Shows an objective caption and keeps it turned toward the main camera. The text is chosen at
 * Start, and the rotation is redone in every LateUpdate.
 */
#include "game/world/TaskText.h"

#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationText.h"

namespace game {

void TaskText::Reflect(engine::Reflector& r) { r("typeTask", typeTask)("textTask", textTask)("textKey", textKey); }

void TaskText::Start() { ApplyText(); }

void TaskText::LateUpdate() {
    const engine::Camera* cam = engine::Camera::Main();
    if (!cam) return;
    engine::Vec3 away = transform()->position() - cam->transform()->position();
    // Dropping the height keeps the caption upright: an offset of (0, 3, 10) turns it along (0, 0,
    // 10).
    away.y = 0;
    // With the camera straight above or below there is no direction to normalize, so the last
    // rotation stays.
    if (glm::length(away) < 1e-3f) return;
    transform()->SetRotation(engine::LookRotation(engine::Normalized(away)));
}

void TaskText::ApplyText() {
    engine::TextMesh* mesh = textTask.Get();
    // A key of its own wins and does not need the Localization object.
    if (mesh && !textKey.empty()) {
        mesh->text = LocalizationText::GetText(textKey);
        return;
    }
    const Localization* loc = Localization::localization.Get();
    const int i = static_cast<int>(typeTask);
    if (!mesh || !loc || i < 0 || i >= static_cast<int>(loc->text_task.size())) return;
    mesh->text = loc->text_task[i];
}

}  // namespace game
