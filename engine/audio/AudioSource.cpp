/*
 * Keeps a list of sounds for each source, timed on the game clock and tied to mixer voices by id.
 * Play and PlayOneShot add to it and enter the source in a shared list. RefreshAll walks that list
 * to reapply volumes and drop sources with nothing left to play. Disabling or destroying a source
 * halts its sounds.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Sources with sounds in flight, by handle: one destroyed in between reads as null and is skipped.
std::vector<Ref<AudioSource>>& Sounding() {
    static std::vector<Ref<AudioSource>> v;
    return v;
}
void MarkSounding(AudioSource* s) {
    auto& v = Sounding();
    for (auto& r : v)
        if (r.Get() == s) return;
    v.emplace_back(s);
}
bool EnsureDevice() { return Audio::OpenOnDemand(); }
}  // namespace

float AudioSource::Gain(const Voice& v) const {
    // volumeScale has no upper bound, so the product can pass 1; the mixer side clamps it. Volume
    // 0.5, scale 1.5 and master 0.8 give 0.6.
    return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f) * v.volumeScale * std::clamp(AudioListener::volume, 0.0f, 1.0f);
}

void AudioSource::Prune() {
    double now = Time::time;
    // Only forgets the voice, without halting its channel. A looping voice ends at infinity and so
    // stays until it is stopped.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [now](const Voice& v) { return v.endTime <= now; }),
                  voices_.end());
}

void AudioSource::Play() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->main) {
            Audio::Halt(it->id);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    // The previous main voice is already halted, so Play without a clip or on a disabled source
    // still silences it.
    if (!clip || !isActiveAndEnabled()) return;
    EnsureDevice();
    Voice v;
    v.main = true;
    v.startTime = Time::time;
    v.endTime = loop ? std::numeric_limits<double>::infinity() : Time::time + clip->length();
    // The id is 0 when nothing could be started. The voice is kept all the same, so isPlaying
    // follows the clock; Halt and SetGain ignore id 0.
    v.id = Audio::PlayChunk(clip->chunk(), loop, Gain(v));
    voices_.push_back(v);
    MarkSounding(this);
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    EnsureDevice();
    Prune();
    Voice v;
    v.volumeScale = std::max(0.0f, volumeScale);
    v.startTime = Time::time;
    v.endTime = Time::time + c->length();
    v.id = Audio::PlayChunk(c->chunk(), false, Gain(v));
    voices_.push_back(v);
    MarkSounding(this);
}

void AudioSource::Stop() {
    for (const Voice& v : voices_) Audio::Halt(v.id);
    voices_.clear();
}

bool AudioSource::isPlaying() {
    Prune();
    return !voices_.empty();
}

float AudioSource::time() {
    Prune();
    for (const Voice& v : voices_)
        if (v.main) {
            double t = Time::time - v.startTime;
            // Wraps the elapsed time into the clip: 5 s into a looping 2 s clip reads 1 s.
            if (loop && clip && clip->length() > 0) t = std::fmod(t, static_cast<double>(clip->length()));
            return static_cast<float>(t);
        }
    return 0;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::RefreshVolumes() {
    Prune();
    for (const Voice& v : voices_) Audio::SetGain(v.id, Gain(v));
}

void AudioSource::RefreshAll() {
    auto& v = Sounding();
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](Ref<AudioSource>& r) {
                               AudioSource* s = r.Get();
                               if (!s) return true;
                               s->RefreshVolumes();
                               return !s->isPlaying();
                           }),
            v.end());
}

void AudioSource::StopAll() {
    // Stop leaves the shared list alone, so walking it here is valid.
    for (auto& r : Sounding())
        if (AudioSource* s = r.Get()) s->Stop();
    Sounding().clear();
}

}  // namespace engine
