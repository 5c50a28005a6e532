/*
 * Puts this component into the AdsBuild slot on Awake and takes it out on destruction, using the
 * same interface pointer.
 */
#include "game/ui/AdsStandIn.h"

#include "engine/core/Reflection.h"
#include "game/foundations/SceneSlot.h"

namespace game {

void AdsStandIn::Awake() { RegisterInSlot(AdsBuild, static_cast<AdvertisingApi*>(this)); }
void AdsStandIn::OnDestroy() { ClearSlot(AdsBuild, static_cast<AdvertisingApi*>(this)); }
void AdsStandIn::Reflect(engine::Reflector& r) { r("requestedVideos", requestedVideos); }

}  // namespace game
