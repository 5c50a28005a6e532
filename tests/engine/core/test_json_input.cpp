// Numbers and nesting of outside JSON: every number a file can hold either fits the field's type, is refused
// with a reason, or (when asked) saturates; nothing is cast out of range.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "engine/core/JsonInput.h"
#include "engine/core/Reflection.h"

using namespace engine;

namespace {

// Expected: a value of the type, or refused (nullopt).
using Want = std::variant<std::monostate, int64_t, uint64_t, double>;

struct Row {
    const char* json;
    char type;  // 'i' int32, 'b' uint8, 'u' uint32, 'l' int64, 'q' uint64, 'f' float
    Want refuse;    // under NumberRule::Refuse
    Want saturate;  // under NumberRule::Saturate
};

template <class T>
Want Read(const Json& j, NumberRule rule, std::string& why) {
    auto v = JsonNumberAs<T>(j, &why, rule);
    if (!v) return std::monostate{};
    if constexpr (std::is_floating_point_v<T>) return static_cast<double>(*v);
    else if constexpr (std::is_signed_v<T>) return static_cast<int64_t>(*v);
    else return static_cast<uint64_t>(*v);
}

Want ReadAs(char type, const Json& j, NumberRule rule, std::string& why) {
    switch (type) {
        case 'i': return Read<int32_t>(j, rule, why);
        case 'b': return Read<uint8_t>(j, rule, why);
        case 'u': return Read<uint32_t>(j, rule, why);
        case 'l': return Read<int64_t>(j, rule, why);
        case 'q': return Read<uint64_t>(j, rule, why);
        default: return Read<float>(j, rule, why);
    }
}

constexpr std::monostate kNo{};
const int64_t kI32Max = std::numeric_limits<int32_t>::max();
const int64_t kI32Min = std::numeric_limits<int32_t>::lowest();
const int64_t kI64Min = std::numeric_limits<int64_t>::lowest();
const double kFMax = std::numeric_limits<float>::max();

}  // namespace

TEST(JsonInput, NumbersFitRefuseOrSaturate) {
    const Row rows[] = {
        // Whole numbers for a 32-bit field, in every style a file may use.
        {"7", 'i', int64_t{7}, int64_t{7}},
        {"-7", 'i', int64_t{-7}, int64_t{-7}},
        {"3.0", 'i', int64_t{3}, int64_t{3}},
        {"3e0", 'i', int64_t{3}, int64_t{3}},
        {"-0.0", 'i', int64_t{0}, int64_t{0}},
        {"2147483647", 'i', kI32Max, kI32Max},
        {"-2147483648", 'i', kI32Min, kI32Min},
        {"2.5", 'i', kNo, kNo},  // a fraction is no whole number under either rule
        // Beyond 32 bits: once undefined (1e10), wrapped (5000000000) or cut.
        {"1e10", 'i', kNo, kI32Max},
        {"-1e10", 'i', kNo, kI32Min},
        {"5000000000", 'i', kNo, kI32Max},
        {"2147483648", 'i', kNo, kI32Max},
        {"-2147483649", 'i', kNo, kI32Min},
        {"4294967297", 'i', kNo, kI32Max},
        {"2147483647.5", 'i', kNo, kNo},
        {"2147483648.0", 'i', kNo, kI32Max},
        {"1e300", 'i', kNo, kI32Max},
        {"18446744073709551615", 'i', kNo, kI32Max},
        // Small and unsigned fields.
        {"255", 'b', uint64_t{255}, uint64_t{255}},
        {"256", 'b', kNo, uint64_t{255}},
        {"-1", 'b', kNo, uint64_t{0}},
        {"-1", 'u', kNo, uint64_t{0}},
        {"4294967295", 'u', uint64_t{4294967295u}, uint64_t{4294967295u}},
        {"4294967296", 'u', kNo, uint64_t{4294967295u}},
        {"4294967296.0", 'u', kNo, uint64_t{4294967295u}},
        // 64-bit edges: 2^63 and 2^64 written as floats are one past the largest value.
        {"9223372036854775807", 'l', std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", 'l', kNo, std::numeric_limits<int64_t>::max()},
        {"9.223372036854775807e18", 'l', kNo, std::numeric_limits<int64_t>::max()},
        {"-9.223372036854775808e18", 'l', kI64Min, kI64Min},
        {"-1e19", 'l', kNo, std::numeric_limits<int64_t>::lowest()},
        {"18446744073709551615", 'q', std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()},
        {"1.8446744073709552e19", 'q', kNo, std::numeric_limits<uint64_t>::max()},
        // Floats: anything finite a float holds; 1e300 once became inf.
        {"35.9", 'f', double(35.9f), double(35.9f)},
        {"5000000000", 'f', double(5e9f), double(5e9f)},
        {"3.4e38", 'f', double(3.4e38f), double(3.4e38f)},
        {"1e-50", 'f', 0.0, 0.0},  // too small is zero, not an error
        {"1e300", 'f', kNo, kFMax},
        {"-1e300", 'f', kNo, -kFMax},
        {"1e39", 'f', kNo, kFMax},
        {"18446744073709551615", 'f', double(1.8446744e19f), double(1.8446744e19f)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.json) + " as " + r.type);
        const Json j = Json::parse(r.json);
        std::string why;
        EXPECT_EQ(ReadAs(r.type, j, NumberRule::Refuse, why), r.refuse);
        if (std::holds_alternative<std::monostate>(r.refuse)) {
            EXPECT_FALSE(why.empty()) << "a refusal says why";
        }
        why.clear();
        EXPECT_EQ(ReadAs(r.type, j, NumberRule::Saturate, why), r.saturate);
    }
    // Not numbers at all.
    std::string why;
    for (const char* text : {"\"7\"", "true", "null", "[7]", "{}"}) {
        EXPECT_FALSE(JsonNumberAs<int32_t>(Json::parse(text), &why, NumberRule::Saturate)) << text;
        EXPECT_FALSE(JsonNumberAs<float>(Json::parse(text), &why, NumberRule::Saturate)) << text;
    }
    // A fraction cut toward zero when the reader asks for it, still within range.
    EXPECT_EQ(JsonNumberAs<int32_t>(Json::parse("-2.9"), &why, NumberRule::Refuse, true), -2);
    EXPECT_FALSE(JsonNumberAs<int32_t>(Json::parse("1e10"), &why, NumberRule::Refuse, true));
    EXPECT_NE(why.find("out of range"), std::string::npos) << why;
}

TEST(JsonInput, ReflectedFieldsRefuseWhatTheyCannotHold) {
    Json fields = Json::object();
    Reflector r(Reflector::Mode::Load, fields);
    struct Case {
        const char* json;
        bool accepted;
    };
    std::string why;
    for (const Case& c : {Case{"1.5", true}, Case{"1e300", false}, Case{"-1e39", false}, Case{"7", true}}) {
        float f = 42;
        EXPECT_EQ(FieldIO<float>::Load(Json::parse(c.json), f, r, why), c.accepted) << c.json;
        if (!c.accepted) {
            EXPECT_EQ(f, 42) << "a refused value leaves the field as it was";
        }
    }
    int32_t i = 42;
    EXPECT_FALSE(FieldIO<int32_t>::Load(Json::parse("5000000000"), i, r, why));
    EXPECT_FALSE(FieldIO<int32_t>::Load(Json::parse("1e10"), i, r, why));
    EXPECT_EQ(i, 42);
    Vec3 v{1, 2, 3};
    EXPECT_FALSE(FieldIO<Vec3>::Load(Json::parse("[0, 1e300, 0]"), v, r, why));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    // A whole number as a flag: 4294967296 is not zero, so it is on (a cast to int once read it as 0).
    bool b = false;
    EXPECT_TRUE(FieldIO<bool>::Load(Json::parse("4294967296"), b, r, why));
    EXPECT_TRUE(b);
}

TEST(JsonInput, NestingDepthIsFoundWithoutParsing) {
    EXPECT_EQ(JsonNestingDepth("7"), 0u);
    EXPECT_EQ(JsonNestingDepth(R"({"a": [1, {"b": []}]})"), 4u);
    EXPECT_EQ(JsonNestingDepth(R"({"a": "[[[[{{{", "b": "\"[[["})"), 1u) << "brackets inside texts do not count";
    EXPECT_EQ(JsonNestingDepth(R"(["\\", [[]]])"), 3u) << "an escaped backslash ends before the quote";
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(JsonNestingDepth(deep), 100000u);
}
