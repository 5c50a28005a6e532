#pragma once
// What the game asks of the advertising service. No advert network is linked into the desktop build: there a
// rewarded video counts as watched at once, so the free-coins offer still works with its daily allowance and
// its countdown. A platform build installs its own provider.
#include <functional>
#include <memory>
#include <string>

#include "game/foundations/Enums.h"

namespace game {

class AdsProvider {
public:
    virtual ~AdsProvider() = default;
    virtual void PrepareInterstitial() {}
    virtual void ShowInterstitial() {}
    virtual void PrepareRewarded() {}
    // Shows a rewarded video for `placement`; `done(true)` once the player has earned the reward, `done(false)`
    // when it was skipped or failed. May call back at once.
    virtual void ShowRewarded(TypeAds placement, std::function<void(bool earned)> done) = 0;
};

class Ads {
public:
    static AdsProvider& Get();
    // Null puts the desktop provider back.
    static void SetProvider(std::unique_ptr<AdsProvider> provider);
};

}  // namespace game
