/*
 * Checks the protected preferences against the plain store beneath them. Each key becomes two
 * plain entries, one named by the hash of the key and one by the hash of the key with an
 * underscore in front, and a read gives the default unless the two agree. The tests write through
 * PlayerPrefsSafe, then change or delete single entries through PlayerPrefs to break that
 * agreement. The tables at the end pin the hashes and settings.
 */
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
// Gives each test its own empty store in a temporary folder. UseTemporary must come before Open,
// because Combine builds the path from the current data folder.
struct ProtectedPrefs : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = engine::DataFolder::UseTemporary();
        ASSERT_TRUE(PlayerPrefs::Open(engine::DataFolder::Combine(PlayerPrefs::kFileName)));
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override {
        // The store is closed before its folder is removed. The error_code overload keeps a failed
        // removal from throwing out of the teardown.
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
    // Only the value entry is replaced and the check entry still belongs to 125, so the default 9
    // must come back. The last number differs from 125 ^ salt in its lowest bit alone.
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
    // modeGame has not been written in this test; the delete makes sure that no check entry stands
    // beside the copied value. The read must then give the default 0, not the 7 of mission.
    PlayerPrefs::DeleteKey(PlayerPrefsSafe::StringHash("_modeGame"));
    EXPECT_EQ(PlayerPrefsSafe::GetInt("modeGame", 0), 0);

    // A missing check entry only passes for the number 0 (its hash is 0).
    PlayerPrefsSafe::SetInt("modeGame", 0);
    PlayerPrefs::DeleteKey(PlayerPrefsSafe::StringHash("_modeGame"));
    EXPECT_TRUE(PlayerPrefsSafe::HasKey("modeGame"));
    // The same deletion with 1 instead of 0: IntHash(1) is 824515495, which a missing entry cannot
    // match, so the key counts as absent.
    PlayerPrefsSafe::SetInt("modeGame", 1);
    PlayerPrefs::DeleteKey(PlayerPrefsSafe::StringHash("_modeGame"));
    EXPECT_FALSE(PlayerPrefsSafe::HasKey("modeGame"));
}

TEST_F(ProtectedPrefs, DeleteKeyRemovesBothEntries) {
    // LvlComplete(3) builds "lvlComplete3", so the literals below name the same key.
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
        // Bits are compared because == would take -0.0f for 0.0f. The integer read on the next
        // line sees the same bits: 0.5f reads as 0x3F000000.
        EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefsSafe::GetFloat("k")), std::bit_cast<uint32_t>(f));
        EXPECT_EQ(PlayerPrefsSafe::GetInt("k"), std::bit_cast<int32_t>(f));
    }
    PlayerPrefsSafe::SetFloat("nan", std::bit_cast<float>(0x7FC00001));
    EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefsSafe::GetFloat("nan")), 0x7FC00001u);
    EXPECT_EQ(PlayerPrefsSafe::GetFloat("absent", 2.5f), 2.5f);
}

// The names of every protected entry already stored are these hashes: they may never change.
TEST(StringHash, IsUpperCaseHexSha256OfTheUtf8Bytes) {
    const struct {
        std::string text, hash;
    } cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"modeGame", "AD7BF1EC33FC70ECBBF64B074E4BD8A79C2659418E5C3AD5BAF971708A2889B5"},
        {"_modeGame", "7A1999098DC338EEF3D46FC0A0BFD5F2CBBAD26AF2CD61D745302974AEFCD4A0"},
        {"plCoins", "5E8B8A1F1A745EB111AFBC1CDF9A7557411E491A97BEAE477544AE03C76EED50"},
        {"\xC3\xA9", "4A99557E4033C3539DE2EB65472017CAD5F9557F7A0625A09F1C3F6E2BA69C4C"},  // U+00E9 in UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(PlayerPrefsSafe::StringHash(c.text), c.hash) << c.text;
}

// The check entries already stored hold these values: the stored format, pinned.
TEST(IntHash, GivesTheStoredCheckValues) {
    // The lowest and highest int32 share a hash because x ^ (x >> 16) gives 0x7FFF8000 for both:
    // 0x80000000 ^ 0xFFFF8000 and 0x7FFFFFFF ^ 0x00007FFF.
    const struct {
        int32_t x, hash;
    } cases[] = {
        {0, 0},
        {1, 824515495},
        {2, 1722258072},
        {125, 1485245339},
        {-1, 0},  // -1 XOR (-1 >> 16) is 0: the shift extends the sign
        {std::numeric_limits<int32_t>::min(), 367071607},
        {std::numeric_limits<int32_t>::max(), 367071607},
        {0x2F6B9D13, 113189713},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayerPrefsSafe::IntHash(c.x), c.hash) << c.x;
}

TEST(PlayerPrefsSafeSettings, DefaultsAreFixed) {
    // A fresh object shows the built-in defaults, whatever the shared PlayerPrefsSafe::settings
    // holds at this point.
    game::PlayerPrefsSafeSettings s;
    EXPECT_EQ(s.salt, 0x2F6B9D13);
    EXPECT_EQ(s.hashMultiplier, 0x045D9F3B);
}
