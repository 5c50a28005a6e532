#pragma once
// The level record and the checks every level file passes before anything of the current map is touched. The
// game's loader and the level check tool share them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class GameObject;
}

namespace game {

// One level file: the map objects in order, their placement, and the per-component lists (one entry for each
// object, in object order, whose template carries that component).
struct DataSave {
    int32_t totalBlock = 0;
    int32_t targetMission = 0;
    std::vector<std::string> nameObj;
    std::vector<engine::Vec3> pos;
    std::vector<engine::Vec3> rot;
    std::vector<engine::Vec3> scale;
    std::vector<bool> useMission;
    std::vector<int32_t> idMissionPointer;
    std::vector<bool> AiMove;
    std::vector<bool> dontDestroyWall;
    std::vector<int32_t> idTask;
    std::vector<float> radiusFly;

    // The file's JSON object, its keys in the order above.
    nlohmann::ordered_json ToJson() const;
    // Reads a file's text; a missing list reads as empty. Nothing and the reason for text that is not such a record.
    static std::optional<DataSave> FromText(const std::string& text, std::string* error);
};

// Which of the components the loader knows a map object carries (by type name, so ones built later count).
struct MapObjectKinds {
    bool missionChecker = false, infantryAI = false, beam = false, taskText = false, aiBird = false;
    static MapObjectKinds Of(const engine::GameObject* go);
};

inline constexpr const char* kMapObjectsFolder = "MapObjects/";

// The checks the loader makes before it clears the map: the object lists hold "totalBlock" entries, every
// template exists under MapObjects/, and each per-component list has an entry for every object that needs one.
// Empty when the level can be placed; otherwise the first fault, in words for the log.
std::string CheckLevel(const DataSave& level);

// "Level_" followed by decimal digits only: the names a level may be loaded by or saved under.
bool IsLevelName(const std::string& name);

// The campaign's length: Level_0, Level_1 ... up to the first number without a file. A level past a gap cannot
// be reached in order, so it does not count (nor make the menu show a cell for a level that is not there).
int32_t CampaignLevelCount();

}  // namespace game
