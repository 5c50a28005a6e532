#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Music.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {
struct MixerState {
    bool open = false;
    bool subsystem = false;
    std::string driver;
    std::vector<uint64_t> owner;  // voice id on each channel; 0 = none
    uint64_t nextVoice = 1;
};
MixerState& M() {
    static MixerState m;
    return m;
}

constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256;

class AudioSystem final : public EngineSystem {
public:
    // Volumes follow the fields once a frame, after the game changed them.
    void OnEndOfFrame() override {
        AudioSource::RefreshAll();
        Music::Refresh();
    }
};
AudioSystem& System() {
    static AudioSystem s;
    return s;
}

bool TryOpen(bool dummy) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    M().subsystem = true;
    // Clips are decoded into the device's format. Nobody hears the dummy device, so there they stay as our files
    // hold them (22050 Hz mono, 16 bits) instead of four times that; the same buffer time keeps sounds ending
    // when they would on a real device.
    const int ok = dummy ? Mix_OpenAudioDevice(22050, AUDIO_S16SYS, 1, 512, nullptr, 0)
                         : Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024);
    if (ok != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        M().subsystem = false;
        return false;
    }
    return true;
}

int Volume128(float gain) { return static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

int ChannelOf(uint64_t voice) {
    if (voice == 0) return -1;
    auto& o = M().owner;
    for (size_t i = 0; i < o.size(); ++i)
        if (o[i] == voice) return static_cast<int>(i);
    return -1;
}
}  // namespace

bool Audio::Open(bool headless) {
    MixerState& m = M();
    if (m.open) return true;
    if (headless) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool ok = TryOpen(headless);
    if (!ok && !headless) {
        Log::Warning("Audio", std::string("no sound device (") + SDL_GetError() + "); the game plays silently");
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ok = TryOpen(true);
    }
    if (!ok) {
        Log::Error("Audio", std::string("the sound mixer could not start: ") + Mix_GetError());
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return false;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        Log::Warning("Audio", "OGG files cannot be decoded in this build; use WAV sounds");
    const char* d = SDL_GetCurrentAudioDriver();
    m.driver = d ? d : "";
    m.open = true;
    m.owner.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
    Runtime::Get().AddSystem(&System());
    return true;
}

void Audio::Close() {
    MixerState& m = M();
    if (!m.open) return;
    AudioSource::StopAll();
    Music::Stop();
    Mix_HaltChannel(-1);
    AudioClip::ClearCache();
    Mix_CloseAudio();
    Mix_Quit();
    if (m.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    Runtime::Get().RemoveSystem(&System());
    m.open = false;
    m.subsystem = false;
    m.owner.clear();
    m.driver.clear();
}

bool Audio::isOpen() { return M().open; }

namespace {
bool gAppHeadless = true;  // outside an app sounds go to the dummy driver
}  // namespace

bool Audio::OpenOnDemand() { return isOpen() || Open(gAppHeadless); }
const std::string& Audio::driver() { return M().driver; }

uint64_t Audio::PlayChunk(Mix_Chunk* chunk, bool loop, float gain) {
    MixerState& m = M();
    if (!m.open || !chunk) return 0;
    int channel = -1;
    for (int pass = 0; pass < 2 && channel < 0; ++pass) {
        for (size_t i = 0; i < m.owner.size(); ++i)
            if (!Mix_Playing(static_cast<int>(i))) {
                channel = static_cast<int>(i);
                break;
            }
        if (channel < 0 && m.owner.size() < static_cast<size_t>(kMostChannels))
            m.owner.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(m.owner.size()) * 2)), 0);
    }
    if (channel < 0) return 0;  // every channel busy: this sound is dropped, the game goes on
    Mix_Volume(channel, Volume128(gain));  // before it starts, so it never blips at full volume
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return 0;
    uint64_t id = m.nextVoice++;
    m.owner[static_cast<size_t>(channel)] = id;
    return id;
}

void Audio::SetGain(uint64_t voice, float gain) {
    int ch = ChannelOf(voice);
    if (ch >= 0) Mix_Volume(ch, Volume128(gain));
}

void Audio::Halt(uint64_t voice) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    M().owner[static_cast<size_t>(ch)] = 0;
}

bool Audio::IsAudible(uint64_t voice) {
    int ch = ChannelOf(voice);
    return ch >= 0 && Mix_Playing(ch);
}

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>();
    ComponentRegistry::Register<AudioListener>();
}

void StartAudio(bool headless) {
    gAppHeadless = headless;
    AudioListener::volume = 1.0f;
    Audio::Open(headless);  // a failure is logged; the game runs on without sound
}

void StopAudio() {
    Audio::Close();
    gAppHeadless = true;
}

}  // namespace engine
