#include "engine/audio/AudioClip.h"

#include <SDL_mixer.h>

#include <map>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
// Clips by path, held weakly: a clip lives while a source or a template holds it. Music is decoded whole (a
// track is some 15 MB), so one kept after its scene was left would stay in memory for the rest of the run.
std::map<std::string, std::weak_ptr<AudioClip>>& Cache() {
    static std::map<std::string, std::weak_ptr<AudioClip>> c;
    return c;
}
void DropExpired() {
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
}
}  // namespace

AudioClipPtr AudioClip::Load(const std::string& path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end())
        if (AudioClipPtr held = it->second.lock()) return held;
    DropExpired();
    std::string file = Resources::FindFile(path, {".wav", ".ogg"});
    if (file.empty()) {
        Log::Warning("Audio", "no sound " + path + " (.wav or .ogg) in " + Resources::Root() + "; it stays silent");
        return nullptr;
    }
    AudioClipPtr clip = FromFile(file, path);
    if (clip) cache[path] = clip;
    return clip;
}

AudioClipPtr AudioClip::FromFile(const std::string& file, const std::string& name) {
    // Clips are decoded into the device's format, so the device opens first (the dummy one outside an app).
    if (!Audio::OpenOnDemand()) return nullptr;
    // The stream is ours to close: the mixer's own file variant leaks it for a file it cannot decode.
    SDL_RWops* stream = SDL_RWFromFile(file.c_str(), "rb");
    if (!stream) {
        Log::Warning("Audio", "cannot open the sound " + file + ": " + SDL_GetError());
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    SDL_RWclose(stream);
    if (!chunk) {
        Log::Warning("Audio", "cannot read the sound " + file + ": " + Mix_GetError());
        return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    AudioClipPtr clip(new AudioClip());
    clip->name_ = name;
    clip->chunk_ = chunk;
    int frameBytes = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    if (freq > 0 && frameBytes > 0)
        clip->length_ = static_cast<float>(static_cast<double>(chunk->alen) / frameBytes / freq);
    return clip;
}

void AudioClip::ClearCache() { Cache().clear(); }

size_t AudioClip::LoadedCount() {
    DropExpired();
    return Cache().size();
}

AudioClip::~AudioClip() {
    if (chunk_) Mix_FreeChunk(chunk_);
}

}  // namespace engine
