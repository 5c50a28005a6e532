#pragma once
// Protected integer and float entries of the preference store. Each logical key is two integer entries whose
// names are SHA-256 digests: the masked number and a check hash of it. A copied or edited value fails its check
// and reads as the caller's default.
#include <cstdint>
#include <string>

namespace game {

// Changing either value makes every stored protected entry unreadable; they are settings so a build can pick
// its own, with these defaults the same everywhere.
struct PlayerPrefsSafeSettings {
    int32_t salt = 0x2F6B9D13;
    int32_t hashMultiplier = 0x045D9F3B;
};

class PlayerPrefsSafe {
public:
    static PlayerPrefsSafeSettings settings;

    static void SetInt(const std::string& key, int32_t value);
    static void SetFloat(const std::string& key, float value);
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);

    // 64 upper-case hexadecimal digits of SHA-256 over the UTF-8 bytes of `text`.
    static std::string StringHash(const std::string& text);
    static int32_t IntHash(int32_t x);

private:
    static bool Read(const std::string& key, int32_t& out);
    static void Write(const std::string& key, int32_t bits);
};

}  // namespace game
