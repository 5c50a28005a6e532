#include "game/blocks/SaveLoadBlockSetting.h"

#include <cmath>

namespace game {

nlohmann::ordered_json SaveLoadBlockSetting::ToJson() const {
    nlohmann::ordered_json j;
    j["ButtonIdCell"] = ButtonIdCell;
    j["ButtonInput_1"] = ButtonInput_1;
    j["ButtonInput_2"] = ButtonInput_2;
    j["ButtonBool_1"] = ButtonBool_1;
    j["ButtonBool_2"] = ButtonBool_2;
    j["ButtonBool_3"] = ButtonBool_3;
    j["slider_1_value"] = slider_1_value;
    j["slider_2_value"] = slider_2_value;
    j["slider_3_value"] = slider_3_value;
    return j;
}

namespace {
int32_t ReadInt(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    if (it->is_number_float()) {
        double d = it->get<double>();
        return std::isfinite(d) ? static_cast<int32_t>(d) : 0;
    }
    return it->get<int32_t>();
}
bool ReadBool(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}
float ReadFloat(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    return it->get<float>();
}
}  // namespace

SaveLoadBlockSetting SaveLoadBlockSetting::FromJson(const nlohmann::json& j) {
    SaveLoadBlockSetting s;
    if (!j.is_object()) return s;
    s.ButtonIdCell = ReadInt(j, "ButtonIdCell");
    s.ButtonInput_1 = ReadInt(j, "ButtonInput_1");
    s.ButtonInput_2 = ReadInt(j, "ButtonInput_2");
    s.ButtonBool_1 = ReadBool(j, "ButtonBool_1");
    s.ButtonBool_2 = ReadBool(j, "ButtonBool_2");
    s.ButtonBool_3 = ReadBool(j, "ButtonBool_3");
    s.slider_1_value = ReadFloat(j, "slider_1_value");
    s.slider_2_value = ReadFloat(j, "slider_2_value");
    s.slider_3_value = ReadFloat(j, "slider_3_value");
    return s;
}

}  // namespace game
