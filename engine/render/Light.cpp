/*
 * Keeps one program-wide list of enabled lights, which OnEnable and OnDisable maintain and Active
 * searches for the light that lights the scene.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine {

namespace {
std::vector<Light*>& Enabled() {
    static std::vector<Light*> v;
    return v;
}
}  // namespace

void Light::Reflect(Reflector& r) {
    r("color", color)("intensity", intensity)("shadows", shadows)("shadowStrength", shadowStrength)("shadowBias",
                                                                                                   shadowBias);
}

void Light::OnEnable() {
    auto& v = Enabled();
    // The search keeps a light from being listed twice.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Light::OnDisable() {
    auto& v = Enabled();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

Light* Light::Active() {
    // List order is enabling order: with A then B listed, switching A off and on puts B first.
    for (Light* l : Enabled())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

Vec3 Light::direction() const { return Normalized(transform()->forward()); }

}  // namespace engine
