/*
 * Holds one process-wide index into a fixed table of levels; the shadow distance is pushed to the
 * renderer on a change, while softShadows is looked up through Current.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>

#include "engine/render/Renderer.h"

namespace engine {

namespace {
int gLevel = 2;
}

const std::vector<QualityLevel>& QualitySettings::Levels() {
    static const std::vector<QualityLevel> levels = {
        {"Low", 35.0f, false},
        {"Medium", 60.0f, true},
        {"High", 90.0f, true},
    };
    return levels;
}

int QualitySettings::GetQualityLevel() { return gLevel; }

void QualitySettings::SetQualityLevel(int level) {
    // Stored first because Current reads it on the next line; 7 becomes 2 and -1 becomes 0.
    gLevel = std::clamp(level, 0, static_cast<int>(Levels().size()) - 1);
    Renderer::Get().shadowDistance = Current().shadowDistance;
}

const QualityLevel& QualitySettings::Current() { return Levels()[static_cast<size_t>(gLevel)]; }

}  // namespace engine
