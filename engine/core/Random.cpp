/*
 * Draws numbers, directions and rotations from one shared engine with a fixed starting seed, so
 * the same sequence of calls repeats its results.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

std::mt19937_64& Random::Engine() {
    static std::mt19937_64 e(12345);
    return e;
}
void Random::InitState(uint64_t seed) { Engine().seed(seed); }
// The distribution excludes its upper bound, so the next float above 1 lets 1 itself come up.
float Random::value() { return std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(Engine()); }
float Random::Range(float min, float max) { return min + (max - min) * value(); }
int Random::Range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(Engine());
}
int32_t Random::Int32(int32_t min, int32_t maxExclusive) { return Range(min, maxExclusive); }
Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        float l = Magnitude(v);
        // Points outside the ball are redrawn, since the cube's corners would favour the
        // diagonals.
        if (l > 1e-3f && l <= 1.0f) return v / l;
    }
}
// Volume grows with the cube of the radius, so the cube root spreads points evenly: 0.125 gives
// radius 0.5.
Vec3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
Quat Random::rotation() {
    float u1 = value(), u2 = value() * 2 * Mathf::PI, u3 = value() * 2 * Mathf::PI;
    float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return glm::normalize(Quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

}  // namespace engine
