// Fuzz target of the level-file reader: any text reads as a level or fails with a reason; a level it reads writes
// out and reads back to the same file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/world/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto level = game::DataSave::FromText(text, &error);
    if (!level) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    const std::string once = level->ToJson().dump();
    const auto back = game::DataSave::FromText(once, &error);
    if (!back || back->ToJson().dump() != once) __builtin_trap();
    return 0;
}
