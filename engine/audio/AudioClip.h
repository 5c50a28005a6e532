#pragma once
// A sound loaded whole into memory (effects and short loops), from a WAV or OGG file in the resource folder.
#include <memory>
#include <string>

#include "engine/core/Reflection.h"

struct Mix_Chunk;

namespace engine {

class AudioClip {
public:
    // "Sounds/Click" (no extension) through the resource folder; null with one log line when missing or
    // unreadable. The same clip while anything still holds it, decoded again once nothing does.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    static size_t LoadedCount();  // clips loaded by path and still held
    // A file by its own path (tests, tools).
    static std::shared_ptr<AudioClip> FromFile(const std::string& file, const std::string& name);
    static void ClearCache();

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }  // the resource path it was loaded by
    float length() const { return length_; }             // seconds
    Mix_Chunk* chunk() const { return chunk_; }

private:
    AudioClip() = default;
    std::string name_;
    float length_ = 0;
    Mix_Chunk* chunk_ = nullptr;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// Template and scene fields name a clip by its resource path: "clip": "Sounds/Click".
template <>
struct FieldIO<AudioClipPtr> {
    static Json Save(const AudioClipPtr& v, Reflector&) { return v ? Json(v->name()) : Json(nullptr); }
    static bool Load(const Json& j, AudioClipPtr& v, Reflector&, std::string& why) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string()) return why = "expected the resource path of a sound, such as \"Sounds/Click\"", false;
        v = AudioClip::Load(j.get<std::string>());
        if (!v) why = "no sound " + j.get<std::string>() + " in the resource folder";
        return true;
    }
};

}  // namespace engine
