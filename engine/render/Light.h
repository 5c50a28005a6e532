#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

// The sun: a directional light shining along its transform's forward axis. The scene is lit by the first
// enabled one; soft shadows filter the shadow map over 5 × 5 taps.
class Light final : public Component {
    RIGSMITH_COMPONENT(Light)
public:
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;  // 0 = shadows invisible, 1 = only ambient light in shadow
    float shadowBias = 0.05f;  // along the light, in world units

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The light that lights the scene this frame (null when none).
    static Light* Active();
    Vec3 direction() const;  // unit vector the light travels along
};

}  // namespace engine
