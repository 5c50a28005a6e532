/*
 * Draws the masks and formats masked floats as text.
 */
#include "game/foundations/SafeInt.h"

#include <charconv>
#include <cmath>

#include "engine/core/Random.h"

namespace game {

int32_t DrawSafeMask() { return engine::Random::Int32(-536870912, 536870911); }

std::string SafeFloat::ToString() const {
    float f = Get();
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, res.ptr);
}

}  // namespace game
