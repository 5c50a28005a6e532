#pragma once
// Every preference key the game uses, in one place. Protected keys go through PlayerPrefsSafe; the others are
// plain entries under the key text itself.
#include <array>
#include <string>
#include <string_view>

namespace game {

enum class PrefKind { ProtectedInt, Int, Float, String };

struct PrefKey {
    std::string_view name;  // a literal; keys marked `indexed` get the decimal index appended
    PrefKind kind;
    bool indexed;
    float defaultValue;
};

namespace keys {
inline constexpr std::string_view modeGame = "modeGame";  // 0 campaign, 1 sandbox
inline constexpr std::string_view mission = "mission";    // campaign level index, from 0
inline constexpr std::string_view plCoins = "plCoins";
inline constexpr std::string_view lvlComplete = "lvlComplete";  // + level: completions
inline constexpr std::string_view buyMech = "buyMech_";         // + shop index: 1 when bought
inline constexpr std::string_view timeLvel = "timeLvel";        // + level: best time, 0 = never
inline constexpr std::string_view gameLang = "gameLang";
inline constexpr std::string_view firstStart = "firstStart";
inline constexpr std::string_view valueQuality = "valueQuality";
inline constexpr std::string_view volumeAudio = "volumeAudio";
inline constexpr std::string_view volumeMusic = "volumeMusic";
// Periphery.
inline constexpr std::string_view showAdsDay = "showAdsDay";
inline constexpr std::string_view curDateAds = "curDateAds";
inline constexpr std::string_view net = "net";
inline constexpr std::string_view RateUs = "RateUs";
inline constexpr std::string_view instDate = "instDate";
inline constexpr std::string_view dailyDate = "dailyDate";
inline constexpr std::string_view regInst = "regInst";
inline constexpr std::string_view firstStartAds = "firstStartAds";
inline constexpr std::string_view tempClose = "tempClose";
inline constexpr std::string_view numberAds = "numberAds";
inline constexpr std::string_view acceptedGDPR = "acceptedGDPR";
inline constexpr std::string_view acceptedAds = "acceptedAds";

// A literal followed by the decimal digits of n: no separator, no leading zeros.
inline std::string Indexed(std::string_view literal, int n) { return std::string(literal) + std::to_string(n); }
inline std::string LvlComplete(int level) { return Indexed(lvlComplete, level); }
inline std::string BuyMech(int index) { return Indexed(buyMech, index); }
inline std::string TimeLvel(int level) { return Indexed(timeLvel, level); }
}  // namespace keys

inline constexpr std::array<PrefKey, 23> kPrefKeys{{
    {keys::modeGame, PrefKind::ProtectedInt, false, 0},
    {keys::mission, PrefKind::ProtectedInt, false, 0},
    {keys::plCoins, PrefKind::ProtectedInt, false, 0},
    {keys::lvlComplete, PrefKind::ProtectedInt, true, 0},
    {keys::buyMech, PrefKind::ProtectedInt, true, 0},
    {keys::timeLvel, PrefKind::Float, true, 0},
    {keys::gameLang, PrefKind::Int, false, 0},
    {keys::firstStart, PrefKind::Int, false, 0},
    {keys::valueQuality, PrefKind::Int, false, 0},
    {keys::volumeAudio, PrefKind::Float, false, 0},
    {keys::volumeMusic, PrefKind::Float, false, 0},
    {keys::showAdsDay, PrefKind::Int, false, 0},
    {keys::curDateAds, PrefKind::Int, false, 0},
    {keys::net, PrefKind::Int, false, 0},
    {keys::RateUs, PrefKind::Int, false, 0},
    {keys::instDate, PrefKind::String, false, 0},
    {keys::dailyDate, PrefKind::String, false, 0},
    {keys::regInst, PrefKind::Int, false, 0},
    {keys::firstStartAds, PrefKind::Int, false, 0},
    {keys::tempClose, PrefKind::Int, false, 0},
    {keys::numberAds, PrefKind::Int, false, 0},
    {keys::acceptedGDPR, PrefKind::Int, false, 0},
    {keys::acceptedAds, PrefKind::Int, false, 0},
}};

}  // namespace game
