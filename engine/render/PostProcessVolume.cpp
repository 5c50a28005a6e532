/*
 * Keeps the enabled volumes in the order they were enabled and picks the first one on an active
 * object, so a volume enabled later waits until the earlier ones are off.
 */
#include "engine/render/PostProcessVolume.h"

#include <algorithm>

#include "engine/core/Reflection.h"

namespace engine {

std::vector<PostProcessVolume*>& PostProcessVolume::Enabled() {
    static std::vector<PostProcessVolume*> v;
    return v;
}

void PostProcessVolume::Reflect(Reflector& r) {
    r("saturation", saturation)("contrast", contrast)("vignette", vignette);
}

void PostProcessVolume::OnEnable() {
    auto& v = Enabled();
    // Guards against a double entry, which would otherwise take two places in the list.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void PostProcessVolume::OnDisable() { std::erase(Enabled(), this); }

PostProcessVolume* PostProcessVolume::Active() {
    for (PostProcessVolume* p : Enabled())
        if (p->isActiveAndEnabled()) return p;
    return nullptr;
}

}  // namespace engine
