#pragma once
// The menu's connectivity check: one GET to a configured address, only with the player's consent. A failure
// is logged and written as "net" = 0 and the check tries again after a wait that doubles after every further
// failure (5 s up to 5 minutes), so an unreachable network is not hammered.
#include <functional>
#include <string>

#include "engine/routine/Routine.h"

namespace game {

struct ConnectivityProbe {
    static constexpr size_t kMaxBytes = 16 * 1024;
    // Runs until one check succeeded; `onOnline` runs then when the answer had a body. An empty address
    // sends nothing and ends at once. Start it on the component it belongs to (StartRoutine).
    static engine::Routine Run(std::string address, float timeout, std::function<void()> onOnline);
};

}  // namespace game
