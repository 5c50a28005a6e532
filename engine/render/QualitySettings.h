#pragma once
// The engine's quality levels, 0 (low) to 2 (high): how far shadows reach and whether they may be soft. The
// game picks a level with its other graphics settings (render resolution, shadows, post-processing).
#include <string>
#include <vector>

namespace engine {

struct QualityLevel {
    std::string name;
    float shadowDistance;  // metres from the camera
    bool softShadows;      // soft lights stay soft; otherwise they are drawn hard
};

class QualitySettings {
public:
    static const std::vector<QualityLevel>& Levels();
    static int GetQualityLevel();
    // Clamped to the levels there are; applied to the renderer at once.
    static void SetQualityLevel(int level);
    static const QualityLevel& Current();
};

}  // namespace engine
