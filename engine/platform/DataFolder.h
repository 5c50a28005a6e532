#pragma once
// The app's private folder for the player's files: saved machines, screenshots, preferences, the log.
#include <string>

namespace engine {

class DataFolder {
public:
    // The folder in use, absolute, without a trailing slash. Until SetPath is called this is the per-user
    // folder of the platform (created on first use).
    static const std::string& Path();
    // Uses `dir` (created when missing); false with one log line when it cannot be made.
    static bool SetPath(const std::string& dir);
    // The platform's per-user folder for this app ("" when the platform gives none).
    static std::string DefaultPath();
    // A fresh empty folder under the system's temporary directory, made the data folder (tests, tools); removed
    // with everything in it when the process exits.
    static std::string UseTemporary();
    // `relative` inside the data folder ("Machines/a.json" -> "<folder>/Machines/a.json").
    static std::string Combine(const std::string& relative);
};

// The storage module's start: the data folder `dataDir` (empty: the per-user folder), log.txt there, leftovers
// of interrupted writes removed, the preference store opened; false when no folder can be had. StopStorage
// commits and closes the store. The app runs them as its storage layer.
bool StartStorage(const std::string& dataDir);
void StopStorage();

}  // namespace engine
