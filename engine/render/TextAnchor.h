#pragma once

namespace engine {

// Where a text block sits against its anchor point or rectangle; one type for screen and world text, so the
// scene files name the same values for both.
enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

}  // namespace engine
