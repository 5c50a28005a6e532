#pragma once
#include <string>

namespace engine {

// The screen as drawn this frame, written as a PNG file in one step (temporary file, then rename). Call it
// after the frame is drawn and before it is presented (the window's beforePresent hooks). False with one
// log line when nothing was drawn (headless) or the file cannot be written.
class Screenshot {
public:
    static bool Capture(const std::string& path);
};

}  // namespace engine
