// Fuzz target of the machine-file reader: any bytes go through the reader and the check; a file the check lets
// through must write and read back unchanged. Built only with clang's libFuzzer. A longer run by hand:
//   build/bin/fuzz_machine_file -max_total_time=600 /tmp/machine_corpus tests/game/persistence/fixtures \
//       tests/game/persistence/fuzz/seeds
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/persistence/MachineFile.h"

namespace {
game::BlockTemplateInfo Lookup(const std::string& name) {
    if (name == "Motor_wheel" || name == "Steering_hinge") return {true, true, true};
    if (name == "Small_wooden_block" || name == "Cabin") return {true, true, false};
    if (name == "Ground") return {true, false, false};
    return {};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto m = game::SaveArrVehicle::FromJson(text, &error);
    if (!m) return 0;
    for (const std::string& name : m->nameBlock) {
        game::MachineNames::IsValid(name);
        game::MachineNames::IsReserved(name);
    }
    if (game::CheckMachine(*m, Lookup)) return 0;
    const auto back = game::SaveArrVehicle::FromJson(m->ToJson(), &error);
    if (!back || !(*back == *m)) __builtin_trap();
    return 0;
}
