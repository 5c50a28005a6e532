#pragma once
// What the level check tool asks of every shipped level beyond what the loader checks: the level can be won
// (its total is above 0 and equal to the events its objects can give), and every objective stands on ground
// inside the map.
#include <string>
#include <vector>

#include "game/world/LevelData.h"

namespace game {

struct LevelSummary {
    std::vector<std::string> problems;  // empty: the level passes
    int objects = 0;
    int countable = 0;   // events the objects can give: counting points and targets, deliverables for drop zones
    bool unbounded = false;  // a counting rotary point gives events without limit
    int points = 0, dropZones = 0, deliverables = 0;
};

// Needs the templates under MapObjects/ (the resource folder set).
LevelSummary CheckLevelForRelease(const DataSave& level);

}  // namespace game
