#pragma once
#include "engine/core/Component.h"

namespace engine {

// The ear of the scene. Its volume is the master volume of every sound and of the music.
class AudioListener final : public Component {
    RIGSMITH_COMPONENT(AudioListener)
public:
    static inline float volume = 1.0f;  // 0..1
};

}  // namespace engine
