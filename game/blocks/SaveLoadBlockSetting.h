#pragma once
// The compact settings record a machine file keeps per functional block: the value half of NumParametersInput.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"

namespace game {

struct SaveLoadBlockSetting {
    int32_t ButtonIdCell = 0;
    int32_t ButtonInput_1 = 0;
    int32_t ButtonInput_2 = 0;
    bool ButtonBool_1 = false;
    bool ButtonBool_2 = false;
    bool ButtonBool_3 = false;
    float slider_1_value = 0;
    float slider_2_value = 0;
    float slider_3_value = 0;

    bool operator==(const SaveLoadBlockSetting&) const = default;

    void Reflect(engine::Reflector& r) {
        r("ButtonIdCell", ButtonIdCell)("ButtonInput_1", ButtonInput_1)("ButtonInput_2", ButtonInput_2);
        r("ButtonBool_1", ButtonBool_1)("ButtonBool_2", ButtonBool_2)("ButtonBool_3", ButtonBool_3);
        r("slider_1_value", slider_1_value)("slider_2_value", slider_2_value)("slider_3_value", slider_3_value);
    }

    // The machine file's entry: the nine keys in their fixed order.
    nlohmann::ordered_json ToJson() const;
    // Keys that are absent read as 0 / false; any JSON number is accepted for any numeric field, so files
    // written with another number style load unchanged. A number the field cannot hold (5000000000, 1e300)
    // reads as 0, with one log line naming `file` and the key.
    static SaveLoadBlockSetting FromJson(const nlohmann::json& j, const std::string& file = {});
};

}  // namespace game
