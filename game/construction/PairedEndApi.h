#pragma once
// What the editor asks of a block placed as one of two ends (springs, braces): pairing with the other end and the
// brace's joint in play. Spring (game/blocks) implements it; the brace block will.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace game {

class PairedEndApi : public engine::Component {
public:
    virtual void SetFirtsPoint(bool first) = 0;
    virtual void SetAttachmentPoint(engine::Transform* partner) = 0;
    virtual void CreateFixedJoint() {}
    virtual void DestFixedJoint() {}
};

}  // namespace game
