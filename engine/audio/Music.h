#pragma once
// One streamed music track at a time (a scene's background loop), under the listener's master volume.
#include <string>

namespace engine {

class Music {
public:
    // "Sounds/MusicMenu" (no extension) through the resource folder; false with one log line when missing.
    static bool Play(const std::string& path, bool loop = true);
    static void Stop();
    static bool isPlaying();
    static const std::string& current();  // the path playing, "" when none
    static void SetVolume(float volume);  // 0..1
    static float volume();
    static void Refresh();  // applies the master volume (the audio system calls this)
};

}  // namespace engine
