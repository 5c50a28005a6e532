#pragma once
// What the editor and the assembly ask of a functional block's control component: play state and the settings
// description. Implemented by the five control components of game/blocks (BlockControl and its kinds).
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class BlockControlApi : public engine::Component {
public:
    virtual void SetWork(bool work) = 0;  // play state on or off
    virtual void GetSettingBlock() = 0;   // describe the block's settings to the settings panel
};

}  // namespace game
