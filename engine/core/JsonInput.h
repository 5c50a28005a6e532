#pragma once
// Checked reading of outside JSON (machines, levels, templates, scenes, scripts): numbers and nesting.
//
// Numbers from outside files (machines, levels, templates, scenes, scripts) turned into the type a field holds.
// A JSON number can be anything ("1e300", "5000000000", "-0.5"), and a plain cast of a value the type cannot
// hold is undefined or wraps silently, so every reader goes through here: a value that does not fit is either
// refused (the caller keeps its default and logs the reason) or saturated to the nearest bound.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

enum class NumberRule {
    Refuse,    // a value outside the type is no value
    Saturate,  // a value outside the type becomes its nearest bound
};

namespace detail {
template <class T>
std::string RangeText() {
    if constexpr (std::is_floating_point_v<T>) {
        char max[32];
        std::snprintf(max, sizeof max, "%g", static_cast<double>(std::numeric_limits<T>::max()));
        return std::string("a number within +-") + max;
    } else {
        return "a whole number from " + std::to_string(std::numeric_limits<T>::lowest()) + " to " +
               std::to_string(std::numeric_limits<T>::max());
    }
}
}  // namespace detail

// The number `j` as a T. Integer types take whole numbers in any style ("3", "3.0", "3e0"); with `truncate` a
// fraction is cut toward zero as well. Floating types take any finite number within the type's range. Anything
// else gives nullopt and, when `why` is given, the reason ("1e+10 is out of range: expected a whole number from
// -2147483648 to 2147483647"); under NumberRule::Saturate an out-of-range number gives the nearest bound and
// still sets `why`, so the caller can say that it was changed.
template <class T>
std::optional<T> JsonNumberAs(const nlohmann::json& j, std::string* why = nullptr, NumberRule rule = NumberRule::Refuse,
                              bool truncate = false) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    using L = std::numeric_limits<T>;
    auto fail = [&](const std::string& reason) -> std::optional<T> {
        if (why) *why = reason;
        return std::nullopt;
    };
    auto outOfRange = [&](bool high) -> std::optional<T> {
        if (why) *why = j.dump() + " is out of range: expected " + detail::RangeText<T>();
        if (rule == NumberRule::Saturate) return high ? L::max() : L::lowest();
        return std::nullopt;
    };
    if (!j.is_number()) return fail("expected a number, not " + std::string(j.type_name()));

    if constexpr (std::is_floating_point_v<T>) {
        const double d = j.get<double>();  // any JSON integer becomes a double without undefined behaviour
        if (std::isnan(d)) return fail("expected a number");
        if (d > static_cast<double>(L::max())) return outOfRange(true);
        if (d < static_cast<double>(L::lowest())) return outOfRange(false);
        return static_cast<T>(d);
    } else {
        if (j.is_number_unsigned()) {
            const uint64_t u = j.get<uint64_t>();
            if (!std::in_range<T>(u)) return outOfRange(true);
            return static_cast<T>(u);
        }
        if (j.is_number_integer()) {
            const int64_t s = j.get<int64_t>();
            if (!std::in_range<T>(s)) return outOfRange(s > 0);
            return static_cast<T>(s);
        }
        double d = j.get<double>();
        if (std::isnan(d)) return fail("expected a whole number");
        if (std::isfinite(d) && std::trunc(d) != d) {
            if (!truncate) return fail(j.dump() + " is not a whole number");
            d = std::trunc(d);
        }
        // Exact bounds: lowest is 0 or -2^digits, and max + 1 is 2^digits, both representable as doubles.
        const double low = static_cast<double>(L::lowest());
        const double highExclusive = std::ldexp(1.0, L::digits);
        if (d < low) return outOfRange(false);
        if (d >= highExclusive) return outOfRange(true);
        return static_cast<T>(d);
    }
}

// The member `key` of the object `j` as a T; nullopt when it is absent (no reason) or unusable (reason set).
template <class T>
std::optional<T> JsonMemberAs(const nlohmann::json& j, const char* key, std::string* why = nullptr,
                              NumberRule rule = NumberRule::Refuse, bool truncate = false) {
    if (!j.is_object()) return std::nullopt;
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    return JsonNumberAs<T>(*it, why, rule, truncate);
}

// The deepest nesting of arrays and objects in a JSON text, found in one pass without parsing it (strings are
// skipped, escapes honoured). Readers refuse a text nested beyond what their content can need before parsing:
// copying and walking a parsed value recurses once per level.
inline size_t JsonNestingDepth(std::string_view text) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char ch : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > deepest) deepest = depth;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Nesting no file of ours comes near: a template of 64 levels of objects is about 130 JSON levels deep.
inline constexpr size_t kMaxJsonNesting = 256;

}  // namespace engine
