#pragma once
#include <cstdint>
#include <random>

#include "engine/math/Math.h"

namespace engine {

// The main thread's random source; seeded for reproducible runs.
class Random {
public:
    static void InitState(uint64_t seed);
    static float value();                    // [0,1]
    static float Range(float min, float max);  // inclusive
    static int Range(int min, int max);        // max exclusive; min when max <= min
    static int32_t Int32(int32_t min, int32_t maxExclusive);
    static Vec3 insideUnitSphere();
    static Vec3 onUnitSphere();
    static Quat rotation();
    static std::mt19937_64& Engine();
};

}  // namespace engine
