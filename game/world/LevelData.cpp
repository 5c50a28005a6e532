/*
 * Turns level records into JSON and back, and decides whether a record can be placed. Reading and
 * checking are separate steps: FromText only makes sure that each value has the right kind, while
 * CheckLevel compares the list lengths with each other and with the components on the templates.
 * The small readers return false instead of throwing, and ReadList turns that into a message
 * naming the key and the entry. The last two functions deal with level names and with how many
 * levels can be reached in order.
 */
#include "game/world/LevelData.h"

#include <cctype>
#include <cmath>
#include <set>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "game/construction/Collaborators.h"
#include "game/world/MapObjectApis.h"
#include "game/world/MissionChecker.h"
#include "game/world/TaskText.h"

namespace game {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Placements are written to a tenth of a millimetre, so a saved level reads as typed (-1.01, not -1.0099999).
double Tidy(float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; }
ordered_json Vec3Json(const engine::Vec3& v) { return ordered_json{{"x", Tidy(v.x)}, {"y", Tidy(v.y)}, {"z", Tidy(v.z)}}; }

// A number a float holds: one beyond its range would read as infinity, which the level then writes out as null
// and can no longer read (and no object can stand at).
bool ReadFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // Tested while still a double, because converting a value outside float's range is undefined
    // in C++.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

bool ReadVec3(const json& j, engine::Vec3& out) {
    if (!j.is_object()) return false;
    // Looked up first because reading a missing key of a const JSON object with [] is undefined.
    // Further keys in the object are ignored.
    for (const char* k : {"x", "y", "z"})
        if (!j.contains(k)) return false;
    return ReadFloat(j["x"], out.x) && ReadFloat(j["y"], out.y) && ReadFloat(j["z"], out.z);
}

// Reads list `key` of `j` into `out` with `read` for each entry; a missing key is an empty list.
template <class T, class F>
bool ReadList(const json& j, const char* key, std::vector<T>& out, F read, std::string& error) {
    out.clear();
    if (!j.contains(key)) return true;
    const json& list = j[key];
    if (!list.is_array()) {
        error = std::string("\"") + key + "\" is not a list";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        T v{};
        // After a bad entry the list still holds the entries before it, so a caller must not use
        // it; FromText then drops the whole record. Entries are numbered from 0 in the message.
        if (!read(list[i], v)) {
            error = std::string("\"") + key + "\" entry " + std::to_string(i) + " has the wrong kind of value";
            return false;
        }
        out.push_back(v);
    }
    return true;
}

bool ReadInt(const json& j, int32_t& out) {
    // A value written as 3.0 is refused, since the parser stores it as a floating-point number.
    // 3000000000 passes here but fails the 32-bit range test below.
    if (!j.is_number_integer()) return false;
    const auto v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

ordered_json DataSave::ToJson() const {
    ordered_json j;
    j["totalBlock"] = totalBlock;
    j["targetMission"] = targetMission;
    j["nameObj"] = nameObj;
    auto vecs = [](const std::vector<engine::Vec3>& v) {
        // Starts as an array rather than a default value, which would be null: an empty list must
        // be written as [] because ReadList refuses null.
        ordered_json a = ordered_json::array();
        for (const auto& e : v) a.push_back(Vec3Json(e));
        return a;
    };
    j["pos"] = vecs(pos);
    j["rot"] = vecs(rot);
    j["scale"] = vecs(scale);
    j["useMission"] = useMission;
    j["idMissionPointer"] = idMissionPointer;
    j["AiMove"] = AiMove;
    j["dontDestroyWall"] = dontDestroyWall;
    j["idTask"] = idTask;
    j["radiusFly"] = radiusFly;
    return j;
}

std::optional<DataSave> DataSave::FromText(const std::string& text, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& reason) -> std::optional<DataSave> {
        if (error) *error = reason;
        return std::nullopt;
    };
    // The last argument turns parser exceptions off, so malformed text comes back as a discarded
    // value and is reported like any other failure.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("the text is not a JSON object");
    DataSave d;
    for (auto [key, field] : {std::pair{"totalBlock", &d.totalBlock}, std::pair{"targetMission", &d.targetMission}}) {
        // A missing number keeps its default of 0, just as a missing list stays empty.
        if (!j.contains(key)) continue;
        if (!ReadInt(j[key], *field)) return fail(std::string("\"") + key + "\" is not a whole number");
    }
    auto str = [](const json& e, std::string& out) {
        if (!e.is_string()) return false;
        out = e.get<std::string>();
        return true;
    };
    auto boolean = [](const json& e, bool& out) {
        if (!e.is_boolean()) return false;
        out = e.get<bool>();
        return true;
    };
    auto number = [](const json& e, float& out) { return ReadFloat(e, out); };
    // The entries are gathered as chars and copied over only once the whole list has been read, so
    // the target stays unchanged on failure. Only true and false are accepted, not 0 and 1.
    auto bools = [&](const char* key, std::vector<bool>& out) {
        std::vector<char> tmp;
        auto readChar = [&](const json& e, char& c) {
            bool b = false;
            if (!boolean(e, b)) return false;
            c = b ? 1 : 0;
            return true;
        };
        if (!ReadList(j, key, tmp, readChar, why)) return false;
        out.assign(tmp.begin(), tmp.end());
        return true;
    };
    // The chain stops at the first list that fails, so the reason describes that one. Lists of
    // different lengths pass here; CheckLevel finds the mismatch.
    if (!ReadList(j, "nameObj", d.nameObj, str, why) || !ReadList(j, "pos", d.pos, ReadVec3, why) ||
        !ReadList(j, "rot", d.rot, ReadVec3, why) || !ReadList(j, "scale", d.scale, ReadVec3, why) ||
        !bools("useMission", d.useMission) || !ReadList(j, "idMissionPointer", d.idMissionPointer, ReadInt, why) ||
        !bools("AiMove", d.AiMove) || !bools("dontDestroyWall", d.dontDestroyWall) ||
        !ReadList(j, "idTask", d.idTask, ReadInt, why) || !ReadList(j, "radiusFly", d.radiusFly, number, why))
        return fail(why);
    return d;
}

// Needs a non-null object. Checkers and task texts are looked up by their C++ type, the other
// three by the names declared with their base classes.
MapObjectKinds MapObjectKinds::Of(const engine::GameObject* go) {
    MapObjectKinds k;
    k.missionChecker = go->GetComponent<MissionChecker>() != nullptr;
    k.infantryAI = HasNamed(go, kInfantryAI);
    k.beam = HasNamed(go, kBeam);
    k.taskText = go->GetComponent<TaskText>() != nullptr;
    k.aiBird = HasNamed(go, kAIBird);
    return k;
}

std::string CheckLevel(const DataSave& level) {
    const size_t n = level.totalBlock < 0 ? 0 : static_cast<size_t>(level.totalBlock);
    if (level.totalBlock < 0) return "\"totalBlock\" is negative";
    // Must come before the template loop, which indexes nameObj up to n. A level with 0 objects
    // and four empty lists passes.
    if (level.nameObj.size() != n || level.pos.size() != n || level.rot.size() != n || level.scale.size() != n)
        return "\"nameObj\", \"pos\", \"rot\" and \"scale\" need " + std::to_string(n) +
               " entries each (\"totalBlock\"), they hold " + std::to_string(level.nameObj.size()) + ", " +
               std::to_string(level.pos.size()) + ", " + std::to_string(level.rot.size()) + ", " +
               std::to_string(level.scale.size());
    size_t checkers = 0, soldiers = 0, beams = 0, tasks = 0, birds = 0;
    for (size_t i = 0; i < n; ++i) {
        std::string why;
        const engine::GameObject* t = engine::Resources::Load(kMapObjectsFolder + level.nameObj[i], &why);
        if (!t)
            return "object " + std::to_string(i) + " names the template " + kMapObjectsFolder + level.nameObj[i] +
                   ", which is missing" + (why.empty() ? "" : " (" + why + ")");
        const MapObjectKinds k = MapObjectKinds::Of(t);
        // Each flag adds 0 or 1, so the totals are the number of entries each per-component list
        // has to supply.
        checkers += k.missionChecker;
        soldiers += k.infantryAI;
        beams += k.beam;
        tasks += k.taskText;
        birds += k.aiBird;
    }
    auto need = [](const char* key, size_t have, size_t want) -> std::string {
        // Surplus entries are accepted, only a shortage is a fault: with 3 checkers, 4 useMission
        // entries pass and 2 are reported.
        if (have >= want) return {};
        return std::string("\"") + key + "\" holds " + std::to_string(have) + " entries, the objects need " +
               std::to_string(want);
    };
    for (const std::string& s :
         {need("useMission", level.useMission.size(), checkers),
          need("idMissionPointer", level.idMissionPointer.size(), checkers),
          need("AiMove", level.AiMove.size(), soldiers), need("dontDestroyWall", level.dontDestroyWall.size(), beams),
          need("idTask", level.idTask.size(), tasks), need("radiusFly", level.radiusFly.size(), birds)})
        if (!s.empty()) return s;
    // Looks at surplus entries too, so an out-of-range kind is reported even when no object would
    // use it.
    for (int32_t v : level.idMissionPointer)
        if (v < 0 || v > 3) return "\"idMissionPointer\" holds " + std::to_string(v) + "; the kinds are 0 to 3";
    return {};
}

bool IsLevelName(const std::string& name) {
    constexpr std::string_view kPrefix = "Level_";
    // The length test also turns away the bare prefix, which has no digits for the loop to check.
    // Leading zeros pass, so Level_007 is a valid name.
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    for (size_t i = kPrefix.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// With files for 0, 1 and 3 the result is 2, and without Level_0 it is 0. Names must match
// exactly, so a file named Level_01 does not stand in for Level_1.
int32_t CampaignLevelCount() {
    const std::vector<std::string> names = engine::Resources::List("Levels");
    const std::set<std::string> files(names.begin(), names.end());
    int32_t n = 0;
    while (files.count("Level_" + std::to_string(n))) ++n;
    return n;
}

}  // namespace game
