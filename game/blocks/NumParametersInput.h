#pragma once
// What the settings panel shows for one block. A plain value: the panel edits its own copy and hands the whole
// copy back to the block.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/blocks/SaveLoadBlockSetting.h"

namespace game {

using ParamLabel = std::optional<std::string>;  // absent element: no label
using SliderLimits = std::optional<std::array<float, 2>>;  // [minimum, maximum]; absent with the slider

struct NumParametersInput {
    int32_t ButtonIdCell = 0;   // IdControl value
    int32_t ButtonInput_1 = 0;  // TypeControl value
    int32_t ButtonInput_2 = 0;
    ParamLabel nameButtonInput_1;
    ParamLabel nameButtonInput_2;
    bool ButtonBool_1 = false;
    bool ButtonBool_2 = false;
    bool ButtonBool_3 = false;
    ParamLabel nameButtonBool_1;
    ParamLabel nameButtonBool_2;
    ParamLabel nameButtonBool_3;
    ParamLabel slider_1_name;
    bool slider_1_HoleNumbers = false;
    SliderLimits slider_1_limits;
    float slider_1_value = 0;
    ParamLabel slider_2_name;
    bool slider_2_HoleNumbers = false;
    SliderLimits slider_2_limits;
    float slider_2_value = 0;
    ParamLabel slider_3_name;
    bool slider_3_HoleNumbers = false;
    SliderLimits slider_3_limits;
    float slider_3_value = 0;

    // A record carrying only the stored values: no labels, no limits, flags false (machine loading).
    static NumParametersInput FromStored(const SaveLoadBlockSetting& s);

    // Whether the record labels anything at all; a block that labels nothing has no settings to show.
    bool HasAnyLabel() const;
};

}  // namespace game
