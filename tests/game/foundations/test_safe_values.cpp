/*
 * Checks that SafeInt and SafeFloat give back exactly what was put in while the integer's stored
 * form changes with a random salt, and that they compare only with their own plain type. It also
 * pins the numbers behind the enums and the spelling of the indexed preference keys, where a
 * change would alter stored data.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "game/foundations/Enums.h"
#include "game/foundations/PrefKeys.h"
#include "game/foundations/SafeInt.h"

using namespace game;

TEST(SafeInt, RoundTripsTheWholeRange) {
    for (int32_t n : {0, 1, -1, 125, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        SafeInt s = n;
        EXPECT_EQ(static_cast<int32_t>(s), n);
        EXPECT_TRUE(s == n);
        EXPECT_EQ(s.ToString(), std::to_string(n));
    }
    // A default-constructed SafeInt has drawn no mask: value and salt are both 0, and that pair
    // must still read as 0.
    SafeInt zero;
    EXPECT_EQ(zero.value, 0);
    EXPECT_EQ(zero.salt, 0);
    EXPECT_EQ(static_cast<int32_t>(zero), 0);
}

TEST(SafeInt, MasksDifferAndStayInRange) {
    // A fixed seed makes the draws repeatable, so the limit on equal pairs below gives the same
    // result on each run.
    engine::Random::InitState(7);
    int same = 0;
    for (int i = 0; i < 1000; ++i) {
        SafeInt a = 500, b = 500;
        if (a.value == b.value) ++same;
        // The salt runs from -2^29 to 2^29 - 2, both ends included.
        EXPECT_GE(a.salt, -536870912);
        EXPECT_LE(a.salt, 536870910);
    }
    EXPECT_LT(same, 3);
}

TEST(SafeInt, ReassignmentDrawsANewMask) {
    SafeInt s = 10;
    int32_t firstSalt = s.salt;
    int changed = 0;
    for (int i = 0; i < 20; ++i) {
        s = 10;
        if (s.salt != firstSalt) ++changed;
    }
    // A new draw may happen to repeat the first salt, so at least 16 changes in 20 are enough.
    EXPECT_GT(changed, 15);
    EXPECT_EQ(static_cast<int32_t>(s), 10);
}

// Turns a comparison that does not compile into false, so a forbidden pairing can be asserted
// without breaking the build.
template <class A, class B>
concept Comparable = requires(const A& a, const B& b) { a == b; };

TEST(SafeInt, ComparesOnlyWithItsOwnPlainType) {
    static_assert(Comparable<SafeInt, int32_t>);
    static_assert(!Comparable<SafeInt, double>);
    static_assert(!Comparable<SafeInt, SafeFloat>);
    static_assert(Comparable<SafeFloat, float>);
    static_assert(!Comparable<SafeFloat, int32_t>);
}

TEST(SafeFloat, KeepsEveryBitPattern) {
    const float cases[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.5f,
                           std::numeric_limits<float>::quiet_NaN(), std::bit_cast<float>(0x7FC12345),
                           std::numeric_limits<float>::infinity(), 3599.0f};
    for (float f : cases) {
        SafeFloat s = f;
        // Comparing bits lets NaN be checked, which never equals itself, and keeps the sign of
        // -0.0f visible.
        EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(s)), std::bit_cast<uint32_t>(f));
    }
    EXPECT_TRUE(std::signbit(static_cast<float>(SafeFloat(-0.0f))));
    EXPECT_EQ(SafeFloat(1.5f).ToString(), "1.5");
    EXPECT_EQ(SafeFloat(-0.0f).ToString(), "-0");
}

// Inserting or reordering members shifts the numbers after them. Names that end in a digit need
// not match their number: _4 is 3 and btnUse_4 is 8.
TEST(Enums, StoredValuesAreFixed) {
    EXPECT_EQ(ToInt(BlockType::Blocks), 0);
    EXPECT_EQ(ToInt(BlockType::Armour), 5);
    EXPECT_EQ(ToInt(BlockType::Core), 6);
    EXPECT_EQ(ToInt(TypeControl::None), 0);
    EXPECT_EQ(ToInt(TypeControl::btnRight), 4);
    EXPECT_EQ(ToInt(TypeControl::btnUse_4), 8);
    EXPECT_EQ(ToInt(IdControl::_4), 3);
    EXPECT_EQ(ToInt(ButtonPC::D), 7);
    EXPECT_EQ(ToInt(TypeSnd::ChangePoint), 1);
    EXPECT_EQ(ToInt(TypeSnd::LevelPassed), 3);
    EXPECT_EQ(ToInt(TypeAds::Coins2x), 1);
}

TEST(PrefKeys, IndexedKeysHaveNoSeparatorOrPadding) {
    // The index is appended as plain decimal text, so 3 gives "3" and not "03"; the underscore in
    // "buyMech_0" is part of that key's spelling.
    EXPECT_EQ(keys::LvlComplete(3), "lvlComplete3");
    EXPECT_EQ(keys::TimeLvel(12), "timeLvel12");
    EXPECT_EQ(keys::BuyMech(0), "buyMech_0");
    // The table lists every key once.
    for (size_t i = 0; i < kPrefKeys.size(); ++i)
        for (size_t j = i + 1; j < kPrefKeys.size(); ++j) EXPECT_NE(kPrefKeys[i].name, kPrefKeys[j].name);
}
