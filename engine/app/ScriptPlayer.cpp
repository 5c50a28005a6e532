/*
 * Turns a text of JSON lines into input events and injects them into Input as their frames come
 * up. Load reads the file, Parse checks it line by line and sorts the events by frame, and Start
 * registers a feeder with Input that calls Feed with the frame number. Feed relies on the sorted
 * order, since it walks the list once with next_ and never goes back. A bad line costs only
 * itself, while an unreadable file makes Load fail.
 */
#include "engine/app/ScriptPlayer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonInput.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"

namespace engine {

namespace {
using Json = nlohmann::json;

// No position at all is accepted and leaves hasPosition false; the caller decides whether one is
// required. Giving only one of x and y is an error.
bool ReadPosition(const Json& j, ScriptEvent& e, std::string& why) {
    bool hx = j.contains("x"), hy = j.contains("y");
    if (!hx && !hy) return true;
    const auto x = hx ? JsonNumberAs<float>(j["x"]) : std::nullopt;
    const auto y = hy ? JsonNumberAs<float>(j["y"]) : std::nullopt;
    if (!x || !y) return why = "\"x\" and \"y\" must both be numbers a float holds", false;
    e.position = Vec2(*x, *y);
    e.hasPosition = true;
    return true;
}

// One line into zero, one or two events; false with the reason.
bool ParseLine(const Json& j, uint64_t& frame, std::vector<ScriptEvent>& out, std::string& why) {
    if (!j.is_object()) return why = "expected a JSON object", false;
    if (j.contains("frame")) {
        const Json& f = j["frame"];
        if (!f.is_number_integer() || f.get<long long>() < 0) return why = "\"frame\" must be a whole number from 0", false;
        // Frame 0 is raised to 1, the first frame. The variable belongs to Parse, so the number
        // carries over to later lines without "frame", even when the rest of this line is then
        // rejected.
        frame = std::max<uint64_t>(1, f.get<uint64_t>());
    }
    ScriptEvent e;
    e.frame = frame;
    // Each contains() counts as 0 or 1, so a line with no kind and a line with two kinds fail the
    // same check.
    int kinds = j.contains("pointer") + j.contains("key") + j.contains("wheel") + j.contains("touch") + j.contains("text");
    if (kinds != 1) return why = "expected exactly one of \"pointer\", \"key\", \"wheel\", \"touch\", \"text\"", false;

    if (j.contains("pointer")) {
        e.kind = ScriptEvent::Kind::Pointer;
        // A value that is not a string becomes empty and ends in the error below, where
        // get<std::string>() would throw. Keys and touches are read the same way.
        std::string a = j["pointer"].is_string() ? j["pointer"].get<std::string>() : "";
        if (a == "down") e.pointerAction = PointerAction::Down;
        else if (a == "up") e.pointerAction = PointerAction::Up;
        else if (a == "move") e.pointerAction = PointerAction::Move;
        else return why = "\"pointer\" must be \"down\", \"move\" or \"up\"", false;
        if (!ReadPosition(j, e, why)) return false;
        if (a == "move" && !e.hasPosition) return why = "a pointer move needs \"x\" and \"y\"", false;
        if (j.contains("button")) {
            // The integer check comes first so that a fraction such as 1.5 is refused rather than
            // converted.
            const auto b = j["button"].is_number_integer() ? JsonNumberAs<int>(j["button"]) : std::nullopt;
            if (!b || *b < 0 || *b > 2) return why = "\"button\" must be 0, 1 or 2", false;
            e.button = *b;
        }
        out.push_back(e);
    } else if (j.contains("key")) {
        e.kind = ScriptEvent::Kind::Key;
        std::string name = j["key"].is_string() ? j["key"].get<std::string>() : "";
        KeyCode k = KeyCodeFromName(name);
        if (k == KeyCode::None) return why = "unknown key \"" + name + "\"", false;
        e.key = static_cast<int>(k);
        std::string s = j.contains("state") && j["state"].is_string() ? j["state"].get<std::string>() : "";
        if (s == "down" || s == "up") {
            e.keyDown = s == "down";
            out.push_back(e);
        } else if (s == "tap") {
            // A tap at frame 40 becomes a press at 40 and a release at 41. Only the event's frame
            // moves on, so a following line without "frame" still belongs to 40.
            e.keyDown = true;
            out.push_back(e);
            e.keyDown = false;
            e.frame = frame + 1;
            out.push_back(e);
        } else {
            return why = "\"state\" must be \"down\", \"up\" or \"tap\"", false;
        }
    } else if (j.contains("wheel")) {
        e.kind = ScriptEvent::Kind::Wheel;
        const auto w = JsonNumberAs<float>(j["wheel"]);
        if (!w) return why = "\"wheel\" must be a number of notches", false;
        e.wheel = *w;
        out.push_back(e);
    } else if (j.contains("touch")) {
        e.kind = ScriptEvent::Kind::Touch;
        std::string a = j["touch"].is_string() ? j["touch"].get<std::string>() : "";
        if (a == "down") e.touchAction = TouchAction::Down;
        else if (a == "move") e.touchAction = TouchAction::Move;
        else if (a == "up") e.touchAction = TouchAction::Up;
        else if (a == "cancel") e.touchAction = TouchAction::Cancel;
        else return why = "\"touch\" must be \"down\", \"move\", \"up\" or \"cancel\"", false;
        const auto id = j.contains("id") && j["id"].is_number_integer() ? JsonNumberAs<int>(j["id"]) : std::nullopt;
        if (!id || *id < 0) return why = "a touch needs a finger \"id\" from 0", false;
        e.fingerId = *id;
        if (!ReadPosition(j, e, why)) return false;
        // Unlike a mouse button, a touch keeps no last position to fall back on, so even "up" and
        // "cancel" must give one.
        if (!e.hasPosition) return why = "a touch needs \"x\" and \"y\"", false;
        out.push_back(e);
    } else {
        e.kind = ScriptEvent::Kind::Text;
        if (!j["text"].is_string()) return why = "\"text\" must be a text", false;
        e.text = j["text"].get<std::string>();
        out.push_back(e);
    }
    return true;
}
}  // namespace

std::vector<ScriptEvent> ScriptPlayer::Parse(const std::string& text, std::vector<std::string>* problems) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    uint64_t frame = 1;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the reported number matches the line in the file.
        ++number;
        size_t b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos || line.compare(b, 2, "//") == 0 || line[b] == '#') continue;
        std::string why;
        // With exceptions turned off, a syntax error comes back as a discarded value instead of
        // ending the whole parse.
        Json j = Json::parse(line, nullptr, false);
        std::vector<ScriptEvent> parsed;
        if (j.is_discarded()) why = "not valid JSON";
        else ParseLine(j, frame, parsed, why);
        // An empty reason is the sign of success here; every failing path in ParseLine must
        // therefore fill it.
        if (!why.empty()) {
            if (problems) problems->push_back("line " + std::to_string(number) + ": " + why);
            continue;
        }
        for (ScriptEvent& e : parsed) {
            e.line = number;
            events.push_back(std::move(e));
        }
    }
    // Events of one frame keep the order of the file.
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    // The sort matters even for a file in frame order: a tap at 40 followed by a key at 40 is
    // collected as 40, 41, 40, and the late 40 has to move ahead of the release.
    return events;
}

bool ScriptPlayer::Load(const std::string& file) {
    // A folder opens as a stream that reads nothing, which would replay as an empty script without a word.
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(file, ec)) in.open(file, std::ios::binary);
    // Covers both a file that would not open and a folder, for which open() was not called.
    // Returning here leaves a script that is already playing untouched.
    if (!in.is_open() || !in) {
        Log::Error("Script", "cannot read the input script " + file);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> problems;
    auto events = Parse(ss.str(), &problems);
    for (const std::string& p : problems) Log::Warning("Script", file + " " + p + "; the line is skipped");
    Log::Info("Script", file + ": " + std::to_string(events.size()) + " input events up to frame " +
                            std::to_string(events.empty() ? 0 : events.back().frame));
    // A readable file without a single valid line still starts, with zero events, and counts as
    // loaded.
    Start(std::move(events));
    return true;
}

void ScriptPlayer::Start(std::vector<ScriptEvent> events) {
    // Removes the earlier feeder first, so that a second Start does not leave two feeders calling
    // Feed.
    Stop();
    events_ = std::move(events);
    next_ = 0;
    // A press without x and y before any scripted position lands where the mouse is now.
    pointer_ = Input::mousePosition();
    // The feeder holds a plain pointer to this player, so it must be removed before the player
    // goes away; the destructor does that through Stop.
    feeder_ = Input::AddFeeder([this](uint64_t frame) { Feed(frame); });
}

void ScriptPlayer::Stop() {
    // 0 means no feeder, which makes repeated calls harmless. The events and next_ stay, so
    // remaining() still answers afterwards.
    if (feeder_) Input::RemoveFeeder(feeder_);
    feeder_ = 0;
}

void ScriptPlayer::Feed(uint64_t frame) {
    // Comparing with <= catches up on frames that were passed over. With events at 30, 31 and 40,
    // Feed(31) injects the first two and leaves next_ at 2.
    for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
        const ScriptEvent& e = events_[next_];
        switch (e.kind) {
        case ScriptEvent::Kind::Pointer:
            // The position is remembered for later pointer events: a press at 400,300 followed by
            // "up" without x and y releases at 400,300.
            if (e.hasPosition) pointer_ = e.position;
            Input::InjectPointer(e.pointerAction, pointer_, e.button);
            break;
        case ScriptEvent::Kind::Key: Input::InjectKey(static_cast<KeyCode>(e.key), e.keyDown); break;
        case ScriptEvent::Kind::Wheel: Input::InjectWheel(e.wheel); break;
        case ScriptEvent::Kind::Touch:
            Input::InjectTouch(e.fingerId, e.touchAction, e.position);
            break;
        case ScriptEvent::Kind::Text: Input::InjectText(e.text); break;
        }
    }
}

}  // namespace engine
