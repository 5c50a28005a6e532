#pragma once
// Reports this game's install once and each day's first launch once to the maker's statistics script, only
// after the player has agreed. An answer other than the expected word changes nothing, so the report goes
// out again at the next launch.
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/platform/WebClient.h"
#include "engine/routine/Routine.h"

namespace game {

class RegDownloadGame : public engine::Component {
    RIGSMITH_COMPONENT(RegDownloadGame)
public:
    static constexpr const char* kScript = "/myScripts/GameInstal.php";
    static constexpr size_t kMaxTextBytes = 4 * 1024;

    std::string nameGame;
    // "https://host" of the maker's server; empty (the shipped value) sends nothing.
    std::string serverAddress;
    float requestTimeout = 10.0f;  // s

    void Reflect(engine::Reflector& r) override;
    void Start() override;

    engine::Routine SendInstReg();
    engine::Routine DailyActivity();

private:
    engine::WebRequest Post(std::initializer_list<std::pair<std::string, std::string>> fields) const;
};

void RegisterRegDownloadGame();

}  // namespace game
