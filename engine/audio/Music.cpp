/*
 * Holds a single music track in one static record and drives the mixer's music channel with it.
 * Play replaces the track, Stop frees it, and Refresh combines the track's volume with the
 * listener's, calling the mixer only when the result changes. The chosen volume outlives the
 * track.
 */
#include "engine/audio/Music.h"

#include <SDL_mixer.h>

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
struct Track {
    Mix_Music* music = nullptr;
    std::string path;
    bool loop = true;
    float volume = 1.0f;
    int applied = -1;
};
Track& T() {
    static Track t;
    return t;
}
}  // namespace

bool Music::Play(const std::string& path, bool loop) {
    Track& t = T();
    if (t.music && t.path == path && Mix_PlayingMusic()) return true;  // a scene reload keeps its music going
    // The old track goes before the new file is looked up, so a failed Play leaves silence.
    Stop();
    if (!Audio::OpenOnDemand()) return false;
    std::string file = Resources::FindFile(path, {".ogg", ".wav"});
    if (file.empty()) {
        Log::Warning("Audio", "no music " + path + " (.ogg or .wav) in " + Resources::Root());
        return false;
    }
    t.music = Mix_LoadMUS(file.c_str());
    if (!t.music) {
        Log::Warning("Audio", "cannot read the music " + file + ": " + Mix_GetError());
        return false;
    }
    t.path = path;
    t.loop = loop;
    // Real levels are 0 to 128, so -1 makes the next Refresh set the volume, before the first note
    // sounds.
    t.applied = -1;
    Refresh();
    if (Mix_PlayMusic(t.music, loop ? -1 : 1) != 0) {
        Log::Warning("Audio", "cannot play the music " + file + ": " + Mix_GetError());
        Stop();
        return false;
    }
    return true;
}

void Music::Stop() {
    Track& t = T();
    if (!t.music) return;
    Mix_HaltMusic();
    Mix_FreeMusic(t.music);
    t.music = nullptr;
    t.path.clear();
}

// A looping track counts as playing for as long as it is loaded, without asking the mixer.
bool Music::isPlaying() { return T().music && (T().loop || Mix_PlayingMusic()); }

const std::string& Music::current() { return T().path; }

void Music::SetVolume(float volume) {
    T().volume = std::clamp(volume, 0.0f, 1.0f);
    Refresh();
}

float Music::volume() { return T().volume; }

void Music::Refresh() {
    Track& t = T();
    if (!t.music) return;
    // Adding 0.5 rounds to the nearest step: 0.5 times 0.5 gives 32 of 128.
    int v = static_cast<int>(t.volume * std::clamp(AudioListener::volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    if (v != t.applied) {
        Mix_VolumeMusic(v);
        t.applied = v;
    }
}

}  // namespace engine
