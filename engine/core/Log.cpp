/*
 * Sends log lines to stderr, an optional file and registered listeners, through one shared state
 * guarded by a mutex. Info, Warning and Error go through Write, which prints under the lock and
 * calls the listeners after releasing it. LogCapture registers itself as such a listener while it
 * lives and stores the lines for its queries.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;  // web workers may log too
    FILE* file = nullptr;
    bool quiet = false;
    std::map<int, Log::Listener> listeners;
    int nextId = 1;
};
LogState& State() {
    static LogState s;
    return s;
}
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        default: return "error";
    }
}
}  // namespace

void Log::Info(const std::string& t, const std::string& m) { Write(LogLevel::Info, t, m); }
void Log::Warning(const std::string& t, const std::string& m) { Write(LogLevel::Warning, t, m); }
void Log::Error(const std::string& t, const std::string& m) { Write(LogLevel::Error, t, m); }

void Log::Write(LogLevel level, const std::string& tag, const std::string& message) {
    LogState& s = State();
    std::map<int, Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (!s.quiet) std::fprintf(stderr, "[%s] %s: %s\n", LevelName(level), tag.c_str(), message.c_str());
        if (s.file) {
            std::fprintf(s.file, "[%s] %s: %s\n", LevelName(level), tag.c_str(), message.c_str());
            std::fflush(s.file);
        }
        // Listeners are called from this copy, outside the lock, so one that logs, or adds or
        // removes a listener, does not deadlock on the non-recursive mutex.
        listeners = s.listeners;
    }
    for (auto& [id, l] : listeners) l(level, tag, message);
}

void Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    // Appends to an existing file. An empty path or a failed open leaves null, and Write then
    // skips the file.
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void Log::SetQuiet(bool quiet) {
    std::lock_guard lock(State().mutex);
    State().quiet = quiet;
}

int Log::AddListener(Listener l) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.listeners[id] = std::move(l);
    return id;
}

void Log::RemoveListener(int id) {
    std::lock_guard lock(State().mutex);
    State().listeners.erase(id);
}

LogCapture::LogCapture() {
    id_ = Log::AddListener([this](LogLevel l, const std::string& t, const std::string& m) { lines_.push_back({l, t, m}); });
}
LogCapture::~LogCapture() { Log::RemoveListener(id_); }
// Relies on the order Info, Warning, Error: with one line of each, the default of Warning counts
// 2.
size_t LogCapture::Count(LogLevel atLeast) const {
    size_t n = 0;
    for (auto& l : lines_)
        if (l.level >= atLeast) ++n;
    return n;
}
bool LogCapture::Contains(const std::string& text) const {
    for (auto& l : lines_)
        if (l.message.find(text) != std::string::npos || l.tag.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
