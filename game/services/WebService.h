#pragma once
// What the game's web services share: one request awaited inside a routine, addresses, dates and the checks
// every answer from the server goes through before the game uses it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/WebClient.h"
#include "engine/routine/Routine.h"

namespace game {

// Sends `request` and resumes once its answer is in `out`. The answer arrives on the main thread whatever
// happens; `out` is shared so a routine stopped on the way leaves nothing dangling.
// Start it as a named local and `co_await std::move(fetch)`; the services name every awaiter the same way, as
// GCC 12 can destroy temporaries of a co_await expression twice (a wait whose lambda holds a shared pointer).
engine::Routine Fetch(engine::WebRequest request, std::shared_ptr<engine::WebResponse> out);

// "https://host" + "/path" with exactly one slash between; "" when the base is empty (then nothing is sent).
std::string JoinUrl(std::string_view base, std::string_view path);

// The local date "dd.MM.yy".
std::string TodayText();

// A whole decimal number with an optional '-', nothing before or after it, within an int.
bool ParseWholeNumber(std::string_view text, int& out);

// An app's package identifier: letters, digits, '_' and '.', at most 255 characters, not empty.
bool IsPackageId(std::string_view text);

// Width and height from a PNG's header, without decoding it; false when the bytes do not start like a PNG.
bool PngSize(std::string_view bytes, int& width, int& height);

// Seconds to wait before the next connectivity check after `failures` failures in a row: 5 s, doubled after
// each further failure, at most 5 minutes.
float ProbeBackoff(int failures);

}  // namespace game
