/*
 * Stores numbers as 32-bit patterns that are masked when written and checked when read. The
 * setters pass the bits to Write, floats by bit copy; the getters and HasKey go through Read,
 * which accepts a value only when its check entry agrees. Both directions use `settings`, so it
 * must hold the same values at reading as at writing.
 */
#include "game/foundations/PlayerPrefsSafe.h"

#include <openssl/evp.h>

#include <bit>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace game {

PlayerPrefsSafeSettings PlayerPrefsSafe::settings;

std::string PlayerPrefsSafe::StringHash(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr) != 1 || len != 32) {
        // Without a digest no protected entry can be found; an empty name never matches a written one.
        engine::Log::Error("PlayerPrefsSafe", "SHA-256 is not available from libcrypto");
        return {};
    }
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(64);
    for (unsigned int i = 0; i < len; ++i) {
        // High half of the byte first: 0xA7 gives "A7".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

// Folds high bits into low ones before, between and after two multiplications, which run unsigned
// because signed overflow is undefined in C++.
int32_t PlayerPrefsSafe::IntHash(int32_t x) {
    // Shifts sign-extend; products wrap modulo 2^32.
    const uint32_t m = static_cast<uint32_t>(settings.hashMultiplier);
    x = x ^ (x >> 16);
    x = static_cast<int32_t>(static_cast<uint32_t>(x) * m);
    x = x ^ (x >> 16);
    x = static_cast<int32_t>(static_cast<uint32_t>(x) * m);
    x = x ^ (x >> 16);
    return x;
}

void PlayerPrefsSafe::Write(const std::string& key, int32_t bits) {
    engine::PlayerPrefs::SetInt(StringHash(key), bits ^ settings.salt);
    // The check covers the unmasked bits, so Read has to remove the salt before it compares.
    engine::PlayerPrefs::SetInt(StringHash("_" + key), IntHash(bits));
}

bool PlayerPrefsSafe::Read(const std::string& key, int32_t& out) {
    const std::string h = StringHash(key);
    if (!engine::PlayerPrefs::HasKey(h)) return false;
    const int32_t v = engine::PlayerPrefs::GetInt(h, 0) ^ settings.salt;
    const int32_t c = engine::PlayerPrefs::GetInt(StringHash("_" + key), 0);
    // On a mismatch `out` is left unset, so callers may use it only after a true result.
    if (c != IntHash(v)) return false;
    out = v;
    return true;
}

void PlayerPrefsSafe::SetInt(const std::string& key, int32_t value) { Write(key, value); }
void PlayerPrefsSafe::SetFloat(const std::string& key, float value) { Write(key, std::bit_cast<int32_t>(value)); }

int32_t PlayerPrefsSafe::GetInt(const std::string& key, int32_t defaultValue) {
    int32_t v;
    return Read(key, v) ? v : defaultValue;
}

float PlayerPrefsSafe::GetFloat(const std::string& key, float defaultValue) {
    int32_t v;
    return Read(key, v) ? std::bit_cast<float>(v) : defaultValue;
}

bool PlayerPrefsSafe::HasKey(const std::string& key) {
    int32_t v;
    return Read(key, v);
}

void PlayerPrefsSafe::DeleteKey(const std::string& key) {
    // Both entries go together, or a stale check would stay behind in the store.
    engine::PlayerPrefs::DeleteKey(StringHash(key));
    engine::PlayerPrefs::DeleteKey(StringHash("_" + key));
}

}  // namespace game
