/*
 * Writes a machine as one line of JSON, reads it back, and decides whether what was read can be
 * rebuilt. FromJson judges form alone: valid JSON with the right kind of value under each known
 * key. CheckMachine has to follow it, because it holds the rules between fields, such as matching
 * list lengths, along with ranges and template names, and it asks its lookup about the blocks. A
 * missing position list, for example, reads as empty in the first step and is refused in the
 * second. Both stop at the first problem and report it.
 */
#include "game/persistence/MachineFile.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace game {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The double with the float's shortest decimal digits, so the file shows 0.92 rather than 0.9200000166893005
// and still reads back to the same float.
ordered_json JsonFloat(float f) {
    // JSON has no infinity or NaN, so these become null, which ReadFloat refuses when the file is
    // read again.
    if (!std::isfinite(f)) return nullptr;
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    double d = 0;
    std::from_chars(buf, end, d);
    return d;
}

// JSON numbers beyond the float range become infinities here (a plain conversion would be undefined); the check
// refuses them.
float ToFloat(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (d > kMax) return std::numeric_limits<float>::infinity();
    if (d < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

bool ReadFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    out = ToFloat(v.get<double>());
    return true;
}

// Any JSON number that is a whole number within the 32-bit range.
bool ReadInt(const json& v, int32_t& out) {
    if (v.is_number_integer()) {
        // The parser keeps non-negative integers as unsigned, and one above the signed 64-bit
        // range would change its value as int64_t, so it is compared before any conversion.
        // 3000000000 is refused here, being over 2147483647.
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
            out = static_cast<int32_t>(u);
            return true;
        }
        const int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(i);
        return true;
    }
    // Numbers written with a point or exponent land here: 1e3 reads as 1000 and 2.5 is refused.
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    // Written as a negated test so a NaN would fail too. The range has to be settled before the
    // cast below, which is undefined for a double outside it.
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()) ||
        d != std::trunc(d))
        return false;
    out = static_cast<int32_t>(d);
    return true;
}

// Returns false so a reader can report and leave in one statement; a null error drops the reason.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// A list under `key`: absent reads empty; present it must be an array whose every entry `read` accepts.
template <class T, class Read>
bool ReadList(const json& doc, const char* key, std::vector<T>& out, Read read, const char* what, std::string* error) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_array()) return Fail(error, std::string("\"") + key + "\" is not a list");
    out.reserve(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
        // Starts from a value-initialised entry, so fields the entry's object leaves out keep
        // their defaults. On failure out still holds the entries before i, which FromJson discards
        // with the whole record.
        T v{};
        if (!read((*it)[i], v))
            return Fail(error, std::string("\"") + key + "\" entry " + std::to_string(i) + " is not " + what);
        out.push_back(std::move(v));
    }
    return true;
}

bool ReadVec3(const json& e, engine::Vec3& out) {
    if (!e.is_object()) return false;
    const char* names[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        auto it = e.find(names[k]);
        if (it == e.end()) continue;  // absent reads 0
        if (!ReadFloat(*it, out[k])) return false;
    }
    return true;
}

// An absent key keeps the value already in s, while a present key of the wrong type refuses the
// whole entry.
bool ReadSetting(const json& e, SaveLoadBlockSetting& s) {
    if (!e.is_object()) return false;
    auto integer = [&](const char* key, int32_t& v) {
        auto it = e.find(key);
        return it == e.end() || ReadInt(*it, v);
    };
    auto boolean = [&](const char* key, bool& v) {
        auto it = e.find(key);
        if (it == e.end()) return true;
        if (!it->is_boolean()) return false;
        v = it->get<bool>();
        return true;
    };
    auto number = [&](const char* key, float& v) {
        auto it = e.find(key);
        return it == e.end() || ReadFloat(*it, v);
    };
    return integer("ButtonIdCell", s.ButtonIdCell) && integer("ButtonInput_1", s.ButtonInput_1) &&
           integer("ButtonInput_2", s.ButtonInput_2) && boolean("ButtonBool_1", s.ButtonBool_1) &&
           boolean("ButtonBool_2", s.ButtonBool_2) && boolean("ButtonBool_3", s.ButtonBool_3) &&
           number("slider_1_value", s.slider_1_value) && number("slider_2_value", s.slider_2_value) &&
           number("slider_3_value", s.slider_3_value);
}

// The keys must stay the same as those in ReadSetting: a misspelt one would count as absent on
// reading and fall back to the default without an error. ordered_json keeps the order of these
// assignments, so it is also the order in the file.
ordered_json SettingJson(const SaveLoadBlockSetting& s) {
    ordered_json j;
    j["ButtonIdCell"] = s.ButtonIdCell;
    j["ButtonInput_1"] = s.ButtonInput_1;
    j["ButtonInput_2"] = s.ButtonInput_2;
    j["ButtonBool_1"] = s.ButtonBool_1;
    j["ButtonBool_2"] = s.ButtonBool_2;
    j["ButtonBool_3"] = s.ButtonBool_3;
    j["slider_1_value"] = JsonFloat(s.slider_1_value);
    j["slider_2_value"] = JsonFloat(s.slider_2_value);
    j["slider_3_value"] = JsonFloat(s.slider_3_value);
    return j;
}

bool IsAsciiLetterDigitOrUnderscore(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A template name that can only ever mean a file directly under Blocks.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    // The cast matters for bytes above 0x7F, as in UTF-8 names: where char is signed they would be
    // negative and be taken for control characters.
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

bool InRange(float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

std::optional<MachineFault> Fault(MachineFault::Kind kind, std::string detail) {
    return MachineFault{kind, std::move(detail)};
}

}  // namespace

// 0.7071068 becomes 0.71; 0.125 lies exactly halfway and becomes 0.12, while 0.375 becomes 0.38.
float RoundRotation(float component) {
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(component) * 100.0) / 100.0);
}

// Writes the lists as they stand, without checking their lengths or rounding the rotations;
// RoundRotation has to be applied by whoever fills rotX to rotW.
std::string SaveArrVehicle::ToJson() const {
    ordered_json j;
    j["totalBlock"] = totalBlock;
    j["nameBlock"] = nameBlock;
    ordered_json p = ordered_json::array();
    for (const engine::Vec3& v : pos) {
        ordered_json e;
        e["x"] = JsonFloat(v.x);
        e["y"] = JsonFloat(v.y);
        e["z"] = JsonFloat(v.z);
        p.push_back(std::move(e));
    }
    j["pos"] = std::move(p);
    auto floats = [](const std::vector<float>& list) {
        ordered_json a = ordered_json::array();
        for (float f : list) a.push_back(JsonFloat(f));
        return a;
    };
    j["rotX"] = floats(rotX);
    j["rotY"] = floats(rotY);
    j["rotZ"] = floats(rotZ);
    j["rotW"] = floats(rotW);
    ordered_json r = ordered_json::array();
    for (bool b : reverse) r.push_back(b);
    j["reverse"] = std::move(r);
    ordered_json s = ordered_json::array();
    for (const SaveLoadBlockSetting& e : blockSetting) s.push_back(SettingJson(e));
    j["blockSetting"] = std::move(s);
    // A name that is not UTF-8 is written with replacement characters rather than failing the save.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<SaveArrVehicle> SaveArrVehicle::FromJson(std::string_view text, std::string* error) {
    // The last argument turns exceptions off, so bad text gives a discarded value to test instead
    // of a throw.
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        Fail(error, "not valid JSON");
        return std::nullopt;
    }
    if (!doc.is_object()) {
        Fail(error, "not a JSON object");
        return std::nullopt;
    }
    SaveArrVehicle m;
    if (auto it = doc.find("totalBlock"); it != doc.end() && !ReadInt(*it, m.totalBlock)) {
        Fail(error, "\"totalBlock\" is not a whole number");
        return std::nullopt;
    }
    auto str = [](const json& v, std::string& out) {
        if (!v.is_string()) return false;
        out = v.get<std::string>();
        return true;
    };
    auto boolean = [](const json& v, bool& out) {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
        return true;
    };
    std::vector<char> rev;  // vector<bool> has no addressable elements for the reader
    auto revRead = [&](const json& v, char& out) {
        bool b = false;
        if (!boolean(v, b)) return false;
        out = b;
        return true;
    };
    // The chain stops at the first list that fails, so error holds that list's reason and no later
    // one overwrites it.
    const bool ok = ReadList(doc, "nameBlock", m.nameBlock, str, "a string", error) &&
                    ReadList(doc, "pos", m.pos, ReadVec3, "an object of numbers x, y, z", error) &&
                    ReadList(doc, "rotX", m.rotX, ReadFloat, "a number", error) &&
                    ReadList(doc, "rotY", m.rotY, ReadFloat, "a number", error) &&
                    ReadList(doc, "rotZ", m.rotZ, ReadFloat, "a number", error) &&
                    ReadList(doc, "rotW", m.rotW, ReadFloat, "a number", error) &&
                    ReadList(doc, "reverse", rev, revRead, "true or false", error) &&
                    ReadList(doc, "blockSetting", m.blockSetting, ReadSetting, "a settings object", error);
    if (!ok) return std::nullopt;
    m.reverse.assign(rev.begin(), rev.end());
    return m;
}

namespace MachineNames {

bool FilterAccepts(std::string_view text) {
    for (char c : text)
        if (!IsAsciiLetterDigitOrUnderscore(c)) return false;
    return true;
}

bool IsValid(std::string_view name) { return !name.empty() && FilterAccepts(name); }

int ReadyMadeNumber(std::string_view name) {
    // Nine digits at most keep n within int, the largest being 999999999. A first digit of 0 is
    // refused, so M_07 and M_0 both give 0.
    if (name.size() < 3 || name.substr(0, 2) != "M_" || name[2] == '0' || name.size() > 2 + 9) return 0;
    int n = 0;
    for (char c : name.substr(2)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// 0 stands for a name of another form and is excluded by the lower bound: M_20 is reserved, M_21
// and M_07 are not.
bool IsReserved(std::string_view name) {
    const int n = ReadyMadeNumber(name);
    return n >= 1 && n <= kReservedCount;
}

std::string ReadyMadeName(int shopIndex) { return "M_" + std::to_string(shopIndex + 1); }

}  // namespace MachineNames

// Checks go from counts to contents, because the loops index the lists without bounds tests once
// their lengths agree.
std::optional<MachineFault> CheckMachine(const SaveArrVehicle& m, const BlockTemplateLookup& lookup) {
    using K = MachineFault::Kind;
    namespace L = MachineLimits;
    const int32_t n = m.totalBlock;
    if (n < 1) return Fault(K::Lists, "\"totalBlock\" is " + std::to_string(n) + "; a machine has at least its core");
    if (n > L::kMaxBlocks)
        return Fault(K::Number, "\"totalBlock\" is " + std::to_string(n) + ", more than " +
                                    std::to_string(L::kMaxBlocks) + " blocks");
    const size_t count = static_cast<size_t>(n);
    const std::pair<const char*, size_t> lists[] = {{"nameBlock", m.nameBlock.size()}, {"pos", m.pos.size()},
                                                    {"rotX", m.rotX.size()},           {"rotY", m.rotY.size()},
                                                    {"rotZ", m.rotZ.size()},           {"rotW", m.rotW.size()}};
    for (const auto& [key, size] : lists)
        if (size != count)
            return Fault(K::Lists, std::string("\"") + key + "\" has " + std::to_string(size) + " entries, \"totalBlock\" " +
                                       std::to_string(n));
    // These two can only be matched with each other here; the number of functional blocks is known
    // after the loop.
    if (m.reverse.size() != m.blockSetting.size())
        return Fault(K::Lists, "\"reverse\" has " + std::to_string(m.reverse.size()) + " entries, \"blockSetting\" " +
                                   std::to_string(m.blockSetting.size()));

    size_t functional = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string at = " of block " + std::to_string(i);
        const engine::Vec3& p = m.pos[i];
        if (!InRange(p.x, L::kMaxCoordinate) || !InRange(p.y, L::kMaxCoordinate) || !InRange(p.z, L::kMaxCoordinate))
            return Fault(K::Number, "the position" + at + " is out of range");
        const float q[4] = {m.rotX[i], m.rotY[i], m.rotZ[i], m.rotW[i]};
        float len2 = 0;
        for (float c : q) {
            if (!InRange(c, L::kMaxRotationComponent)) return Fault(K::Number, "the rotation" + at + " is out of range");
            len2 += c * c;
        }
        // Compares squared lengths, so the bound is 0.5 * 0.5 = 0.25. The components 0.3, 0.3, 0,
        // 0 sum to 0.18 and are refused; 0, 0, 0, 1 gives 1 and passes.
        if (len2 < L::kMinRotationLength * L::kMinRotationLength)
            return Fault(K::Number, "the rotation" + at + " is no turn (too short a quaternion)");
        const std::string& name = m.nameBlock[i];
        // Stands before the skip below, so the core's name is tested too, and before the lookup,
        // which is then handed plain names alone.
        if (!IsPlainName(name))
            return Fault(K::Block, "the template name" + at + " \"" + name + "\" is not a plain name");
        if (i == 0) continue;  // the core on screen stays; its entry is not spawned
        // With no lookup given, a template counts as missing, so a machine of more than its core
        // is refused.
        const BlockTemplateInfo info = lookup ? lookup(name) : BlockTemplateInfo{};
        if (!info.exists) return Fault(K::Block, "no block template \"" + name + "\"" + at);
        if (!info.isBlock) return Fault(K::Block, "the template \"" + name + "\"" + at + " is not a block");
        if (info.functional) ++functional;
    }
    // Three functional blocks need three entries in each settings list. The core is not counted,
    // as the loop skips it before the lookup.
    if (functional != m.reverse.size())
        return Fault(K::Lists, "the file has settings for " + std::to_string(m.reverse.size()) + " functional blocks, the machine " +
                                   std::to_string(functional));
    for (size_t k = 0; k < m.blockSetting.size(); ++k) {
        const SaveLoadBlockSetting& s = m.blockSetting[k];
        const std::string at = " of settings entry " + std::to_string(k);
        if (s.ButtonIdCell < 0 || s.ButtonIdCell >= L::kControlSets)
            return Fault(K::Number, "the control set" + at + " is " + std::to_string(s.ButtonIdCell));
        for (int32_t b : {s.ButtonInput_1, s.ButtonInput_2})
            if (b < 0 || b >= L::kControlButtons)
                return Fault(K::Number, "a control button" + at + " is " + std::to_string(b));
        // The limit applies to the size of the value, so negative settings pass; an infinity from
        // ToFloat is refused.
        for (float v : {s.slider_1_value, s.slider_2_value, s.slider_3_value})
            if (!InRange(v, L::kMaxSettingValue)) return Fault(K::Number, "a slider value" + at + " is out of range");
    }
    return std::nullopt;
}

}  // namespace game
