#include "engine/platform/DataFolder.h"

#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/PlayerPrefs.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
std::string& Current() {
    static std::string path;
    return path;
}

std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
}
}  // namespace

std::string DataFolder::DefaultPath() {
    char* p = SDL_GetPrefPath("Rigsmith", "Rigsmith");
    if (!p) return "";
    std::string out = WithoutTrailingSlash(p);
    SDL_free(p);
    return out;
}

const std::string& DataFolder::Path() {
    if (Current().empty()) {
        std::string def = DefaultPath();
        if (def.empty()) Log::Error("DataFolder", std::string("no per-user folder for the game's files: ") + SDL_GetError());
        else SetPath(def);
    }
    return Current();
}

bool DataFolder::SetPath(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir), ec);
    if (ec) p = dir;
    fs::create_directories(p, ec);
    if (!fs::is_directory(p, ec)) {
        Log::Error("DataFolder", "cannot use \"" + dir + "\" as the data folder; check that it can be created");
        return false;
    }
    Current() = WithoutTrailingSlash(p.lexically_normal().string());
    return true;
}

namespace {
// Temporary data folders go when the process that made them ends; thousands of test runs otherwise fill the
// disk. Made on the first call, so whatever opened files in the folders afterwards (the preference store) is gone
// first. A forked child that exits normally leaves its parent's folders alone.
struct TemporaryFolders {
    std::vector<std::pair<pid_t, std::string>> made;  // by the process that made each
    ~TemporaryFolders() {
        std::error_code ec;
        for (const auto& [maker, dir] : made)
            if (maker == ::getpid()) fs::remove_all(dir, ec);
    }
};
}  // namespace

std::string DataFolder::UseTemporary() {
    static TemporaryFolders temporaries;
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "rigsmith-data-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        Log::Error("DataFolder", "cannot make a temporary data folder in " + fs::temp_directory_path(ec).string());
        return "";
    }
    temporaries.made.emplace_back(::getpid(), tmpl);
    SetPath(tmpl);
    return Current();
}

std::string DataFolder::Combine(const std::string& relative) {
    const std::string& base = Path();
    if (relative.empty()) return base;
    return base + "/" + relative;
}

namespace {
constexpr uintmax_t kLogKeptBytes = 1u << 20;
}  // namespace

bool StartStorage(const std::string& wanted) {
    if (!wanted.empty()) {
        if (!DataFolder::SetPath(wanted)) return false;
    } else if (DataFolder::Path().empty()) {
        return false;
    }
    const std::string dir = DataFolder::Path();
    // One previous run's log is kept beside the current one.
    std::error_code ec;
    const fs::path log = fs::path(dir) / "log.txt";
    if (fs::exists(log, ec) && fs::file_size(log, ec) > kLogKeptBytes) fs::rename(log, fs::path(dir) / "log.old.txt", ec);
    Log::SetFile(log.string());
    AtomicFile::RemoveStaleTemporaries(dir);
    PlayerPrefs::Open(DataFolder::Combine(PlayerPrefs::kFileName));
    Log::Info("Storage", "data folder " + dir);
    return true;
}

void StopStorage() {
    PlayerPrefs::Close();
    Log::SetFile("");
}

}  // namespace engine
