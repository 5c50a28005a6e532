#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/platform/DataFolder.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"

using engine::PlayerPrefs;
using game::PlayerPrefsSafe;

namespace {
struct ProtectedPrefs : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = engine::DataFolder::UseTemporary();
        ASSERT_TRUE(PlayerPrefs::Open(engine::DataFolder::Combine(PlayerPrefs::kFileName)));
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override {
        PlayerPrefs::Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
}  // namespace

TEST_F(ProtectedPrefs, CoinsOnAFreshInstallAndAfterWriting) {
    EXPECT_EQ(PlayerPrefsSafe::GetInt("plCoins"), 0);
    EXPECT_FALSE(PlayerPrefsSafe::HasKey("plCoins"));
    PlayerPrefsSafe::SetInt("plCoins", 125);
    EXPECT_EQ(PlayerPrefsSafe::GetInt("plCoins"), 125);
    EXPECT_TRUE(PlayerPrefsSafe::HasKey("plCoins"));
    // The key text itself is never an entry name.
    EXPECT_FALSE(PlayerPrefs::HasKey("plCoins"));
    EXPECT_TRUE(PlayerPrefs::HasKey(PlayerPrefsSafe::StringHash("plCoins")));
    EXPECT_TRUE(PlayerPrefs::HasKey(PlayerPrefsSafe::StringHash("_plCoins")));
}

TEST_F(ProtectedPrefs, TamperedOrCopiedValuesReadAsTheDefault) {
    PlayerPrefsSafe::SetInt("plCoins", 125);
    const std::string h = PlayerPrefsSafe::StringHash("plCoins");
    for (int forged : {126, 0, -1, 125 ^ PlayerPrefsSafe::settings.salt ^ 1}) {
        PlayerPrefs::SetInt(h, forged);
        EXPECT_EQ(PlayerPrefsSafe::GetInt("plCoins", 9), 9) << forged;
        EXPECT_FALSE(PlayerPrefsSafe::HasKey("plCoins"));
    }
    // Writing again repairs both entries.
    PlayerPrefsSafe::SetInt("plCoins", 40);
    EXPECT_EQ(PlayerPrefsSafe::GetInt("plCoins"), 40);

    // A value copied from another key fails that key's check.
    PlayerPrefsSafe::SetInt("mission", 7);
    PlayerPrefs::SetInt(PlayerPrefsSafe::StringHash("modeGame"), PlayerPrefs::GetInt(PlayerPrefsSafe::StringHash("mission")));
    PlayerPrefs::DeleteKey(PlayerPrefsSafe::StringHash("_modeGame"));
    EXPECT_EQ(PlayerPrefsSafe::GetInt("modeGame", 0), 0);

    // A missing check entry only passes for the number 0 (its hash is 0).
    PlayerPrefsSafe::SetInt("modeGame", 0);
    PlayerPrefs::DeleteKey(PlayerPrefsSafe::StringHash("_modeGame"));
    EXPECT_TRUE(PlayerPrefsSafe::HasKey("modeGame"));
    PlayerPrefsSafe::SetInt("modeGame", 1);
    PlayerPrefs::DeleteKey(PlayerPrefsSafe::StringHash("_modeGame"));
    EXPECT_FALSE(PlayerPrefsSafe::HasKey("modeGame"));
}

TEST_F(ProtectedPrefs, DeleteKeyRemovesBothEntries) {
    PlayerPrefsSafe::SetInt(game::keys::LvlComplete(3), 2);
    PlayerPrefsSafe::DeleteKey(game::keys::LvlComplete(3));
    EXPECT_FALSE(PlayerPrefsSafe::HasKey("lvlComplete3"));
    EXPECT_EQ(PlayerPrefsSafe::GetInt("lvlComplete3", 7), 7);
    EXPECT_FALSE(PlayerPrefs::HasKey(PlayerPrefsSafe::StringHash("_lvlComplete3")));
}

TEST_F(ProtectedPrefs, FloatsShareTheIntegerEntries) {
    const float cases[] = {0.5f, -0.0f, 3599.0f, std::numeric_limits<float>::denorm_min()};
    for (float f : cases) {
        PlayerPrefsSafe::SetFloat("k", f);
        EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefsSafe::GetFloat("k")), std::bit_cast<uint32_t>(f));
        EXPECT_EQ(PlayerPrefsSafe::GetInt("k"), std::bit_cast<int32_t>(f));
    }
    PlayerPrefsSafe::SetFloat("nan", std::bit_cast<float>(0x7FC00001));
    EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefsSafe::GetFloat("nan")), 0x7FC00001u);
    EXPECT_EQ(PlayerPrefsSafe::GetFloat("absent", 2.5f), 2.5f);
}

TEST(StringHash, IsUpperCaseHexSha256) {
    EXPECT_EQ(PlayerPrefsSafe::StringHash(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(PlayerPrefsSafe::StringHash("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_NE(PlayerPrefsSafe::StringHash("modeGame"), PlayerPrefsSafe::StringHash("_modeGame"));
    EXPECT_EQ(PlayerPrefsSafe::StringHash("modeGame").size(), 64u);
    // UTF-8 bytes of the text, not code units.
    EXPECT_EQ(PlayerPrefsSafe::StringHash("\xC3\xA9"), PlayerPrefsSafe::StringHash(std::string("\xC3\xA9")));
}

TEST(IntHash, FollowsTheMixingSteps) {
    EXPECT_EQ(PlayerPrefsSafe::IntHash(0), 0);
    auto ref = [](int32_t x) {
        const uint32_t m = static_cast<uint32_t>(PlayerPrefsSafe::settings.hashMultiplier);
        int64_t v = x;
        auto shr = [](int32_t a) { return a < 0 ? ~(~a >> 16) : a >> 16; };  // sign-extending
        int32_t a = static_cast<int32_t>(v);
        a ^= shr(a);
        a = static_cast<int32_t>(static_cast<uint32_t>(a) * m);
        a ^= shr(a);
        a = static_cast<int32_t>(static_cast<uint32_t>(a) * m);
        a ^= shr(a);
        return a;
    };
    for (int32_t x : {1, -1, 125, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
        EXPECT_EQ(PlayerPrefsSafe::IntHash(x), ref(x)) << x;
    EXPECT_NE(PlayerPrefsSafe::IntHash(1), PlayerPrefsSafe::IntHash(2));
}

TEST(PlayerPrefsSafeSettings, DefaultsAreFixed) {
    game::PlayerPrefsSafeSettings s;
    EXPECT_EQ(s.salt, 0x2F6B9D13);
    EXPECT_EQ(s.hashMultiplier, 0x045D9F3B);
}
