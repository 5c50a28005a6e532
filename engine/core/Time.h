#pragma once
#include <cstdint>

namespace engine {

// The game clock. Advanced by the runtime; headless runs use a fixed frame step, so runs repeat exactly.
struct Time {
    static inline double time = 0;            // seconds since start, at the start of this frame
    static inline float deltaTime = 0;        // last frame's length (the fixed step inside FixedUpdate)
    static inline float fixedDeltaTime = 0.02f;
    static inline double fixedTime = 0;       // time of the latest fixed step
    static inline uint64_t frameCount = 0;
    static inline uint64_t fixedStepCount = 0;
    static inline float maximumDeltaTime = 0.3333f;  // a long frame runs at most this much simulation
    static inline double realtimeSinceStartup = 0;
    static inline bool inFixedStep = false;

    static void Reset() {
        time = 0;
        deltaTime = 0;
        fixedTime = 0;
        frameCount = 0;
        fixedStepCount = 0;
        realtimeSinceStartup = 0;
        inFixedStep = false;
    }
};

}  // namespace engine
