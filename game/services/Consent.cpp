/*
 * Keeps the player's answer as one stored number and reads it afresh on each Get, so a change
 * counts from the next check on.
 */
#include "game/services/Consent.h"

#include <string>

#include "engine/platform/PlayerPrefs.h"
#include "game/foundations/PrefKeys.h"

namespace game {

ConsentState Consent::Get() {
    const int v = engine::PlayerPrefs::GetInt(std::string(keys::acceptedGDPR), 0);
    if (v == static_cast<int>(ConsentState::Accepted)) return ConsentState::Accepted;
    if (v == static_cast<int>(ConsentState::Declined)) return ConsentState::Declined;
    // A stored 7, say, ends up here, and ConsentPanel then asks again.
    return ConsentState::Unasked;
}

void Consent::Set(bool accepted) {
    engine::PlayerPrefs::SetInt(std::string(keys::acceptedGDPR),
                                static_cast<int>(accepted ? ConsentState::Accepted : ConsentState::Declined));
}

}  // namespace game
