#pragma once
// The costly finishing of the picture: while an enabled volume is on an active object, what the screen cameras
// drew (those that allow post-processing) is colour-graded and vignetted before the UI goes on top. Quality
// settings switch the volume's object off on weak devices.
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class PostProcessVolume final : public Component {
    RIGSMITH_COMPONENT(PostProcessVolume)
public:
    float saturation = 1.12f;  // 1 = unchanged, 0 = grey
    float contrast = 1.06f;    // 1 = unchanged
    float vignette = 0.35f;    // darkening of the corners, 0..1

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The volume in force this frame: the first enabled one (null when none).
    static PostProcessVolume* Active();

private:
    static std::vector<PostProcessVolume*>& Enabled();
};

}  // namespace engine
