#pragma once
// A JSON summary of the running game for scenario checks (--dump-state): the engine's part (every object of the
// loaded scenes with its path, activity, layer, pose and components with their reflected fields, plus the
// input state and the clock) and sections the game adds.
#include <functional>
#include <string>

#include "engine/core/Reflection.h"

namespace engine {

class StateDump {
public:
    // A section "name" filled by `fill` when the dump is built; the same name again replaces it.
    static void AddSection(const std::string& name, std::function<Json()> fill);
    static void RemoveSection(const std::string& name);
    static void ClearSections();

    static Json Build();
    // Builds and writes the dump in one step (temporary file, then rename); false with one log line.
    static bool Write(const std::string& path);
};

}  // namespace engine
