#pragma once
// What play stop and the game screen ask of the advertising service; it may do nothing at all. The advertising
// component (game/services) will implement it and fill the slot.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class AdvertisingApi : public engine::Component {
public:
    static inline engine::Ref<AdvertisingApi> AdsBuild;
    virtual void PrepareInterstitial() {}
    virtual void ShowInterstitial() {}
    virtual void PrepareRewardedVideo() {}
    virtual void ShowRewardedVideo() {}
};

}  // namespace game
