#pragma once
// Files the game writes (machines, screenshots, levels) replace the old copy in one step: a crash or a kill
// at any moment leaves either the old file or the new one, never a torn one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AtomicFile {
public:
    // Writes a temporary file beside `path`, flushes it to the disk, renames it over `path` and flushes the
    // folder. Missing parent folders are created. False with one log line on failure; the old file then stays.
    static bool Write(const std::string& path, std::string_view bytes);
    static bool Write(const std::string& path, const std::vector<uint8_t>& bytes);
    // The whole file, or nothing when it cannot be read.
    static std::optional<std::string> Read(const std::string& path);
    // Deletes temporary files under `dir` left by writers that no longer run; returns how many.
    static int RemoveStaleTemporaries(const std::string& dir);
    // True for the name of a temporary file of an unfinished write (listings skip these).
    static bool IsTemporaryName(const std::string& fileName);

    // The points a write passes, in order; tests stop a writer at each one to prove the file never tears.
    enum class Stage { Created, PartWritten, Written, Flushed, Renamed };
    using StageHook = void (*)(Stage);
    static void SetStageHook(StageHook hook);
};

}  // namespace engine
