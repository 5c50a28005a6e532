#pragma once
// A caption standing over an objective that tells the player what to do, in the current language.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class TextMesh;
}

namespace game {

// Kind of caption, and the index of its text in the game scene's `text_task` array.
enum class TypeTask : int32_t { Destroy = 0, GetToPoint = 1, DeliverOre = 2, BlowUp = 3, DriveThrough = 4, Rotate = 5, Pull = 6 };

class TaskText : public engine::Component {
    RIGSMITH_COMPONENT(TaskText)
public:
    TypeTask typeTask = TypeTask::GetToPoint;
    engine::Ref<engine::TextMesh> textTask;
    // A caption written for one level (a template of its own): the key of its text in the text table, shown
    // in place of the general caption of its kind.
    std::string textKey;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    // Turns about the vertical to face the main camera, so the caption reads from wherever the player looks.
    void LateUpdate() override;
    // Writes the caption of `textKey`, else of `typeTask`; a kind without a text leaves the caption as it is.
    void ApplyText();
};

}  // namespace game
