// Fuzz target of the scripted-input reader (--script): any text parses into events, bad lines reported and
// skipped; every event it keeps has a known kind and a line within the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/ScriptPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const auto events = engine::ScriptPlayer::Parse(text, &problems);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const engine::ScriptEvent& e : events) {
        if (e.line < 1 || static_cast<size_t>(e.line) > lines) __builtin_trap();
        if (static_cast<int>(e.kind) < 0 || static_cast<int>(e.kind) > static_cast<int>(engine::ScriptEvent::Kind::Text)) __builtin_trap();
    }
    return 0;
}
