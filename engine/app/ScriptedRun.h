#pragma once

namespace engine {
// The scripted-run options of the executable as an app layer: --script replays input by frame, --screenshot
// (with --screenshot-frame) writes the drawn screen, --dump-state writes the state summary on exit.
void RegisterScriptedRunLayer();
}  // namespace engine
