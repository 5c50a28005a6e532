/*
 * Sends two independent reports to the server: the installation once, and activity once per day.
 * Start compares stored markers to see which are due and starts a routine for each; both wait for
 * consent before sending. A marker is written only after the server confirms, so a report that
 * fails is tried again at a later start.
 */
#include "game/services/RegDownloadGame.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/foundations/PrefKeys.h"
#include "game/services/Consent.h"
#include "game/services/ServerScript.h"
#include "game/services/WebService.h"

namespace game {

namespace {
using engine::PlayerPrefs;
const std::string kInstDate(keys::instDate);
const std::string kRegInst(keys::regInst);
const std::string kDailyDate(keys::dailyDate);
}  // namespace

void RegDownloadGame::Reflect(engine::Reflector& r) {
    r("nameGame", nameGame)("serverAddress", serverAddress)("requestTimeout", requestTimeout);
}

void RegDownloadGame::Start() {
    // Stored before the address check and without waiting for consent, so an installation report
    // sent days later still carries the day of the first start.
    if (PlayerPrefs::GetString(kInstDate).empty()) PlayerPrefs::SetString(kInstDate, TodayText());
    if (serverAddress.empty()) return;
    if (PlayerPrefs::GetInt(kRegInst, 0) == 0) StartRoutine(SendInstReg());
    // Any difference counts, not just a later day, so setting the clock back also makes a report
    // due.
    if (PlayerPrefs::GetString(kDailyDate) != TodayText()) StartRoutine(DailyActivity());
}

engine::WebRequest RegDownloadGame::Post(std::initializer_list<std::pair<std::string, std::string>> fields) const {
    return FormPost(serverAddress, kScript, fields, requestTimeout, kMaxTextBytes);
}

engine::Routine RegDownloadGame::SendInstReg() {
    // Without a yes the routine stays here and the marker stays unset, so the next start waits
    // again.
    auto agreed = engine::WaitUntil(Consent::Given);
    co_await agreed;
    auto answer = std::make_shared<engine::WebResponse>();
    const engine::WebRequest request = Post({{"command", "regInstal"}, {"nameGame", nameGame}, {"dateInst", PlayerPrefs::GetString(kInstDate)}});
    engine::Routine fetch = Fetch(request, answer);
    co_await std::move(fetch);
    if (!Answered(*answer, "instReg")) co_return;
    PlayerPrefs::SetInt(kRegInst, 1);
    engine::Log::Info("RegDownloadGame", "Install Reg");
}

engine::Routine RegDownloadGame::DailyActivity() {
    auto agreed = engine::WaitUntil(Consent::Given);
    co_await agreed;
    // The day the report is sent, which is the day stored when the server takes it.
    const std::string today = TodayText();
    auto answer = std::make_shared<engine::WebResponse>();
    const engine::WebRequest request = Post({{"command", "dailyActivity"}, {"nameGame", nameGame}, {"dateActivity", today}});
    engine::Routine fetch = Fetch(request, answer);
    co_await std::move(fetch);
    if (!Answered(*answer, "activityReg")) co_return;
    // If midnight passes before the answer arrives, the stored day is still the reported one, and
    // the next start sees that the new day is due.
    PlayerPrefs::SetString(kDailyDate, today);
}

void RegisterRegDownloadGame() { engine::ComponentRegistry::Register<RegDownloadGame>(); }

}  // namespace game
