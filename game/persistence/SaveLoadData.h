#pragma once
// The save/load controller of the game scene. Saving and loading reach a block's settings only through these
// dispatchers, which find the block's control component without knowing its kind.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "game/blocks/SaveLoadBlockSetting.h"

namespace game {

class SaveLoadData : public engine::Component {
    RIGSMITH_COMPONENT(SaveLoadData)
public:
    // With `parameterAvailability` true: whether the block carries any control component (weapons included).
    // With false: the reverse flag of its wheel, steering hinge, flight or mechanical component; false for a
    // weapon or a block without one.
    static bool GetReverceBlock(const engine::Transform* obj, bool parameterAvailability);
    // The stored record of the block's control component; all zero when it has none.
    static SaveLoadBlockSetting GetSettingBlock(const engine::Transform* obj);
    // Applies a stored record as a description without labels or limits. A block without a control component
    // (or a null one) is left alone.
    static void SetSettingBlock(const engine::Transform* obj, const SaveLoadBlockSetting& loadBlockSetting);
    // Writes the reverse flag; a weapon block is left unchanged.
    static void SetReverceBlock(const engine::Transform* obj, bool reverse);
};

}  // namespace game
