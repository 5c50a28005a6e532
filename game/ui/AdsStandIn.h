#pragma once
// The advertising service of this build: a local stand-in that shows nothing, sends nothing and never grants a
// reward, so the game runs its advert calls the same way with or without a real service.
#include "game/construction/Collaborators.h"

namespace game {

class AdsStandIn : public AdvertisingApi {
    RIGSMITH_COMPONENT(AdsStandIn)
public:
    void Awake() override;
    void OnDestroy() override;
    int requestedVideos = 0;  // rewarded videos asked for, for checks and state dumps
    void Reflect(engine::Reflector& r) override;
    void ShowRewardedVideo() override { ++requestedVideos; }
};

}  // namespace game
