/*
 * Turns the program's arguments into AppOptions and holds the help text. ParseCommandLine walks
 * the arguments once, takes each option's value from the argument after it, and checks it with the
 * small number parsers above before storing it. It stops at the first bad argument and returns a
 * message for the user; an empty result means that everything was accepted. New options need a
 * branch in the parser and a line in HelpText.
 */
#include "engine/app/CommandLine.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace engine {

namespace {
// The whole text must be a number: "12" passes, while "12x", "+5", an empty string and a value too
// large for long long are refused. Use v only on success, since "12x" still leaves 12 in it.
bool ToInt(const std::string& s, long long& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// A whole number within [lo, hi]; anything beyond is refused rather than cut to fit.
bool ToIntIn(const std::string& s, long long lo, long long hi, long long& v) {
    return ToInt(s, v) && v >= lo && v <= hi;
}
// The upper bound for options stored as int, so that their casts from long long cannot lose
// digits.
constexpr long long kIntMax = std::numeric_limits<int>::max();
bool ToFloat(const std::string& s, float& v) {
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    // For an empty string strtof stops at the terminator and yields 0, which would look like a
    // full match, hence the separate test. "nan" and "inf" pass here, so callers must check the
    // range.
    return !s.empty() && end && *end == '\0';
}
}  // namespace

// Options are stored as they are read: after an error, o keeps those that came before it, and a
// repeated option takes its last value.
std::optional<std::string> ParseCommandLine(int argc, const char* const* argv, AppOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. It returns false at the end of the line. A value that starts with dashes is
        // taken as it stands.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the line still gives an error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            if (!value(v) || (v != "Menu" && v != "Map")) return "--scene takes Menu or Map";
            o.scene = v;
        } else if (a == "--mode") {
            if (!value(v) || (v != "campaign" && v != "sandbox")) return "--mode takes campaign or sandbox";
            o.mode = v;
        } else if (a == "--level") {
            if (!value(v) || !ToIntIn(v, 0, 100000, n)) return "--level takes a level index from 0";
            o.level = static_cast<int>(n);
        } else if (a == "--data-dir") {
            // Written straight into the options, with the emptiness test after it; the error
            // return tells the caller not to use them.
            if (!value(o.dataDir) || o.dataDir.empty()) return "--data-dir takes a folder";
        } else if (a == "--resources") {
            if (!value(o.resourcesDir) || o.resourcesDir.empty()) return "--resources takes a folder";
        } else if (a == "--frames") {
            if (!value(v) || !ToIntIn(v, 0, kIntMax, n))
                return "--frames takes a whole number of frames from 0 to " + std::to_string(kIntMax);
            o.frames = static_cast<int>(n);
        } else if (a == "--frame-dt") {
            float f;
            // Written as a negated range because comparisons with NaN are false: "nan" gets
            // through ToFloat but is refused here.
            if (!value(v) || !ToFloat(v, f) || !(f > 0 && f <= 1)) return "--frame-dt takes seconds in (0, 1]";
            o.frameDt = f;
            o.frameDtGiven = true;
        } else if (a == "--seed") {
            if (!value(v) || !ToInt(v, n) || n < 0) return "--seed takes a whole number";
            o.seed = static_cast<uint64_t>(n);
            // Lets App::Init tell a seed that was asked for, even 0, from its own default of
            // 12345.
            o.seedGiven = true;
        } else if (a == "--script") {
            if (!value(o.script) || o.script.empty()) return "--script takes a file";
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return "--screenshot takes a file";
        } else if (a == "--screenshot-frame") {
            if (!value(v) || !ToIntIn(v, 0, kIntMax, n))
                return "--screenshot-frame takes a frame number from 0 to " + std::to_string(kIntMax);
            o.screenshotFrame = static_cast<int>(n);
        } else if (a == "--dump-state") {
            if (!value(o.dumpState)) return "--dump-state takes a file";
        } else if (a == "--window") {
            if (!value(v)) return "--window takes WxH";
            auto x = v.find('x');
            long long w = 0, h = 0;
            // For "1280x720" the x is at index 4, giving "1280" and "720". The missing x is tested
            // first, before the text is split. A second x, as in "1280x720x2", leaves "720x2",
            // which ToInt refuses.
            if (x == std::string::npos || !ToInt(v.substr(0, x), w) || !ToInt(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 16384 || h > 16384)
                return "--window takes WxH, such as 1280x720";
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else if (a == "--physics-threads") {
            if (!value(v) || !ToIntIn(v, 0, 64, n)) return "--physics-threads takes a count from 0 (automatic) to 64";
            // App::Init turns 0 into one thread.
            o.physicsThreads = static_cast<int>(n);
        } else if (a == "--lang") {
            if (!value(o.lang) || o.lang.empty()) return "--lang takes a language code (en, ru, pt, ja, fr)";
        } else {
            return "unknown option " + a + " (see --help)";
        }
    }
    return std::nullopt;
}

std::string HelpText() {
    // A raw string is printed exactly as laid out here, line breaks and spaces included. The
    // defaults and ranges in it are plain text, so change them together with the checks above.
    return R"(Usage: rigsmith [options]
Build a machine from blocks on a core block, bind its parts to the control buttons, press play and drive it.

  --scene Menu|Map           first scene (default: Menu, the main menu)
  --mode campaign|sandbox    game mode for the Map scene (default: the stored choice)
  --level N                  campaign level index from 0 (default: the stored choice)
  --data-dir DIR             folder for saved machines, preferences and the log (default: per-user folder)
  --resources DIR            resource folder (default: resources/ beside the executable)
  --headless                 no window and no sound device; fixed frame step
  --frames N                 stop after N frames
  --frame-dt S               frame step in seconds (headless default 1/60)
  --seed N                   seed of the random source
  --script FILE              replay input by frame (JSON lines)
  --screenshot FILE          write a PNG of the screen ...
  --screenshot-frame N       ... at frame N (default: the last frame)
  --dump-state FILE          write a JSON summary of the scene on exit
  --window WxH               window size (default 1280x720)
  --lang CODE                interface language: en, ru, pt, ja, fr
  --physics-threads N        threads of the physics step (default 0: one; more pay only for machines of many
                             hundreds of blocks); the results are the same for any count
  --help                     this text
)";
}

}  // namespace engine
