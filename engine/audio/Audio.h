#pragma once
// The sound device: SDL2_mixer on the platform's output, or on SDL's dummy driver headless (and whenever no
// device can be opened), so clips load and sources play the same way everywhere.
#include <cstdint>
#include <string>

struct Mix_Chunk;

namespace engine {

class Audio {
public:
    static bool Open(bool headless);  // false only when even the dummy driver failed
    static void Close();
    static bool isOpen();
    // The device a clip or source opens when it is the first to need one: as the app started it, or the dummy
    // driver outside an app.
    static bool OpenOnDemand();
    static const std::string& driver();  // "pulseaudio", "alsa", "dummy" ...

    // Voices on mixer channels, named by ids that never repeat, so a source stopping late cannot cut another
    // source's sound that took over the channel.
    static uint64_t PlayChunk(Mix_Chunk* chunk, bool loop, float gain);
    static void SetGain(uint64_t voice, float gain);
    static void Halt(uint64_t voice);
    static bool IsAudible(uint64_t voice);  // the mixer still plays it
};

// The audio module's start: component types, master volume 1, the device (a failure is logged and the game runs
// on without sound). StopAudio closes the device. The app runs them as its audio layer.
void RegisterAudioComponents();
void StartAudio(bool headless);
void StopAudio();

}  // namespace engine
