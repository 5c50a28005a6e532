#pragma once
// Numbers that never sit in memory as themselves: each holds the number XOR a mask drawn when it was made, so a
// memory scanner looking for the coin balance finds nothing.
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

#include "engine/core/Reflection.h"

namespace game {

// A fresh mask, uniform in [-2^29, 2^29 - 1).
int32_t DrawSafeMask();

struct SafeInt {
    int32_t value = 0;  // number XOR salt
    int32_t salt = 0;

    SafeInt() = default;  // both zero: reads as 0
    SafeInt(int32_t n) : salt(DrawSafeMask()) { value = n ^ salt; }
    SafeInt& operator=(int32_t n) { return *this = SafeInt(n); }

    operator int32_t() const { return value ^ salt; }
    int32_t Get() const { return value ^ salt; }

    bool operator==(int32_t n) const { return Get() == n; }
    // Only a plain integer compares with a masked one; anything else is a mistake caught at compile time.
    template <class T>
        requires(!std::is_same_v<T, int32_t>)
    bool operator==(const T&) const = delete;

    std::string ToString() const { return std::to_string(Get()); }
};

struct SafeFloat {
    int32_t value = 0;  // bit pattern XOR salt
    int32_t salt = 0;

    SafeFloat() = default;
    SafeFloat(float f) : salt(DrawSafeMask()) { value = std::bit_cast<int32_t>(f) ^ salt; }
    SafeFloat& operator=(float f) { return *this = SafeFloat(f); }

    operator float() const { return std::bit_cast<float>(value ^ salt); }
    float Get() const { return std::bit_cast<float>(value ^ salt); }
    int32_t Bits() const { return value ^ salt; }

    bool operator==(float f) const { return Get() == f; }
    template <class T>
        requires(!std::is_same_v<T, float>)
    bool operator==(const T&) const = delete;

    // Shortest text that reads back as the same float.
    std::string ToString() const;
};

inline std::ostream& operator<<(std::ostream& os, const SafeInt& v) { return os << v.ToString(); }
inline std::ostream& operator<<(std::ostream& os, const SafeFloat& v) { return os << v.ToString(); }

}  // namespace game

namespace engine {
// Masked numbers are written as the number itself and masked afresh when read.
template <>
struct FieldIO<game::SafeInt> {
    static Json Save(const game::SafeInt& v, Reflector&) { return v.Get(); }
    static bool Load(const Json& j, game::SafeInt& v, Reflector&, std::string& why) {
        if (!j.is_number_integer()) return why = "expected a whole number", false;
        auto n = JsonNumberAs<int32_t>(j, &why);
        if (!n) return false;
        v = *n;
        return true;
    }
};
template <>
struct FieldIO<game::SafeFloat> {
    static Json Save(const game::SafeFloat& v, Reflector&) { return v.Get(); }
    static bool Load(const Json& j, game::SafeFloat& v, Reflector&, std::string& why) {
        auto n = JsonNumberAs<float>(j, &why);
        if (!n) return false;
        v = *n;
        return true;
    }
};
}  // namespace engine
