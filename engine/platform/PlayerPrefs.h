#pragma once
// The persistent key-value preference store: int, float and string entries under text names, on SQLite in the
// data folder (write-ahead log, synchronous=FULL). Reads come from memory. The writes of a frame are handed, at
// its end, to a disk thread that commits them as one durable transaction, so a dragged slider never waits on
// the disk, both entries of a protected key land together, and a killed process loses only writes whose commit
// had not finished (normally those of its last frame); the store itself is never torn.
// Do not fork() while a store is open.
#include <cstddef>
#include <cstdint>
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

    // Hands the writes over and waits until they are on the disk; false when they could not be written.
    // The game never needs it (the end of each frame hands writes over, Close saves); tools and tests do.
    static bool Save();
    // Entries written since the last hand-over to the disk thread.
    static size_t PendingWrites();
    // True when every write made so far has been committed.
    static bool IsSaved();
    // Batches committed since Open; one batch per frame that wrote something (and per Save).
    static uint64_t CommittedBatches();
};

}  // namespace engine
