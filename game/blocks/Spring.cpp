#include "game/blocks/Spring.h"

#include "engine/core/Reflection.h"

namespace game {

void Spring::Reflect(engine::Reflector& r) {
    r("spring", spring)("curPowerSpring", curPowerSpring)("dist", dist)("startMinDist", startMinDist);
    r("GetAttachmentPoint", attachmentPoint_)("GetFirtsPoint", firstPoint_);
}

}  // namespace game
