/*
 * Runs the three service registrations in one call: consent panel, adverts, then install reports.
 */
#include "game/services/Services.h"

#include "game/services/AdsMyGames.h"
#include "game/services/ConsentPanel.h"
#include "game/services/RegDownloadGame.h"

namespace game {

void RegisterServices() {
    RegisterConsentPanel();
    RegisterAdsMyGames();
    RegisterRegDownloadGame();
}

}  // namespace game
