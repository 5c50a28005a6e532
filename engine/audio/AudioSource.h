#pragma once
// Plays clips: Play() restarts the source's own clip; PlayOneShot() layers a clip over whatever plays. How long a
// sound lasts is measured on the game clock, so isPlaying() is the same in every run, with or without a device.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource final : public Component {
    RIGSMITH_COMPONENT(AudioSource)
public:
    AudioClipPtr clip;
    float volume = 1.0f;  // 0..1, times the listener's master volume
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;

    void Reflect(Reflector& r) override {
        r("clip", clip)("volume", volume)("loop", loop)("playOnAwake", playOnAwake)("mute", mute);
    }

    void Play();                                            // the clip from its start; replaces the last Play
    void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);
    void Stop();                                            // every sound of this source
    bool isPlaying();
    float time();  // seconds into the clip started by Play, 0 when it is not playing

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The mixer follows volume changes once a frame (the audio system calls this).
    void RefreshVolumes();
    static void RefreshAll();
    static void StopAll();  // the device closes

private:
    struct Voice {
        uint64_t id = 0;
        double endTime = 0;  // game time when it stops; infinite when looping
        double startTime = 0;
        float volumeScale = 1.0f;
        bool main = false;
    };
    void Prune();
    float Gain(const Voice& v) const;
    std::vector<Voice> voices_;
};

}  // namespace engine
