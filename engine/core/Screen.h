#pragma once

namespace engine {

// The size of the screen (window or headless target) in pixels. Set by the backend; headless runs take it from
// the --window option so layouts and rays are the same with and without a window.
struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 96.0f;
};

}  // namespace engine
