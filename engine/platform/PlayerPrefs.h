#pragma once
// The persistent key-value preference store: int, float and string entries under text names, on SQLite in the
// data folder. Reads come from memory; writes are gathered and committed together at the end of the frame
// (one durable transaction), so a dragged slider never waits on the disk more than once a frame and a killed
// process loses at most the writes of its last frame.
#include <cstddef>
#include <string>

namespace engine {

class PlayerPrefs {
public:
    // Opens (or creates) the store file and reads it. A damaged file is set aside as "<file>.corrupt" and a
    // fresh store started; false with one log line when no store can be opened (values then live in memory).
    static bool Open(const std::string& file);
    // Commits what is pending and closes the file; later calls work in memory until the next Open.
    static void Close();
    static bool IsOpen();
    static const std::string& FilePath();
    // The store's file name inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite";

    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // An entry of any kind. Reading an entry as another kind than it was written gives the default.
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Commits the pending writes now; the runtime does this at the end of every frame and Close does it too.
    static bool Save();
    static size_t PendingWrites();
};

}  // namespace engine
