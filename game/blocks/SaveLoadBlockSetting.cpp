/*
 * Writes the settings record as JSON and reads it back key by key, so one missing or unusable
 * value becomes 0 or false and leaves the rest intact.
 */
#include "game/blocks/SaveLoadBlockSetting.h"

#include "engine/core/JsonInput.h"
#include "engine/core/Log.h"

namespace game {

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the file.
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
// A stored value the field cannot hold reads as if it were absent, with one line naming the file and the key.
template <class T>
T ReadNumber(const nlohmann::json& j, const char* key, const std::string& file) {
    std::string why;
    // Whole-number fields also take a number written with a fraction, cut toward zero.
    if (auto v = engine::JsonMemberAs<T>(j, key, &why, engine::NumberRule::Refuse, true)) return *v;
    // An empty reason means there is nothing to report, and the field quietly becomes 0.
    if (!why.empty())
        engine::Log::Warning("Machine", (file.empty() ? std::string("a block record") : file) + ": \"" + key +
                                            "\": " + why + "; read as 0");
    return T{};
}
// Numbers count as flags too: 0 is false, while 1 or 0.5 is true. Text, null and other types read
// as false without a log line.
bool ReadBool(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}
}  // namespace

SaveLoadBlockSetting SaveLoadBlockSetting::FromJson(const nlohmann::json& j, const std::string& file) {
    SaveLoadBlockSetting s;
    // Anything but an object gives a record of defaults, with no warning.
    if (!j.is_object()) return s;
    s.ButtonIdCell = ReadNumber<int32_t>(j, "ButtonIdCell", file);
    s.ButtonInput_1 = ReadNumber<int32_t>(j, "ButtonInput_1", file);
    s.ButtonInput_2 = ReadNumber<int32_t>(j, "ButtonInput_2", file);
    s.ButtonBool_1 = ReadBool(j, "ButtonBool_1");
    s.ButtonBool_2 = ReadBool(j, "ButtonBool_2");
    s.ButtonBool_3 = ReadBool(j, "ButtonBool_3");
    s.slider_1_value = ReadNumber<float>(j, "slider_1_value", file);
    s.slider_2_value = ReadNumber<float>(j, "slider_2_value", file);
    s.slider_3_value = ReadNumber<float>(j, "slider_3_value", file);
    return s;
}

}  // namespace game
