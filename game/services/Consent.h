#pragma once
// The player's answer to the question whether the game may talk to the maker's server (usage reports, the
// cross-promotion banner, the connectivity check). Until the answer is yes nothing is sent.
#include <string_view>

namespace game {

enum class ConsentState { Unasked = 0, Accepted = 1, Declined = 2 };

class Consent {
public:
    // "acceptedGDPR"; a value that is none of the three reads as not asked.
    static ConsentState Get();
    static bool Given() { return Get() == ConsentState::Accepted; }
    static void Set(bool accepted);
};

}  // namespace game
