#pragma once
// Replays input by frame from a file of JSON lines (--script), one event a line:
//   {"frame":30,"pointer":"down","x":400,"y":300}     mouse button 0 ("button":1 or 2 for the others);
//   {"frame":31,"pointer":"move","x":420,"y":300}      "down"/"up" without x, y keep the last position
//   {"frame":40,"key":"W","state":"down"}              "up"; "tap" = down this frame, up the next
//   {"frame":50,"wheel":1}                             notches, +1 away from the player
//   {"frame":60,"touch":"down","id":0,"x":10,"y":20}   "move", "up", "cancel"
//   {"frame":70,"text":"abc"}
// Frames count from 1 like Time::frameCount (0 means the first frame); a line without "frame" belongs to the
// frame of the line before it. Positions are pixels from the bottom-left corner. Blank lines and lines starting
// with "//" or "#" are skipped; a bad line is logged with its number and skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/platform/Input.h"

namespace engine {

struct ScriptEvent {
    enum class Kind { Pointer, Key, Wheel, Touch, Text };
    Kind kind = Kind::Pointer;
    uint64_t frame = 1;
    PointerAction pointerAction = PointerAction::Move;  // Pointer
    TouchAction touchAction = TouchAction::Move;        // Touch
    bool keyDown = false;                               // Key: pressed, or else released
    bool hasPosition = false;
    Vec2 position{0.0f};
    int button = 0;    // mouse button
    int fingerId = 0;  // touch
    int key = 0;       // KeyCode
    float wheel = 0;
    std::string text;
    int line = 0;  // in the file, for messages
};

class ScriptPlayer {
public:
    // Parses the whole text; bad lines are reported through `problems` ("line 3: ...") and skipped.
    static std::vector<ScriptEvent> Parse(const std::string& text, std::vector<std::string>* problems = nullptr);

    // Reads the file and starts feeding Input; false with one log line when the file cannot be read.
    bool Load(const std::string& file);
    void Start(std::vector<ScriptEvent> events);
    void Stop();
    ~ScriptPlayer() { Stop(); }

    // Injects every event due by `frame` that was not injected yet (the input phase calls it).
    void Feed(uint64_t frame);
    size_t remaining() const { return events_.size() - next_; }
    uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    Vec2 pointer_{0.0f};
    int feeder_ = 0;
};

}  // namespace engine
