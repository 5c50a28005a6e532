#pragma once
// The machine file: one JSON document per saved machine, its names, and the check a file passes before the
// machine on screen is given up for it. Kept free of scenes and resources, so the reader can be fuzzed alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "game/blocks/SaveLoadBlockSetting.h"

namespace game {

// The document's root record. Field order is the key order of the file.
struct SaveArrVehicle {
    int32_t totalBlock = 0;
    std::vector<std::string> nameBlock;  // template names; entry 0 is the core
    std::vector<engine::Vec3> pos;       // world positions, not rounded
    std::vector<float> rotX, rotY, rotZ, rotW;  // world rotation, each component rounded to two decimals
    std::vector<bool> reverse;                  // one per functional block
    std::vector<SaveLoadBlockSetting> blockSetting;  // one per functional block

    bool operator==(const SaveArrVehicle&) const = default;

    // One line of UTF-8, keys in the fixed order; every float reads back to the same 32-bit value.
    std::string ToJson() const;
    // Keys that are absent read as 0 or an empty list; keys not known are ignored. Nullopt, with the reason,
    // when the text is not JSON, is not an object, or a key holds the wrong kind of value.
    static std::optional<SaveArrVehicle> FromJson(std::string_view text, std::string* error = nullptr);
};

// A quaternion component as the file keeps it: two decimals, halves to the even neighbour.
float RoundRotation(float component);

namespace MachineNames {
// What the name field lets through while it is typed: "" or the name rule. Only ASCII letters, digits and
// '_' count, so no other script's digits can reach a file name.
bool FilterAccepts(std::string_view text);
// A name a machine may have: not empty and by the rule.
bool IsValid(std::string_view name);
// "M_" + j in decimal without leading zeros, j >= 1: j; else 0. Ready-made machines carry these names.
int ReadyMadeNumber(std::string_view name);
// The twenty names a player may not save under.
inline constexpr int kReservedCount = 20;
bool IsReserved(std::string_view name);
// The name of ready-made machine i of the shop (from 0): "M_" + (i + 1).
std::string ReadyMadeName(int shopIndex);
}  // namespace MachineNames

// What a machine file needs from the block templates it names.
struct BlockTemplateInfo {
    bool exists = false;      // a template of that name under Blocks
    bool isBlock = false;     // it carries ConnectionPoints
    bool functional = false;  // it carries one of the five control components
};
using BlockTemplateLookup = std::function<BlockTemplateInfo(const std::string& name)>;

// Why a file was refused; `kind` picks the player's message, `detail` is the log line's explanation.
struct MachineFault {
    enum class Kind { Unreadable, Lists, Number, Block };
    Kind kind = Kind::Unreadable;
    std::string detail;
};

// The whole file checked before anything of the machine is touched: list lengths as a written file has them,
// every number in range, every template name a plain name of a block template (entry 0, the core, is not
// spawned and only has to be a name). Nullopt when the file can be rebuilt.
std::optional<MachineFault> CheckMachine(const SaveArrVehicle& m, const BlockTemplateLookup& lookup);

// The limits a loaded file is held to. One place, so a shared checked-number helper can replace them.
namespace MachineLimits {
inline constexpr int32_t kMaxBlocks = 10000;
inline constexpr float kMaxCoordinate = 100000.0f;  // metres from the origin
inline constexpr float kMaxRotationComponent = 1.01f;  // a rounded unit component stays within 1
inline constexpr float kMinRotationLength = 0.5f;      // a quaternion the rounding could have made
inline constexpr float kMaxSettingValue = 1.0e6f;      // sliders are applied unclamped; this only keeps them sane
inline constexpr int32_t kControlSets = 4;             // IdControl values 0..3
inline constexpr int32_t kControlButtons = 9;          // TypeControl values 0..8
}  // namespace MachineLimits

}  // namespace game
