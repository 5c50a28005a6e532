#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// One line per message to stderr and to log.txt in the data folder.
class Log {
public:
    static void Info(const std::string& tag, const std::string& message);
    static void Warning(const std::string& tag, const std::string& message);
    static void Error(const std::string& tag, const std::string& message);
    static void Write(LogLevel level, const std::string& tag, const std::string& message);

    static void SetFile(const std::string& path);  // empty: no file
    static void SetQuiet(bool quiet);              // stderr off (tests)
    using Listener = std::function<void(LogLevel, const std::string& tag, const std::string& message)>;
    static int AddListener(Listener l);
    static void RemoveListener(int id);
};

// Collects log lines while alive; tests use it to check that one clear line was written.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    struct Line {
        LogLevel level;
        std::string tag, message;
    };
    const std::vector<Line>& lines() const { return lines_; }
    size_t Count(LogLevel atLeast = LogLevel::Warning) const;
    bool Contains(const std::string& text) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    int id_;
};

}  // namespace engine
